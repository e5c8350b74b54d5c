/*
 * Builds Text values from numbers, times and fixed-size fields, and pads them for columns. The
 * alignment functions rest on PadRight and PadLeft, which only add characters: text wider than its
 * column keeps its full width, up to the kMaxTextLength limit that CutText applies. Nothing here
 * keeps state between calls. RoundedQuotient stands apart as plain integer arithmetic.
 */
#include "base/text_helpers.h"

#include <cstring>

namespace tavrin {

Text CutText(std::string_view text) { return Text(text.substr(0, kMaxTextLength)); }

// Unlike the padding functions, this does not cut the result to kMaxTextLength.
Text Concat(std::string_view a, std::string_view b) {
  Text result;
  result.reserve(a.size() + b.size());
  result.append(a);
  result.append(b);
  return result;
}

Text PadRight(char ch, int width, std::string_view text) {
  Text result(text);
  const int missing = width - static_cast<int>(text.size());
  if (missing > 0) result.append(static_cast<std::size_t>(missing), ch);
  return CutText(result);
}

// The padding goes in front, so when the total passes kMaxTextLength it is the end of the text
// that is lost.
Text PadLeft(char ch, int width, std::string_view text) {
  const int missing = width - static_cast<int>(text.size());
  Text result = RepeatChar(missing, ch);
  result.append(text);
  return CutText(result);
}

Text AlignLeft(int width, std::string_view text) { return PadRight(' ', width, text); }

Text AlignRight(int width, std::string_view text) { return PadLeft(' ', width, text); }

Text CentreText(int width, std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int spare = width - length;
  // Half of the spare room, rounded half away from zero.
  const int left = spare >= 0 ? (spare + 1) / 2 : (spare - 1) / 2;
  // An odd spare space goes to the left: width 10 and length 3 give spare 7 and left 4, so the
  // text is padded to 7 and then to 10. With a negative spare neither call adds anything.
  return AlignLeft(width, AlignRight(length + left, text));
}

Text RepeatChar(int count, char ch) {
  // Tested before the cast below, which would turn a negative count into a huge length.
  if (count <= 0) return Text();
  const std::size_t length = static_cast<std::size_t>(count) < kMaxTextLength
                                 ? static_cast<std::size_t>(count)
                                 : kMaxTextLength;
  return Text(length, ch);
}

Text IntToText(std::int16_t n) { return NumberToText(n); }

Text NumberToText(std::int64_t n) {
  char digits[24];
  return Text(digits, FormatNumber(n, digits));
}

// A field filled to its last byte has no NUL; the search stops at size and the whole field is
// taken.
Text TextFromNul(const std::uint8_t* field, std::size_t size) {
  const void* nul = std::memchr(field, 0, size);
  const std::size_t length =
      nul == nullptr ? size
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
  return CutText(std::string_view(reinterpret_cast<const char*>(field), length));
}

Text TextFromNul(const char* text) { return CutText(text); }

// Rounds to nearest, halves away from zero, and gives 0 for a zero denominator. For -7 / 2 the
// magnitudes give q 3 and r 1; 1 >= 2 - 1 raises q to 4, and the result is -4.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  const bool negative = (numerator < 0) != (denominator < 0);
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
  const std::uint64_t n = numerator < 0 ? 0 - static_cast<std::uint64_t>(numerator)
                                        : static_cast<std::uint64_t>(numerator);
  const std::uint64_t d = denominator < 0 ? 0 - static_cast<std::uint64_t>(denominator)
                                          : static_cast<std::uint64_t>(denominator);
  // q + (remainder >= half), without forming 2n, which could overflow; in
  // 32 bits where they suffice, a division several times as quick.
  std::uint64_t q;
  std::uint64_t r;
  if ((n | d) <= UINT32_MAX) {
    q = static_cast<std::uint32_t>(n) / static_cast<std::uint32_t>(d);
    r = static_cast<std::uint32_t>(n) % static_cast<std::uint32_t>(d);
  } else {
    q = n / d;
    r = n % d;
  }
  if (r >= d - r) ++q;
  return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

namespace {

// n in exactly width digits, zeros in front.
void PutDigits(unsigned n, int width, char* out) {
  // Filled from the right, so digits beyond width are dropped: 123 in width 2 becomes "23".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

}  // namespace

// Writes exactly 20 characters, such as 2024-03-05T07:08:09Z, and no terminating NUL; out must
// have room for them.
void FormatUtcTime(const platform::CalendarTime& time, char* out) {
  PutDigits(time.date.year, 4, out);
  out[4] = '-';
  PutDigits(time.date.month, 2, out + 5);
  out[7] = '-';
  PutDigits(time.date.day, 2, out + 8);
  out[10] = 'T';
  PutDigits(time.hour, 2, out + 11);
  out[13] = ':';
  PutDigits(time.minute, 2, out + 14);
  out[16] = ':';
  PutDigits(time.second, 2, out + 17);
  out[19] = 'Z';
}

Text UtcTimeText(const platform::CalendarTime& time) {
  char text[kUtcTimeLength];
  FormatUtcTime(time, text);
  return Text(text, kUtcTimeLength);
}

}  // namespace tavrin
