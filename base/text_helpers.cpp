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

template <typename Unsigned>
std::size_t DigitCount(Unsigned v) {
  std::size_t count = 1;
  for (; v >= 100; v /= 100) count += 2;
  return v >= 10 ? count + 1 : count;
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
std::uint64_t Magnitude(std::int64_t n) {
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

}  // namespace

std::size_t NumberLength(std::int64_t n) {
  const std::uint64_t magnitude = Magnitude(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  // 32 bits where they suffice, which is every counter: 64-bit division is a
  // library call on the 32-bit build.
  if (magnitude <= UINT32_MAX) return sign + DigitCount(static_cast<std::uint32_t>(magnitude));
  return sign + DigitCount(magnitude);
}

std::size_t FormatNumber(std::int64_t n, char* buffer) {
  const std::size_t length = NumberLength(n);
  FormatNumber(n, length, buffer);
  return length;
}

void FormatNumber(std::int64_t n, std::size_t length, char* buffer) {
  const std::uint64_t magnitude = Magnitude(n);
  if (n < 0) buffer[0] = '-';
  if (magnitude <= UINT32_MAX) {
    DigitsBefore(static_cast<std::uint32_t>(magnitude), buffer + length);
  } else {
    DigitsBefore(magnitude, buffer + length);
  }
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
