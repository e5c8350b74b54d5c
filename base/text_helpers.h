#ifndef TAVRIN_BASE_TEXT_HELPERS_H_
#define TAVRIN_BASE_TEXT_HELPERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Texts are code-page-437 byte strings of at most 255 characters, the limit
// of the short strings the reports were designed around. Every helper cuts
// a longer result after its 255th character.
using Text = std::string;
inline constexpr std::size_t kMaxTextLength = 255;

Text CutText(std::string_view text);

// a followed by b, uncut, with at most one request for memory, as a + b of
// two strings makes it: a directory and a file name.
Text Concat(std::string_view a, std::string_view b);

// Fill to width with ch; the text comes back unchanged when it is already
// as wide or wider.
Text PadRight(char ch, int width, std::string_view text);
Text PadLeft(char ch, int width, std::string_view text);
Text AlignLeft(int width, std::string_view text);
Text AlignRight(int width, std::string_view text);

// Centres text in width; an odd spare blank goes to the left.
Text CentreText(int width, std::string_view text);

// count copies of ch; empty when count is 0 or less.
Text RepeatChar(int count, char ch);

// The decimal digits of n, a signed 16-bit value: callers that pass an
// unsigned 16-bit field see 32768 to 65535 as negative numbers, on purpose.
Text IntToText(std::int16_t n);

// Signed decimal digits of a wider number.
Text NumberToText(std::int64_t n);

// The same digits into a buffer of at least 20 bytes, without a NUL; returns
// how many, which NumberLength tells beforehand. A caller that has counted
// them passes the count, length, so that they are not counted again.
std::size_t FormatNumber(std::int64_t n, char* buffer);
void FormatNumber(std::int64_t n, std::size_t length, char* buffer);
std::size_t NumberLength(std::int64_t n);

// The bytes of a fixed-size field before its first NUL, all of them when it
// has none; never past the field.
Text TextFromNul(const std::uint8_t* field, std::size_t size);
Text TextFromNul(const char* text);

// a to z become A to Z; no other byte changes, whatever the locale.
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// R(numerator / denominator): the exact quotient rounded to the nearest whole
// number, halves away from zero. Integer arithmetic only, so that both builds
// round alike. A denominator of 0 gives 0.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator);

}  // namespace tavrin

#endif  // TAVRIN_BASE_TEXT_HELPERS_H_
