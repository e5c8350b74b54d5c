// Whole runs on FastEcho files whose headers are legal in form but hostile in
// value: record sizes of 0, the largest counts and bitmaps a 16-bit field can
// declare, link records too short for their bitmaps, an extension size that
// would only fit through 32-bit wrap-around. Each run must end as it should,
// and nothing may be read or written out of bounds (the sanitizer build
// checks the latter).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

RunResult RunAllReports(const FastEchoFixture& f) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f);
  InstallSettings({"[main]", "MakeReport=IENZD"});
  return RunToEnd();
}

void ExpectFinished(const RunResult& result) {
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("", result.standardError);
  EXPECT_TRUE(Contains(result.console, StatusLine("Finished."))) << result.console;
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
}

// 65535 links and 65535 areas in a file of nothing but its header: every
// record of either kind lies at the end of the file. The area records read
// as zero bytes, so no area is a pass-through area and no link record is
// ever read.
TEST(HostileHeaders, LargestCountsWithRecordsOfSizeZero) {
  FastEchoFixture f;
  f.maxAreas = 65535;
  f.nodeRecordSize = 0;
  f.areaRecordSize = 0;
  f.configNodeCount = 65535;
  f.configAreaCount = 65535;
  ASSERT_EQ(testing::kConfigHeaderSize, f.ConfigBytes().size());
  const RunResult result = RunAllReports(f);
  ExpectFinished(result);
  EXPECT_TRUE(Contains(MemoryPlatform::FileBytes("dead.fst"), "Dead areas not found"));
  EXPECT_TRUE(Contains(MemoryPlatform::FileBytes("empty.fst"), "Areas with no traffic not found"));
}

// With a link record size of 0 every link is read from the same place, the
// start of the first area record: its bitmap is that record's fill bytes
// 0xA5 (1010 0101), which connect areas 8 and 13 but not 9, each then to all
// three links.
TEST(HostileHeaders, LinkRecordsOfSizeZeroAllReadTheSameBytes) {
  FastEchoFixture f;
  f.maxAreas = 64;
  f.nodeRecordSize = 0;
  f.links = {{{9}, 0}, {{9}, 0}, {{9}, 0}};  // none of their bytes is in the file
  f.areas = {{"FIRST", 1, kEchoArea, 0},
             {"PT.EIGHT", 8, kPassThrough, 0},
             {"PT.NINE", 9, kPassThrough, 0},
             {"PT.THIRTEEN", 13, kPassThrough, 0}};
  ASSERT_EQ(testing::kConfigHeaderSize + 4 * kAreaRecordSize, f.ConfigBytes().size());
  const RunResult result = RunAllReports(f);
  ExpectFinished(result);
  const std::string dead = MemoryPlatform::FileBytes("dead.fst");
  EXPECT_TRUE(Contains(dead, "PT.NINE"));
  EXPECT_FALSE(Contains(dead, "PT.EIGHT"));
  EXPECT_FALSE(Contains(dead, "PT.THIRTEEN"));
}

// A link record shorter than 95 bytes plus its bitmap: the bitmap runs on
// into the next record, and the last link's runs past the end of the file,
// which ends the run with error 100 at the bitmap read.
TEST(HostileHeaders, BitmapLongerThanWhatIsLeftOfTheFile) {
  // The same end with the file too large for a copy of it: the links are
  // read from the file for the first pass-through area either way.
  for (std::size_t extension : {std::size_t{0}, std::size_t{16} << 20}) {
    SCOPED_TRACE("extension block of " + std::to_string(extension) + " bytes");
    FastEchoFixture f;
    f.maxAreas = 65535;  // 8191 bytes of bitmap
    f.nodeRecordSize = 100;
    f.links = {{{}, 0}, {{}, 0}};
    f.areas = {{"PT.ONLY", 5, kPassThrough, 0}};
    f.extension.assign(extension, '\0');
    const RunResult result = RunAllReports(f);
    EXPECT_EQ(100, result.exitCode);
    EXPECT_EQ("Runtime error 100 at 00020150 TID=1.\r\n", result.standardError);
    EXPECT_TRUE(Contains(result.console, StatusLine("Making dead areas report.")));
    EXPECT_FALSE(Contains(result.console, "Finished."));
  }
}

// The largest bitmap fits the buffer: area 65527 is the last with a bit,
// 65528 and above have none.
TEST(HostileHeaders, LargestBitmapReachesItsLastBit) {
  FastEchoFixture f;
  f.maxAreas = 65535;
  f.links = {{{65527, 65528}, 0}, {{65527, 65535}, 0}};
  f.areas = {{"PT.LAST.BIT", 65527, kPassThrough, 0}, {"PT.NO.BIT", 65528, kPassThrough, 0}};
  ASSERT_EQ(95u + 8191u, f.NodeRecordSize());
  const RunResult result = RunAllReports(f);
  ExpectFinished(result);
  const std::string dead = MemoryPlatform::FileBytes("dead.fst");
  EXPECT_FALSE(Contains(dead, "PT.LAST.BIT"));
  EXPECT_TRUE(Contains(dead, "PT.NO.BIT"));
}

// Area records of size 0 all read as the bytes at the end of the file:
// nothing, so each keeps what the buffer held, zero bytes from the start.
// The statistics area numbered 0 then pairs with the first of them.
TEST(HostileHeaders, AreaRecordsOfSizeZero) {
  FastEchoFixture f;
  f.areaRecordSize = 0;
  f.areas = {{"GONE.ONE", 1, kPassThrough, 0}, {"GONE.TWO", 2, kPassThrough, 0}};
  f.areaStats = {AreaStatRecord{.areaNumber = 0, .importCount = 5, .exportCount = 5},
                 AreaStatRecord{.areaNumber = 7, .year = 1990}};
  ASSERT_EQ(testing::kConfigHeaderSize, f.ConfigBytes().size());
  const RunResult result = RunAllReports(f);
  ExpectFinished(result);
  EXPECT_FALSE(Contains(MemoryPlatform::FileBytes("Import.fst"), "GONE"));
  EXPECT_TRUE(Contains(MemoryPlatform::FileBytes("Import.fst"), " Imported areas"));
  EXPECT_TRUE(Contains(MemoryPlatform::FileBytes("dead.fst"), "Dead areas not found"));
}

// 4644 + 190 + (2^32 - 100) is 4734 in 32-bit arithmetic. A file of 4734
// bytes must not pass for one with an extension block of almost 4 GiB.
TEST(HostileHeaders, ExtensionSizeThatOnlyFitsByWrappingAround) {
  FastEchoFixture f;
  f.maxAreas = 0;
  f.areas = {{"ONE", 1, kEchoArea, 0}};
  f.extensionSize = 0xFFFFFFFFu - 99;
  std::string config = f.ConfigBytes();
  ASSERT_EQ(testing::kConfigHeaderSize + kAreaRecordSize, config.size());
  Truncate(config, testing::kConfigHeaderSize + kAreaRecordSize - 100);
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f);
  MemoryPlatform::SetFile("fastecho.cfg", config);
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_TRUE(Contains(result.console,
                       "Reading FastEcho configuration file...Wrong config file "
                       "contents.\r\n"))
      << result.console;
}

// The most links and areas a header can declare, every area a dead
// pass-through area: 65535 links of size 0 all read the first 8286 bytes
// after the header, zero, so no area has a link; area records of size 1
// overlap, and past those zeros each reads 0x07 bytes: type 7, area 1799, a
// tag of 52 bytes. The dead-area test must not cost links times areas, and
// a table of more lines than a 16-bit count holds keeps every shadow.
TEST(HostileHeaders, LargestCountsOfDeadAreasFinishQuickly) {
  FastEchoFixture f;
  f.maxAreas = 65535;
  f.nodeRecordSize = 0;
  f.areaRecordSize = 1;
  f.configNodeCount = 65535;
  f.configAreaCount = 65535;
  std::string config = f.ConfigBytes();
  Append(config, 95 + 8191, 0x00);
  Append(config, 65535 - (95 + 8191), 0x07);
  MemoryPlatform::Reset();
  MemoryPlatform::SetFile("fastecho.cfg", config);
  MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
  InstallSettings({"[main]", "MakeReport=D"});
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode) << result.standardError;

  const std::string dead = MemoryPlatform::FileBytes("dead.fst");
  // Area records 8287 on read 0x07 at their flags; the last 189 run short
  // and keep the bytes of the record before.
  const std::size_t deadAreas = 65535 - (95 + 8191 - 62);
  const std::string tag(52, '\x07');
  const std::string lastRow = " \xBA" + std::to_string(deadAreas) + "\xB3" + tag + "\xBA \xDB\r\n";
  const std::size_t at = dead.rfind(" \xBA" + std::to_string(deadAreas) + "\xB3");
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(lastRow, dead.substr(at, lastRow.size()));
}

}  // namespace
}  // namespace tavrin
