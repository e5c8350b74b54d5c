#include "base/text_helpers.h"

#include <cstring>

namespace tavrin {

Text CutText(std::string_view text) { return Text(text.substr(0, kMaxTextLength)); }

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
  return AlignLeft(width, AlignRight(length + left, text));
}

Text RepeatChar(int count, char ch) {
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

namespace {

// "00" to "99": two digits for each division by 100.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof kDigitPairs == 201);

// Writes the digits of v so that they end just before end; returns the first.
template <typename Unsigned>
char* DigitsBefore(Unsigned v, char* end) {
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + static_cast<std::size_t>(v) * 2, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace

std::size_t FormatNumber(std::int64_t n, char* buffer) {
  // Work on the magnitude in unsigned arithmetic: the most negative value has
  // no positive counterpart. 32 bits where they suffice, which is every
  // counter: 64-bit division is a library call on the 32-bit build.
  const std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  char digits[20];
  char* const end = digits + sizeof digits;
  const char* first = magnitude <= UINT32_MAX
                          ? DigitsBefore(static_cast<std::uint32_t>(magnitude), end)
                          : DigitsBefore(magnitude, end);
  std::size_t length = 0;
  if (n < 0) buffer[length++] = '-';
  const std::size_t count = static_cast<std::size_t>(end - first);
  std::memcpy(buffer + length, first, count);
  return length + count;
}

Text TextFromNul(const std::uint8_t* field, std::size_t size) {
  const void* nul = std::memchr(field, 0, size);
  const std::size_t length =
      nul == nullptr ? size
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
  return CutText(std::string_view(reinterpret_cast<const char*>(field), length));
}

Text TextFromNul(const char* text) { return CutText(text); }

std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  const bool negative = (numerator < 0) != (denominator < 0);
  const std::uint64_t n = numerator < 0 ? 0 - static_cast<std::uint64_t>(numerator)
                                        : static_cast<std::uint64_t>(numerator);
  const std::uint64_t d = denominator < 0 ? 0 - static_cast<std::uint64_t>(denominator)
                                          : static_cast<std::uint64_t>(denominator);
  // q + (remainder >= half), without forming 2n, which could overflow.
  std::uint64_t q = n / d;
  const std::uint64_t r = n % d;
  if (r >= d - r) ++q;
  return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

}  // namespace tavrin
