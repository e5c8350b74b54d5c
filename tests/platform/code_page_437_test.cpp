/*
 * Pins Cp437ToUtf8 from two sides. A table of chosen strings gives the exact output, and a sweep
 * over 0x80 to 0xFF decodes each result back to a code point. The sweep holds no expected
 * characters, so a well-formed but wrong one is caught only by the table.
 */
#include "platform/code_page_437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace tavrin::platform {
namespace {

TEST(Cp437ToUtf8, ShowsEachByteAsItsCharacter) {
  struct Case {
    const char* name;
    // A std::string built with its length keeps the final NUL of the control-byte row, so all six
    // bytes are compared.
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "TAVRN 1.46 az", "TAVRN 1.46 az"},
      {"line end and control bytes", std::string("\r\n\x01\x1A\x7F\0", 6),
       std::string("\r\n\x01\x1A\x7F\0", 6)},
      {"first of the upper half", "\x80", "\xC3\x87"},  // C cedilla
      {"peseta sign", "\x9E", "\xE2\x82\xA7"},          // U+20A7
      {"light shade", "\xB0", "\xE2\x96\x91"},          // U+2591
      {"double frame corner", "\xC9", "\xE2\x95\x94"},  // U+2554
      {"sharp s", "\xE1", "\xC3\x9F"},                  // U+00DF
      {"status square", "\xFE", "\xE2\x96\xA0"},        // U+25A0
      {"no-break space", "\xFF", "\xC2\xA0"},           // U+00A0
      {"a status line", " \xFE OK.\r\n", " \xE2\x96\xA0 OK.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, Cp437ToUtf8(c.cp437));
  }
}

// Every byte of the upper half becomes one well-formed UTF-8 character of
// its own: two bytes below U+0800, three above, and no two bytes alike.
TEST(Cp437ToUtf8, UpperHalfIsOneToOne) {
  std::set<std::uint32_t> codePoints;
  // An int counter, since an 8-bit one would wrap from 0xFF to 0 and never end the loop.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    ASSERT_GE(utf8.size(), 2u);
    ASSERT_LE(utf8.size(), 3u);
    const auto unit = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
    std::uint32_t codePoint = 0;
    if (utf8.size() == 2) {
      EXPECT_EQ(0xC0, unit(0) & 0xE0);
      // C3 87 gives 3 << 6 | 7 = 0xC7. A result below 0x80 would be an overlong form.
      codePoint = (unit(0) & 0x1Fu) << 6 | (unit(1) & 0x3Fu);
      EXPECT_GE(codePoint, 0x80u);
    } else {
      EXPECT_EQ(0xE0, unit(0) & 0xF0);
      EXPECT_EQ(0x80, unit(2) & 0xC0);
      // E2 82 A7 gives 0x2000 | 0x80 | 0x27 = 0x20A7.
      codePoint = (unit(0) & 0x0Fu) << 12 | (unit(1) & 0x3Fu) << 6 | (unit(2) & 0x3Fu);
      EXPECT_GE(codePoint, 0x800u);
    }
    EXPECT_EQ(0x80, unit(1) & 0xC0);
    // insert reports false when an earlier byte already gave this code point.
    EXPECT_TRUE(codePoints.insert(codePoint).second);
  }
}

}  // namespace
}  // namespace tavrin::platform
