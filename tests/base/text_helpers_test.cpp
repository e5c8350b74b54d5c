/*
 * Pins down the exact text and rounding that the helpers give, mostly through tables of named
 * cases. It covers centring and padding, number formatting at 16, 32 and 64 bits, reading text
 * from fixed-size fields, and rounded division. The number tests go from chosen values to a sweep
 * that uses std::to_string as the reference.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(TextHelpers, CentreTextPutsTheOddBlankOnTheLeft) {
  struct Case {
    const char* name;
    int width;
    std::string text;
    std::string expected;
  };
  // With an odd number of spare places the left side gets the larger half: width 23 less 8 letters
  // leaves 15, so 8 blanks go before and 7 after. A width below the text length gives the whole
  // text, never a cut one.
  const Case cases[] = {
      {"odd spare room", 23, "Imported", "        Imported       "},
      {"nodes", 12, "Nodes", "    Nodes   "},
      {"bytes", 14, "Bytes", "     Bytes    "},
      {"even spare room", 6, "Pass", " Pass "},
      {"exact width", 4, "Pass", "Pass"},
      {"one spare", 5, "Pass", " Pass"},
      {"narrower than the text", 2, "Pass", "Pass"},
      {"three narrower", 1, "Pass", "Pass"},
      {"empty text", 3, "", "   "},
      {"zero width", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, CentreText(c.width, c.text));
  }
}

TEST(TextHelpers, PaddingFillsOnlyMissingRoom) {
  EXPECT_EQ("ab...", PadRight('.', 5, "ab"));
  EXPECT_EQ("...ab", PadLeft('.', 5, "ab"));
  EXPECT_EQ("abcdef", PadRight('.', 3, "abcdef"));
  EXPECT_EQ("abcdef", PadLeft('.', -4, "abcdef"));
  EXPECT_EQ("05", PadLeft('0', 2, "5"));
  // Padded and repeated text stops at 255 characters whatever width is asked for. A zero or
  // negative width adds nothing.
  EXPECT_EQ(255u, PadRight(' ', 300, "x").size());
  EXPECT_EQ(255u, PadLeft(' ', 1000, "x").size());
  EXPECT_EQ("", RepeatChar(0, 'x'));
  EXPECT_EQ("", RepeatChar(-3, 'x'));
  EXPECT_EQ(255u, RepeatChar(400, 'x').size());
}

TEST(TextHelpers, IntToTextSeesSixteenBits) {
  struct Case {
    std::int16_t value;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {32767, "32767"},
      {static_cast<std::int16_t>(32768), "-32768"},
      {static_cast<std::int16_t>(65535), "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, IntToText(c.value));
  }
  EXPECT_EQ("-2147483648", NumberToText(INT32_MIN));
  // One factor is widened before the multiplication, since the product does not fit in 32 bits.
  EXPECT_EQ("214748364700", NumberToText(std::int64_t{2147483647} * 100));
}

TEST(TextHelpers, FormatNumberWritesEveryDigit) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {1009, "1009"},
      {-10203, "-10203"},
      {4294967295, "4294967295"},
      {4294967296, "4294967296"},
      {-4294967296, "-4294967296"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The longest value, INT64_MIN, takes 20 characters with its sign, so 24 bytes are enough. The
    // buffer is not cleared; what FormatNumber returns marks where the text ends, and no closing
    // NUL is relied on.
    char buffer[24];
    EXPECT_EQ(c.expected, std::string(buffer, FormatNumber(c.value, buffer)));
  }
}

// On both sides of every power of ten, and of each 32-bit boundary, the
// count and the digits are those of the standard library.
TEST(TextHelpers, NumberLengthChangesExactlyAtEachPowerOfTen) {
  std::vector<std::int64_t> values = {0, UINT32_MAX, std::int64_t{UINT32_MAX} + 1, INT64_MAX,
                                      INT64_MIN};
  // The bound is tested before each step, so the multiplication cannot overflow: the last one
  // gives 10^18, which ends the loop.
  for (std::int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    // Around 100 this gives 99, 100, 101 and 199, so the length must change between the first two
    // and then hold. The negative twins add one character for the sign.
    for (std::int64_t near : {power - 1, power, power + 1, 2 * power - 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  for (const std::int64_t value : values) {
    SCOPED_TRACE(value);
    char buffer[24];
    const std::string expected = std::to_string(value);
    EXPECT_EQ(expected.size(), NumberLength(value));
    EXPECT_EQ(expected, std::string(buffer, FormatNumber(value, buffer)));
  }
}

TEST(TextHelpers, TextFromNulStopsAtTheFieldEnd) {
  const std::uint8_t field[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
  // The field has no NUL within the given length, so the length alone must stop the reading before
  // E.
  EXPECT_EQ("ABCD", TextFromNul(field, 4));
  const std::uint8_t withNul[6] = {'A', 'B', 0, 'D', 'E', 'F'};
  EXPECT_EQ("AB", TextFromNul(withNul, 6));
  // A NUL in the first byte gives an empty text, though other bytes follow it.
  EXPECT_EQ("", TextFromNul(withNul + 2, 4));
}

TEST(TextHelpers, RoundedQuotientRoundsHalvesAwayFromZero) {
  struct Case {
    const char* name;
    std::int64_t numerator, denominator, expected;
  };
  // Halves move away from zero on both sides: 2300 / 40 = 57.5 gives 58, and -25 / 10 = -2.5 gives
  // -3. A zero divisor gives 0 instead of failing.
  const Case cases[] = {
      {"23 of 40 is 57.5", 2300, 40, 58},
      {"1 of 8 is 12.5", 100, 8, 13},
      {"1 of 3", 100, 3, 33},
      {"2 of 3", 200, 3, 67},
      {"just below a half", 11800 - 1, 236, 50},
      {"negative half", -25, 10, -3},
      {"negative divisor", 25, -10, -3},
      {"division by zero", 100, 0, 0},
      {"beyond 32 bits", std::int64_t{2147483647} * 100, 1, std::int64_t{214748364700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, RoundedQuotient(c.numerator, c.denominator));
  }
}

}  // namespace
}  // namespace tavrin
