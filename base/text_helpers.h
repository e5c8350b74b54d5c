#ifndef TAVRIN_BASE_TEXT_HELPERS_H_
#define TAVRIN_BASE_TEXT_HELPERS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"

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

namespace digits {

// "00" to "99": two digits for each division by 100.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof kDigitPairs == 201);

template <typename Unsigned>
std::size_t DigitCount(Unsigned v) {
  std::size_t count = 1;
  for (; v >= 100; v /= 100) count += 2;
  return v >= 10 ? count + 1 : count;
}

// The same for 32 bits without a loop: the bit length gives the number of
// digits or one more, and one comparison tells which. v | 1 has as many
// digits as v, and 0 one.
inline std::size_t DigitCount(std::uint32_t v) {
  static constexpr std::uint32_t kPowersOfTen[] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  const std::uint32_t w = v | 1;
  // floor(log10(2^bits)) for the bits w takes, 0 to 9.
  const auto guess = static_cast<std::size_t>(std::bit_width(w) * 1233 >> 12);
  return guess + (w < kPowersOfTen[guess] ? 0 : 1);
}

// Writes the digits of v so that they end just before end.
template <typename Unsigned>
void DigitsBefore(Unsigned v, char* end) {
  for (; v >= 100; v /= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + static_cast<std::size_t>(v % 100) * 2, 2);
  }
  if (v >= 10) {
    std::memcpy(end - 2, kDigitPairs + static_cast<std::size_t>(v) * 2, 2);
  } else {
    end[-1] = static_cast<char>('0' + v);
  }
}

// The magnitude in unsigned arithmetic: the most negative value has no
// positive counterpart.
inline std::uint64_t Magnitude(std::int64_t n) {
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

}  // namespace digits

// The same digits into a buffer of at least 20 bytes, without a NUL; returns
// how many, which NumberLength tells beforehand. A caller that has counted
// them passes the count, length, so that they are not counted again. Inline:
// the reports write tens of thousands of numbers.
inline std::size_t NumberLength(std::int64_t n) {
  const std::uint64_t magnitude = digits::Magnitude(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  // 32 bits where they suffice, which is every counter: 64-bit division is a
  // library call on the 32-bit build.
  if (magnitude <= UINT32_MAX) {
    return sign + digits::DigitCount(static_cast<std::uint32_t>(magnitude));
  }
  return sign + digits::DigitCount(magnitude);
}

inline void FormatNumber(std::int64_t n, std::size_t length, char* buffer) {
  const std::uint64_t magnitude = digits::Magnitude(n);
  if (n < 0) buffer[0] = '-';
  if (magnitude <= UINT32_MAX) {
    digits::DigitsBefore(static_cast<std::uint32_t>(magnitude), buffer + length);
  } else {
    digits::DigitsBefore(magnitude, buffer + length);
  }
}

inline std::size_t FormatNumber(std::int64_t n, char* buffer) {
  const std::size_t length = NumberLength(n);
  FormatNumber(n, length, buffer);
  return length;
}

// The bytes of a fixed-size field before its first NUL, all of them when it
// has none; never past the field.
Text TextFromNul(const std::uint8_t* field, std::size_t size);
Text TextFromNul(const char* text);

// An instant as ISO 8601 in UTC to the second, 2027-01-02T13:05:09Z: in
// exactly kUtcTimeLength characters from out, with no request for memory
// (the run-time error's log line writes it), or as a Text.
inline constexpr std::size_t kUtcTimeLength = 20;
void FormatUtcTime(const platform::CalendarTime& time, char* out);
Text UtcTimeText(const platform::CalendarTime& time);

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
