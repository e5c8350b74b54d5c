#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Every configuration record test runs twice: through the compact copy,
// wherever the layout lets it be taken, and without the memory for it, so
// that every record is read from the file. The two must not be told apart.
class ConfigRecords : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter decides whether memory for the image is granted. A second call within a test
  // replaces the object, so references into the former one must not be used afterwards.
  void Open(const FastEchoFixture& fixture) { files = OpenFastEchoFixture(fixture, GetParam()); }
  std::unique_ptr<FastEchoFiles> files;
};

INSTANTIATE_TEST_SUITE_P(CompactCopyAndPlainReads, ConfigRecords, ::testing::Bool(),
                         [](const auto& param) {
                           return param.param ? "CompactCopy" : "PlainReads";
                         });

// The run-time error line of whatever ends the run inside body.
template <typename Body>
std::string RunTimeErrorOf(Body body) {
  // The end of a run unwinds as ProcessEnded, so statements in body after the failing call do not
  // run. Other exceptions pass through and fail the test.
  try {
    body();
  } catch (const ProcessEnded&) {
    return MemoryPlatform::StandardError();
  }
  // Differs from an empty string, so a body that ran to its end is not mistaken for a run that
  // ended without a message.
  return "(no error)";
}

TEST_P(ConfigRecords, PositionsFollowTheHeaderSizes) {
  FastEchoFixture f;
  f.extension = std::string(100, '\x11');
  f.nodeRecordSize = 600;
  f.areaRecordSize = 200;
  f.maxAreas = 4096;
  f.links = {{{1, 2}, 0xEE}, {{7, 300, 4000}, 0xEE}};  // records hold 505 bitmap bytes
  f.areas = {{"FIRST", 11, 2, 0}, {"SECOND", 12, 0x0017, 0}, {"THIRD", 13, 0x0107, kHidden}};
  Open(f);

  EXPECT_EQ(5944u, AreaRecordPosition(files->config.header(), 1));
  EXPECT_EQ(6344u, AreaRecordPosition(files->config.header(), 3));
  EXPECT_EQ(5344u, NodeRecordPosition(files->config.header(), 2));

  const ConfigAreaRecord& area = files->config.ReadAreaRecord(3);
  EXPECT_EQ("THIRD", area.areaTag());
  EXPECT_EQ(13, area.areaNumber());
  EXPECT_TRUE(area.isPassThrough());  // bits 8-15 play no part
  EXPECT_FALSE(area.isExcluded());
  EXPECT_TRUE(area.isHidden());

  const AreaFields second = files->config.LookUpAreaRecord(2);
  EXPECT_TRUE(second.isPassThrough());
  EXPECT_TRUE(second.isExcluded());
  EXPECT_FALSE(second.isHidden());

  // Each link's bitmap at its own record's place: one link for each area.
  for (const std::uint16_t connected : {1, 2, 7, 300, 4000}) {
    EXPECT_EQ(1, files->config.CountLinksConnectedTo(connected)) << "area " << connected;
  }
  for (const std::uint16_t unconnected : {0, 299, 301, 4095}) {
    EXPECT_EQ(0, files->config.CountLinksConnectedTo(unconnected)) << "area " << unconnected;
  }
}

TEST_P(ConfigRecords, BitmapHoldsMaxAreasDivEightBytes) {
  struct Case {
    const char* name;
    std::uint16_t maxAreas;
    std::size_t bytes;
    std::uint16_t lastConnected;  // highest area with a bit
  };
  const Case cases[] = {
      {"below 8", 7, 0, 0},
      {"100", 100, 12, 95},
      {"4096", 4096, 512, 4095},
      {"above 4096", 8000, 1000, 7999},
      {"largest", 65535, 8191, 65527},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastEchoFixture f;
    f.maxAreas = c.maxAreas;
    f.links = {{{0, c.lastConnected, static_cast<std::uint16_t>(c.lastConnected + 1)}}};
    Open(f);
    const int expected = c.bytes > 0 ? 1 : 0;
    EXPECT_EQ(expected, files->config.CountLinksConnectedTo(0));
    EXPECT_EQ(expected, files->config.CountLinksConnectedTo(c.lastConnected));
    // The next area has no bit in the bytes that were read.
    EXPECT_EQ(0,
              files->config.CountLinksConnectedTo(static_cast<std::uint16_t>(c.lastConnected + 1)));
    EXPECT_EQ(0, files->config.CountLinksConnectedTo(65535));
  }
}

TEST_P(ConfigRecords, TagOfFiftyTwoBytesHasNoNul) {
  FastEchoFixture f;
  const std::string tag(52, 'T');
  f.areas = {{tag, 0x4141, 2, 0}};
  Open(f);
  EXPECT_EQ(tag, files->config.LookUpAreaRecord(1).areaTag());
  EXPECT_EQ(tag, files->config.ReadAreaRecord(1).areaTag());
}

// The one quirk of the current-record buffers, for both kinds that have it:
// a read that brings fewer bytes than a record has replaces only the bytes
// that came and keeps the previous record's tail, without an error.
TEST_P(ConfigRecords, ShortReadKeepsThePreviousRecordsTail) {
  FastEchoFixture areas;
  areas.areaRecordSize = 100;
  areas.areas = {{"ONE", 1, 2, 0}, {"TWO", 2, 7, 0}};
  Open(areas);
  const ConfigAreaRecord first = files->config.ReadAreaRecord(1);
  const ConfigAreaRecord& second = files->config.ReadAreaRecord(2);  // only 100 bytes remain
  EXPECT_EQ("TWO", second.areaTag());
  EXPECT_EQ(2, second.areaNumber());
  EXPECT_TRUE(std::equal(first.bytes.begin() + 100, first.bytes.end(), second.bytes.begin() + 100));

  FastEchoFixture stats;
  stats.areaStats = {
      AreaStatRecord{
          .areaNumber = 10, .importCount = 100, .exportCount = 200, .day = 31, .month = 2},
      AreaStatRecord{.areaNumber = 20, .importCount = 1, .exportCount = 2}};
  Open(stats);
  const AreaStat before = files->stat.ReadAreaStat(1);
  // Past the end: nothing comes.
  EXPECT_EQ(before.bytes, files->stat.ReadAreaStat(3).bytes);
  EXPECT_EQ("", MemoryPlatform::StandardError());
}

// A look-up gives the fields that a plain read of the same record in the
// same order brings: from the compact copy and the statistics image where
// they cannot differ, by the read itself for records too short to be
// copied, whose last one keeps the tail of the one read before.
TEST_P(ConfigRecords, LookUpsGiveWhatReadsBring) {
  struct Fields {
    std::string tag;
    std::uint16_t number, flags, options;
    bool operator==(const Fields&) const = default;
  };
  struct StatFields {
    std::uint16_t number, year;
    std::int32_t imports, exports;
    std::uint8_t day, month;
    bool operator==(const StatFields&) const = default;
  };
  const auto fieldsOf = [](const auto& area) {
    return Fields{std::string(area.areaTag()), area.areaNumber(), area.areaFlags(),
                  area.areaOptions()};
  };
  const auto statFieldsOf = [](const auto& stat) {
    return StatFields{stat.areaNumber(),  stat.lastUpdatedYear(), stat.importCount(),
                      stat.exportCount(), stat.lastUpdatedDay(),  stat.lastUpdatedMonth()};
  };
  for (const std::uint16_t recordSize : {250, 190, 100, 66, 65, 60}) {
    SCOPED_TRACE("records of " + std::to_string(recordSize) + " bytes");
    FastEchoFixture f;
    f.areaRecordSize = recordSize;
    f.areas = {{"FIRST", 1, 0x17, 0},
               {std::string(52, 'T'), 2, 7, kHidden},
               {"", 3, 0x0107, 0xFFFF},
               {"L\x07\x01", 4, 2, 0}};
    f.areaStats = {AreaStatRecord{.areaNumber = 1,
                                  .importCount = 5,
                                  .exportCount = -1,
                                  .year = 1975,
                                  .day = 31,
                                  .month = 2},
                   AreaStatRecord{.areaNumber = 2,
                                  .importCount = INT32_MIN,
                                  .exportCount = 7,
                                  .year = 0,
                                  .day = 0,
                                  .month = 14},
                   AreaStatRecord{.areaNumber = 3, .year = 1980},
                   AreaStatRecord{.areaNumber = 4,
                                  .importCount = 1,
                                  .exportCount = 2,
                                  .year = 2001,
                                  .day = 9,
                                  .month = 9}};
    // Last to first, then in turn, so that the short last record keeps the
    // tail of another record each time.
    const std::uint16_t order[] = {4, 3, 2, 1, 1, 2, 3, 4};
    Open(f);
    std::vector<Fields> read;
    std::vector<StatFields> readStats;
    for (const std::uint16_t i : order) {
      read.push_back(fieldsOf(files->config.ReadAreaRecord(i)));
      readStats.push_back(statFieldsOf(files->stat.ReadAreaStat(i)));
    }
    // The plain reads against the file's own bytes: each read of 190 bytes
    // replaces as many as the file still has from the record on, and the
    // rest of the buffer keeps what the reads before left there.
    const std::string config = f.ConfigBytes();
    std::string buffer(kAreaRecordSize, '\0');
    for (std::size_t k = 0; k < std::size(order); ++k) {
      SCOPED_TRACE("read " + std::to_string(k) + " of the file's bytes");
      const std::size_t at = testing::kConfigHeaderSize + (order[k] - 1u) * std::size_t{recordSize};
      buffer.replace(0, std::min(kAreaRecordSize, config.size() - at), config, at);
      const auto field = [&](std::size_t offset) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(buffer[offset]) |
                                          static_cast<std::uint8_t>(buffer[offset + 1]) << 8);
      };
      const Fields fromBytes{buffer.substr(0, std::min<std::size_t>(buffer.find('\0'), 52)),
                             field(54), field(62), field(64)};
      EXPECT_TRUE(fromBytes == read[k]);
    }
    Open(f);
    for (std::size_t k = 0; k < std::size(order); ++k) {
      SCOPED_TRACE("record " + std::to_string(order[k]));
      EXPECT_TRUE(read[k] == fieldsOf(files->config.LookUpAreaRecord(order[k])));
      EXPECT_TRUE(readStats[k] == statFieldsOf(files->stat.LookUpAreaStat(order[k])));
    }
  }
}

TEST_P(ConfigRecords, LinkRecordThatCannotBeReadInFullEndsTheRun) {
  FastEchoFixture shortBitmap;
  shortBitmap.nodeRecordSize = 100;  // a 512-byte bitmap cannot fit
  shortBitmap.links = {{{1}}};
  Open(shortBitmap);
  EXPECT_EQ("Runtime error 100 at 00020150 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.CountLinksConnectedTo(1); }));

  FastEchoFixture shortRecord;
  shortRecord.nodeRecordSize = 50;
  shortRecord.maxAreas = 0;
  shortRecord.links = {{{}}};
  Open(shortRecord);
  EXPECT_EQ("Runtime error 100 at 00020140 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.CountLinksConnectedTo(1); }));
}

TEST_P(ConfigRecords, CountsLinksConnectedToAnArea) {
  FastEchoFixture f;
  f.links = {{{1, 8}, 0xFF}, {{8, 4095}, 0xFF}, {{}, 0xFF}};
  Open(f);
  EXPECT_EQ(2, files->config.CountLinksConnectedTo(8));
  EXPECT_EQ(1, files->config.CountLinksConnectedTo(1));
  EXPECT_EQ(1, files->config.CountLinksConnectedTo(4095));
  EXPECT_EQ(0, files->config.CountLinksConnectedTo(9));
  EXPECT_EQ(0, files->config.CountLinksConnectedTo(4096));  // beyond the bitmap

  FastEchoFixture many;
  many.links = {{{5}}, {{5, 6}}, {{5}}, {{7}}};
  Open(many);
  EXPECT_EQ(2, files->config.CountLinksConnectedTo(5));  // two or more
  EXPECT_EQ(1, files->config.CountLinksConnectedTo(6));
  EXPECT_EQ(1, files->config.CountLinksConnectedTo(7));

  FastEchoFixture shortBitmap;
  shortBitmap.nodeRecordSize = 100;
  shortBitmap.links = {{{1}}, {{1}}};
  Open(shortBitmap);
  EXPECT_EQ("Runtime error 100 at 00020150 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.CountLinksConnectedTo(1); }));

  FastEchoFixture lastRecordShort;
  lastRecordShort.nodeRecordSize = 60;  // 95 + 8 bytes run into the next record
  lastRecordShort.maxAreas = 64;
  lastRecordShort.links = {{{1}}, {{1}}, {{1}}};
  Open(lastRecordShort);
  EXPECT_EQ("Runtime error 100 at 00020140 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.CountLinksConnectedTo(1); }));
}

// Link records of every size against their bitmaps, overlapping or not,
// over random bytes: the counts must be what reading each link's bitmap
// byte gives.
TEST_P(ConfigRecords, CountsLinksForRecordsOfAnySize) {
  std::uint32_t seed = 12345;
  const auto random = [&] {
    seed = seed * 1103515245u + 12345u;
    // Sparse bits, so that counts of 0, 1 and 2 all occur.
    const std::uint8_t a = static_cast<std::uint8_t>(seed >> 24);
    const std::uint8_t b = static_cast<std::uint8_t>(seed >> 16);
    return static_cast<std::uint8_t>(a & b & (seed >> 8));
  };
  for (std::uint16_t stride : {0, 1, 2, 3, 7, 8, 13, 64, 95, 100, 200, 700}) {
    for (std::uint16_t maxAreas : {64, 100, 512}) {
      for (std::uint16_t links : {1, 2, 3, 17}) {
        SCOPED_TRACE("stride " + std::to_string(stride) + ", maxAreas " + std::to_string(maxAreas) +
                     ", links " + std::to_string(links));
        const std::size_t bitmapSize = maxAreas / 8;
        const std::size_t records = std::size_t{links} * stride;
        const std::size_t padding = kLinkHeadSize + bitmapSize + 5;
        FastEchoFixture f;
        f.maxAreas = maxAreas;
        f.nodeRecordSize = stride;
        f.areaRecordSize = 1;
        f.configNodeCount = links;
        f.configAreaCount = static_cast<std::uint16_t>(padding);
        std::string config = f.ConfigBytes();
        for (std::size_t i = 0; i < records + padding; ++i) {
          config.push_back(static_cast<char>(random()));
        }
        MemoryPlatform::Reset();
        MemoryPlatform::SetFile("fastecho.cfg", config);
        MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
        files = std::make_unique<FastEchoFiles>();
        ASSERT_EQ(FileFault::kNone, files->Open(""));
        LoadFastPathsOrNot(*files, GetParam());
        for (std::uint16_t area = 0; area < maxAreas + 8; ++area) {
          int expected = 0;
          for (std::size_t n = 0; n < links && area / 8 < bitmapSize; ++n) {
            const std::size_t at =
                testing::kConfigHeaderSize + n * stride + kLinkHeadSize + area / 8;
            if (static_cast<std::uint8_t>(config[at]) & (0x80 >> (area % 8))) ++expected;
          }
          ASSERT_EQ(std::min(expected, 2), files->config.CountLinksConnectedTo(area))
              << "area " << area;
        }
      }
    }
  }
}

TEST_P(ConfigRecords, ReadErrorsCarryTheSystemsNumber) {
  FastEchoFixture f;
  f.areas = {{"ONE", 1, 2, 0}};
  Open(f);
  MemoryPlatform::FailEvery(Operation::kRead, 23);
  // Served from the copy, a look-up touches no file; a plain read always
  // does.
  EXPECT_EQ(GetParam() ? "(no error)" : "Runtime error 23 at 00020120 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.LookUpAreaRecord(1); }));
  Open(f);
  MemoryPlatform::FailEvery(Operation::kRead, 23);
  EXPECT_EQ("Runtime error 23 at 00020120 TID=1.\r\n",
            RunTimeErrorOf([&] { files->config.ReadAreaRecord(1); }));
}

// Records that hold their own fields and bitmaps are read through one
// buffer of 64 KiB into a copy of what the reports need. Over several
// buffers, with records straddling their ends, every look-up and link
// count is what reading the records one by one gives; every byte
// after the extension is read once, in reads of at most 64 KiB, and none
// after; a failed or short read among them ends the run at the copy's
// read site.
TEST(ConfigCopy, GivesWhatReadingEachRecordGivesAcrossBufferEnds) {
  std::uint32_t seed = 7;
  const auto below = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint16_t>((seed >> 16) % n);
  };
  FastEchoFixture f;
  f.maxAreas = 4096;
  f.nodeRecordSize = kLinkHeadSize + 512 + 3;
  f.areaRecordSize = 251;
  f.extension = std::string(77, '\x5A');
  for (int n = 0; n < 150; ++n) {
    ConfigLink link{{}, static_cast<std::uint8_t>(n)};
    for (int k = below(40); k > 0; --k) link.areas.push_back(below(700));
    f.links.push_back(link);
  }
  for (int i = 0; i < 600; ++i) {
    f.areas.push_back({std::string(below(53), static_cast<char>('A' + i % 26)), below(700),
                       below(0x200), below(0x800)});
  }
  const std::size_t start = testing::kConfigHeaderSize + f.extension.size();
  const std::size_t size = f.ConfigBytes().size();
  ASSERT_GT(size - start, std::size_t{3} * 65536);

  struct Look {
    std::string tag;
    std::uint16_t number, flags, options;
    bool operator==(const Look&) const = default;
  };
  const auto lookOf = [](const auto& area) {
    return Look{std::string(area.areaTag()), area.areaNumber(), area.areaFlags(),
                area.areaOptions()};
  };
  auto copied = OpenFastEchoFixture(f);
  std::vector<FileRead> reads;
  for (const FileRead& read : MemoryPlatform::FileReads()) {
    if (read.name == "fastecho.cfg" && read.position >= start) reads.push_back(read);
  }
  std::size_t next = start;
  for (const FileRead& read : reads) {
    EXPECT_EQ(next, read.position);
    EXPECT_LE(read.count, std::size_t{65536});
    next += read.count;
  }
  EXPECT_EQ(size, next);
  const std::size_t readsAfterLoad = MemoryPlatform::FileReads().size();
  std::vector<Look> looked;
  std::vector<int> counts;
  for (std::uint16_t i = 1; i <= f.areas.size(); ++i) {
    looked.push_back(lookOf(copied->config.LookUpAreaRecord(i)));
  }
  for (std::uint16_t area = 0; area < 4096; ++area) {
    counts.push_back(copied->config.CountLinksConnectedTo(area));
  }
  EXPECT_EQ(readsAfterLoad, MemoryPlatform::FileReads().size());

  auto direct = OpenFastEchoFixture(f, /*fastPaths=*/false);
  for (std::uint16_t i = 1; i <= f.areas.size(); ++i) {
    SCOPED_TRACE("area record " + std::to_string(i));
    EXPECT_TRUE(lookOf(direct->config.ReadAreaRecord(i)) == looked[i - 1]);
  }
  for (std::uint16_t area = 0; area < 4096; ++area) {
    ASSERT_EQ(direct->config.CountLinksConnectedTo(area), counts[area]) << "area " << area;
  }

  for (std::size_t k = 0; k < reads.size(); ++k) {
    for (const platform::ErrorNumber error : {23, 0}) {
      SCOPED_TRACE("read " + std::to_string(k) + " fails with " + std::to_string(error));
      MemoryPlatform::Reset();
      InstallFastEchoFiles(f);
      FastEchoFiles reopened;
      ASSERT_EQ(FileFault::kNone, reopened.Open(""));
      ASSERT_EQ(FileFault::kNone, reopened.stat.CheckLimits());
      // The reads in turn, after the header's at the open.
      MemoryPlatform::Fail(Nth(static_cast<int>(k) + 1, Operation::kRead)
                               .Of("fastecho.cfg")
                               .After(First(Operation::kRead).Of("fastecho.cfg")),
                           error);
      EXPECT_EQ(error == 0 ? "Runtime error 100 at 00020190 TID=1.\r\n"
                           : "Runtime error 23 at 00020190 TID=1.\r\n",
                RunTimeErrorOf([&] { reopened.config.LoadRecords(); }));
    }
  }
}

TEST(ConfigCopy, IsReadRightAfterTheChecks) {
  FastEchoFixture f;
  f.areas = {{"ONE", 1, 2, 0}};
  struct Case {
    const char* name;
    platform::ErrorNumber error;
    const char* line;
  };
  const Case cases[] = {
      {"read error", 23, "Runtime error 23 at 00020190 TID=1.\r\n"},
      {"short read", 0, "Runtime error 100 at 00020190 TID=1.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(f);
    // The first read after the header's.
    MemoryPlatform::Fail(Second(Operation::kRead).Of("fastecho.cfg"), c.error);
    FastEchoFiles reopened;
    EXPECT_EQ(c.line, RunTimeErrorOf([&] {
                reopened.Open("");
                reopened.config.LoadRecords();
              }));
  }
}

// A configuration of up to 16 MiB is copied; from one byte more on, every
// record is read from the file.
TEST(ConfigCopy, IsTakenOfAFileOfAtMostSixteenMiB) {
  struct Case {
    const char* name;
    std::size_t fileSize;
    bool fromCopy;
  };
  const Case cases[] = {
      {"exactly 16 MiB", std::size_t{16} << 20, true},
      {"16 MiB and a byte", (std::size_t{16} << 20) + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size in records rather than in the block before them, which the
    // copy skips.
    FastEchoFixture f;
    f.areaRecordSize = 65000;
    f.areas = {{"ONE", 1, 2, 0}};
    for (std::uint16_t n = 2; n <= 258; ++n) f.areas.push_back({"A" + std::to_string(n), n, 2, 0});
    f.extension.assign(c.fileSize - f.ConfigBytes().size(), '\0');
    ASSERT_EQ(c.fileSize, f.ConfigBytes().size());
    auto files = OpenFastEchoFixture(f);
    // Copied through one 64 KiB buffer, never taken whole.
    std::size_t largestRead = 0;
    for (const FileRead& read : MemoryPlatform::FileReads()) {
      if (read.name == "fastecho.cfg") largestRead = std::max(largestRead, read.count);
    }
    EXPECT_LE(largestRead, std::size_t{65536});
    const std::size_t readsBefore = MemoryPlatform::FileReads().size();
    EXPECT_EQ("ONE", files->config.LookUpAreaRecord(1).areaTag());
    const bool readTheFile = MemoryPlatform::FileReads().size() > readsBefore;
    EXPECT_EQ(!c.fromCopy, readTheFile);
  }
}

// Builds three link records and four area records. The counters include -1 and both 32-bit
// extremes, to show that they are decoded as signed.
FastEchoFixture ThreeLinksTwoAreas() {
  FastEchoFixture f;
  f.nodeStats = {NodeStatRecord{.zone = 1,
                                .net = 1,
                                .node = 1,
                                .importedMessages = 1,
                                .exportedMessages = 2,
                                .importedBytes = 3,
                                .exportedBytes = 4},
                 NodeStatRecord{.zone = 2,
                                .net = 2,
                                .node = 2,
                                .importedMessages = 5,
                                .exportedMessages = 6,
                                .importedBytes = 7,
                                .exportedBytes = 8},
                 NodeStatRecord{.zone = 3,
                                .net = 3,
                                .node = 3,
                                .point = 3,
                                .importedMessages = -1,
                                .exportedMessages = 0x7FFFFFFF,
                                .importedBytes = INT32_MIN}};
  // Nonzero bytes between the counters make a write that clears too much visible in a comparison
  // of the whole file.
  for (auto& link : f.nodeStats) link.unused.fill(0x5A);
  f.areaStats = {
      AreaStatRecord{.areaNumber = 10,
                     .importCount = 100,
                     .exportCount = 200,
                     .year = 1979,
                     .day = 31,
                     .month = 2,
                     .unusedA = {1, 2, 3, 4},
                     .unusedB = {9, 9, 9, 9, 9, 9, 9, 9}},
      AreaStatRecord{.areaNumber = 20, .importCount = -1, .year = 0, .day = 5, .month = 3},
      AreaStatRecord{.areaNumber = 30, .year = 1980}, AreaStatRecord{.areaNumber = 40}};
  return f;
}

TEST(StatRecords, PositionsAndFields) {
  auto files = OpenFastEchoFixture(ThreeLinksTwoAreas());
  EXPECT_EQ(136u, NodeStatPosition(3));
  EXPECT_EQ(172u, AreaStatPosition(files->stat.header(), 1));
  EXPECT_EQ(198u, AreaStatPosition(files->stat.header(), 2));

  NodeStat link;
  files->stat.ReadNodeStat(3, link);
  EXPECT_EQ(3, link.zone());
  EXPECT_EQ(3, link.net());
  EXPECT_EQ(3, link.node());
  EXPECT_EQ(3, link.point());
  EXPECT_EQ(-1, link.importedMessages());
  EXPECT_EQ(0x7FFFFFFF, link.exportedMessages());
  EXPECT_EQ(INT32_MIN, link.importedBytes());
  EXPECT_EQ(0, link.exportedBytes());

  const AreaStat& area = files->stat.ReadAreaStat(1);
  EXPECT_EQ(10, area.areaNumber());
  EXPECT_EQ(100, area.importCount());
  EXPECT_EQ(200, area.exportCount());
  EXPECT_EQ(31, area.lastUpdatedDay());
  EXPECT_EQ(2, area.lastUpdatedMonth());
  EXPECT_EQ(-1, files->stat.ReadAreaStat(2).importCount());
}

TEST(StatRecords, YearsBelow1980ReadAs1980WithoutTouchingTheFile) {
  auto files = OpenFastEchoFixture(ThreeLinksTwoAreas());
  const std::string before = MemoryPlatform::FileBytes("fastecho.dat");
  const std::uint16_t expected[] = {1980, 1980, 1980, 2000};
  for (std::uint16_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i - 1], files->stat.ReadAreaStat(i).lastUpdatedYear());
  }
  EXPECT_EQ(before, MemoryPlatform::FileBytes("fastecho.dat"));
}

TEST(StatRecords, WriteBackChangesOnlyTheCounters) {
  const FastEchoFixture f = ThreeLinksTwoAreas();
  auto files = OpenFastEchoFixture(f);
  std::string expected = MemoryPlatform::FileBytes("fastecho.dat");
  std::uint8_t links[2 * tavrin::kNodeStatSize];
  files->stat.ReadNodeStats(2, 2, links);
  ClearNodeStatCounters(links);
  ClearNodeStatCounters(links + tavrin::kNodeStatSize);
  files->stat.WriteNodeStats(2, 2, links);
  std::uint8_t areas[3 * tavrin::kAreaStatSize];
  files->stat.ReadAreaStats(1, 3, areas);
  ClearAreaStatCounters(areas);
  files->stat.WriteAreaStats(1, 3, areas);

  for (std::uint16_t link : {2, 3}) {
    for (std::size_t offset : {8, 12, 28, 32}) {
      for (std::size_t b = 0; b < 4; ++b) expected[f.NodeStatOffset(link) + offset + b] = 0;
    }
  }
  for (std::size_t offset : {6, 10}) {
    for (std::size_t b = 0; b < 4; ++b) expected[f.AreaStatOffset(1) + offset + b] = 0;
  }
  // The year floor of the read goes back with every record, cleared or not.
  for (std::uint16_t area : {1, 2}) {
    expected[f.AreaStatOffset(area) + 14] = static_cast<char>(1980 & 0xFF);
    expected[f.AreaStatOffset(area) + 15] = static_cast<char>(1980 >> 8);
  }
  EXPECT_EQ(expected, MemoryPlatform::FileBytes("fastecho.dat"));
}

TEST(StatRecords, ShortTransfers) {
  FastEchoFixture linksOnly;
  linksOnly.nodeStats.resize(1);
  auto files = OpenFastEchoFixture(linksOnly);
  NodeStat link;
  EXPECT_EQ("Runtime error 100 at 00020220 TID=1.\r\n",
            RunTimeErrorOf([&] { files->stat.ReadNodeStat(2, link); }));

  // A run of records that comes short is no record at all, even for the
  // areas, whose single reads keep the tail.
  std::uint8_t bytes[4 * tavrin::kNodeStatSize];
  const std::string before = ThreeLinksTwoAreas().StatBytes();
  files = OpenFastEchoFixture(linksOnly);
  EXPECT_EQ("Runtime error 100 at 00020220 TID=1.\r\n",
            RunTimeErrorOf([&] { files->stat.ReadNodeStats(1, 2, bytes); }));
  files = OpenFastEchoFixture(ThreeLinksTwoAreas());
  EXPECT_EQ("Runtime error 100 at 00020260 TID=1.\r\n",
            RunTimeErrorOf([&] { files->stat.ReadAreaStats(2, 4, bytes); }));

  files = OpenFastEchoFixture(linksOnly);
  MemoryPlatform::FailEvery(Operation::kWrite, 0);
  EXPECT_EQ("Runtime error 101 at 00020240 TID=1.\r\n",
            RunTimeErrorOf([&] { files->stat.WriteNodeStats(1, 1, link.bytes.data()); }));

  files = OpenFastEchoFixture(ThreeLinksTwoAreas());
  MemoryPlatform::FailEvery(Operation::kWrite, 112);
  EXPECT_EQ("Runtime error 112 at 00020280 TID=1.\r\n",
            RunTimeErrorOf([&] { files->stat.WriteAreaStats(1, 2, bytes); }));
  EXPECT_EQ(before, MemoryPlatform::FileBytes("fastecho.dat"));
}

}  // namespace
}  // namespace tavrin
