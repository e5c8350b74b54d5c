// Pins the byte layout that the fixture builder writes, so that the decoder
// tests built on it test against FastEcho's layout and not against the
// builder's own idea of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "fixture/fastecho_fixture.h"

namespace tavrin::testing {
namespace {

// Fills a FastEchoFixture, renders it with ConfigBytes or StatBytes, and compares slices of the
// result with bytes spelled out by hand through Bytes and Repeated. Numbers are laid out low byte
// first, and records are numbered from 1. The offset functions of the fixture are checked against
// plain sums, because the slices are cut with them too. The last two tests turn to the helpers
// that damage a finished byte string. Both byte helpers narrow through std::uint8_t, so 0xA5 gives
// the same byte whether char is signed or not.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(static_cast<std::uint8_t>(v));
  return bytes;
}

std::string Repeated(std::size_t count, int value) {
  return std::string(count, static_cast<char>(static_cast<std::uint8_t>(value)));
}

TEST(FixtureLayout, ConfigHeaderFieldsSitAtTheirOffsets) {
  FastEchoFixture f;
  f.maxAreas = 100;
  f.nodeRecordSize = 600;
  f.areaRecordSize = 200;
  f.extension = "xyz";
  // No count override is set, so the header's counts at 6 and 8 come from the lengths of these
  // lists, 2 and 3.
  f.links = {{}, {}};
  f.areas = {{"A", 1}, {"B", 2}, {"C", 3}};
  const std::string cfg = f.ConfigBytes();

  // An ASSERT, because the substr calls below throw when they start past the end of a string that
  // is too short.
  ASSERT_EQ(4644u + 3 + 2 * 600 + 3 * 200, cfg.size());
  EXPECT_EQ(Bytes({0x06, 0x00}), cfg.substr(0, 2));
  EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00}), cfg.substr(2, 4));
  EXPECT_EQ(Bytes({0x02, 0x00}), cfg.substr(6, 2));
  EXPECT_EQ(Bytes({0x03, 0x00}), cfg.substr(8, 2));
  // The sizes differ so that swapped fields would show: 200 is 0x00C8 at 4630, 100 is 0x0064 at
  // 4634 and 600 is 0x0258 at 4638.
  EXPECT_EQ(Bytes({0xC8, 0x00}), cfg.substr(4630, 2));
  EXPECT_EQ(Bytes({0x64, 0x00}), cfg.substr(4634, 2));
  EXPECT_EQ(Bytes({0x58, 0x02}), cfg.substr(4638, 2));
  EXPECT_EQ(Bytes({0x03, 0x00, 0x00, 0x00}), cfg.substr(4640, 4));
  EXPECT_EQ("xyz", cfg.substr(4644, 3));
  // Record n starts n - 1 record sizes into its table. Link 2 is at 4644 + 3 + 600 = 5247, and
  // area 3 lies behind both links and two areas, at 6247.
  EXPECT_EQ(4644u + 3 + 600, f.LinkRecordOffset(2));
  EXPECT_EQ(4644u + 3 + 1200 + 400, f.AreaRecordOffset(3));
  EXPECT_EQ("C", cfg.substr(f.AreaRecordOffset(3), 1));
}

TEST(FixtureLayout, HeaderOverridesChangeOnlyTheHeaders) {
  FastEchoFixture f;
  f.areas = {{"A", 1}};
  f.configNodeCount = 0x0102;
  f.configAreaCount = 0x0304;
  f.extensionSize = 0x05060708;
  f.statNodeCount = -1;
  f.statAreaCount = 0x0A0B;
  const std::string cfg = f.ConfigBytes();
  const std::string dat = f.StatBytes();

  // The body still follows the lists: one area of 190 bytes, no link, and no extension bytes
  // although the header declares 0x05060708 of them.
  EXPECT_EQ(4644u + 190, cfg.size());
  EXPECT_EQ(Bytes({0x02, 0x01, 0x04, 0x03}), cfg.substr(6, 4));
  EXPECT_EQ(Bytes({0x08, 0x07, 0x06, 0x05}), cfg.substr(4640, 4));
  ASSERT_EQ(64u, dat.size());
  // The link count at 16 takes -1 as 0xFFFF, and the area count follows at 18. The 64 bytes are
  // the bare header.
  EXPECT_EQ(Bytes({0xFF, 0xFF, 0x0B, 0x0A}), dat.substr(16, 4));
}

TEST(FixtureLayout, DefaultNodeRecordSizeHoldsTheBitmap) {
  FastEchoFixture f;
  EXPECT_EQ(95 + 512, f.NodeRecordSize());
  f.maxAreas = 100;
  // The division drops the remainder: 100 / 8 gives 12 bitmap bytes, so 95 + 12 = 107.
  EXPECT_EQ(95 + 12, f.NodeRecordSize());
}

TEST(FixtureLayout, AreaRecordFieldsAndFillPattern) {
  FastEchoFixture f;
  f.areas = {{"TECH", 0x1234, 0x0107, kHidden}};
  const std::string record = f.ConfigBytes().substr(f.AreaRecordOffset(1));

  ASSERT_EQ(190u, record.size());
  EXPECT_EQ("TECH" + Repeated(48, 0x00), record.substr(0, 52));
  // Bytes that belong to no field get 0xA5 rather than zero, so a decoder that reads at a wrong
  // offset does not see a harmless 0.
  EXPECT_EQ(Bytes({0xA5, 0xA5}), record.substr(52, 2));
  EXPECT_EQ(Bytes({0x34, 0x12}), record.substr(54, 2));
  EXPECT_EQ(Repeated(6, 0xA5), record.substr(56, 6));
  EXPECT_EQ(Bytes({0x07, 0x01}), record.substr(62, 2));
  // kHidden is 0x0400, which puts its set bit in the second byte of the options.
  EXPECT_EQ(Bytes({0x00, 0x04}), record.substr(64, 2));
  EXPECT_EQ(Repeated(124, 0xA5), record.substr(66));
}

TEST(FixtureLayout, FullTagHasNoNul) {
  FastEchoFixture f;
  const std::string tag(52, 'T');
  f.areas = {{tag, 1}};
  const std::string record = f.ConfigBytes().substr(f.AreaRecordOffset(1));
  EXPECT_EQ(tag, record.substr(0, 52));
  // The byte after a full tag is already fill, so a reader has to stop at 52 bytes and cannot
  // count on a terminator.
  EXPECT_EQ(Bytes({0xA5}), record.substr(52, 1));
}

TEST(FixtureLayout, AreaRecordSizeCutsOrPadsTheRecord) {
  FastEchoFixture f;
  f.areas = {{"ONE", 1}, {"TWO", 2}};

  f.areaRecordSize = 60;  // keeps the tag and the number, loses the flags
  std::string cfg = f.ConfigBytes();
  ASSERT_EQ(4644u + 2 * 60, cfg.size());
  EXPECT_EQ(Bytes({0x01, 0x00}), cfg.substr(4644 + 54, 2));
  EXPECT_EQ("TWO", cfg.substr(4644 + 60, 3));

  f.areaRecordSize = 200;
  cfg = f.ConfigBytes();
  ASSERT_EQ(4644u + 2 * 200, cfg.size());
  // A record has 190 bytes of its own; the other 10 of the 200 are fill, and the next record
  // starts after them.
  EXPECT_EQ(Repeated(10, 0xA5), cfg.substr(4644 + 190, 10));
  EXPECT_EQ("TWO", cfg.substr(4644 + 200, 3));
}

TEST(FixtureLayout, BitmapBitOfAnAreaNumber) {
  struct Case {
    std::uint16_t area;
    std::size_t byte;
    std::uint8_t mask;
  };
  // The byte is area / 8 and the mask 0x80 >> (area % 8), highest bit first. For 300 that is byte
  // 37 with remainder 4, so 0x80 >> 4 = 0x08.
  const Case cases[] = {
      {0, 0, 0x80}, {7, 0, 0x01}, {8, 1, 0x80}, {300, 37, 0x08}, {4095, 511, 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    FastEchoFixture f;
    // A head of zeros leaves the area's bit as the single set bit in the whole record, so the full
    // comparison also catches stray bits.
    f.links = {{{c.area}, 0x00}};
    const std::string record = f.ConfigBytes().substr(f.LinkRecordOffset(1), f.NodeRecordSize());
    std::string expected = Repeated(95 + 512, 0x00);
    expected[95 + c.byte] = static_cast<char>(c.mask);
    EXPECT_EQ(expected, record);
  }
}

TEST(FixtureLayout, LinkRecordIsFillThenBitmapThenPattern) {
  FastEchoFixture f;
  f.maxAreas = 100;  // 12 bitmap bytes; areas 96 and up have no bit
  f.nodeRecordSize = 110;
  f.links = {{{9, 96, 200}, 0x3C}};
  const std::string cfg = f.ConfigBytes();
  ASSERT_EQ(4644u + 110, cfg.size());
  EXPECT_EQ(Repeated(95, 0x3C), cfg.substr(4644, 95));
  // Area 9 is byte 1, mask 0x40. Areas 96 and 200 would need bytes 12 and 25, which a bitmap of 12
  // bytes lacks, so they leave no trace.
  EXPECT_EQ(Bytes({0x00, 0x40}) + Repeated(10, 0x00), cfg.substr(4644 + 95, 12));
  EXPECT_EQ(Repeated(3, 0xA5), cfg.substr(4644 + 107));

  f.nodeRecordSize = 100;  // cut inside the bitmap
  EXPECT_EQ(Repeated(95, 0x3C) + Bytes({0x00, 0x40, 0x00, 0x00, 0x00}),
            f.ConfigBytes().substr(4644));
}

TEST(FixtureLayout, NodeStatFieldsSitAtTheirOffsets) {
  FastEchoFixture f;
  NodeStatRecord n;
  n.zone = 0x0102;
  n.net = 0x0304;
  n.node = 0x0506;
  n.point = 0x0708;
  n.importedMessages = -1;
  n.exportedMessages = 0x11223344;
  n.importedBytes = 0x55667788;
  n.exportedBytes = -2;
  n.unused = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB};
  // The default record in front moves the one under test to 64 + 36 = 100, so the record size is
  // checked along with the fields.
  f.nodeStats = {NodeStatRecord{}, n};
  const std::string dat = f.StatBytes();

  ASSERT_EQ(64u + 2 * 36, dat.size());
  EXPECT_EQ(Repeated(16, 0x00) + Bytes({0x02, 0x00, 0x00, 0x00}) + Repeated(44, 0x00),
            dat.substr(0, 64));
  EXPECT_EQ(100u, f.NodeStatOffset(2));
  // The four address words fill bytes 0 to 7, the message counters 8 to 15, the unused bytes 16 to
  // 27 and the byte counters 28 to 35; -2 ends the record as FE FF FF FF.
  EXPECT_EQ(Bytes({0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0xFF, 0xFF, 0xFF, 0xFF,
                   0x44, 0x33, 0x22, 0x11, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                   0xB8, 0xB9, 0xBA, 0xBB, 0x88, 0x77, 0x66, 0x55, 0xFE, 0xFF, 0xFF, 0xFF}),
            dat.substr(100));
}

TEST(FixtureLayout, AreaStatFieldsSitAtTheirOffsets) {
  FastEchoFixture f;
  f.nodeStats = {NodeStatRecord{}, NodeStatRecord{}, NodeStatRecord{}};
  AreaStatRecord a;
  a.areaNumber = 0x0A0B;
  a.importCount = 0x01020304;
  a.exportCount = -1;
  a.year = 1999;  // 0x07CF
  a.day = 31;
  a.month = 2;
  a.unusedA = {0xC1, 0xC2, 0xC3, 0xC4};
  a.unusedB = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8};
  f.areaStats = {AreaStatRecord{}, a};
  const std::string dat = f.StatBytes();

  ASSERT_EQ(64u + 3 * 36 + 2 * 26, dat.size());
  EXPECT_EQ(Bytes({0x03, 0x00, 0x02, 0x00}), dat.substr(16, 4));
  EXPECT_EQ(172u, f.AreaStatOffset(1));
  EXPECT_EQ(198u, f.AreaStatOffset(2));
  // A default record is not all zero: it carries the year 2000 (0x07D0) at 14 and 1 for both day
  // and month.
  EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0xD0, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
            dat.substr(172, 26));
  EXPECT_EQ(Bytes({0x0B, 0x0A, 0xC1, 0xC2, 0xC3, 0xC4, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xCF, 0x07, 0x1F, 0x02, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8}),
            dat.substr(198));
}

TEST(FixtureLayout, DamageEditsWorkOnTheBytes) {
  std::string bytes = "abcd";
  SetByte(bytes, 1, 0xFF);
  EXPECT_EQ(Bytes({'a', 0xFF, 'c', 'd'}), bytes);
  Truncate(bytes, 3);
  EXPECT_EQ(Bytes({'a', 0xFF, 'c'}), bytes);
  // Without a value Append adds zero bytes.
  Append(bytes, 2);
  Append(bytes, 1, 0x7E);
  EXPECT_EQ(Bytes({'a', 0xFF, 'c', 0x00, 0x00, 0x7E}), bytes);
}

TEST(FixtureLayout, DamageEditsPastTheEndAreMistakes) {
  std::string bytes = "abc";
  // Index 3 equals the length and is already outside. Truncate likewise refuses 4, since it cannot
  // lengthen the string.
  EXPECT_THROW(SetByte(bytes, 3, 0), std::out_of_range);
  EXPECT_THROW(Truncate(bytes, 4), std::out_of_range);
  EXPECT_EQ("abc", bytes);
}

}  // namespace
}  // namespace tavrin::testing
