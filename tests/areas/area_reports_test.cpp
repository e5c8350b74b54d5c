#include "areas/area_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/support/golden.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Runs the program on fixture with the settings lines and returns report.
std::string ReportOf(const FastEchoFixture& fixture, const char* report,
                     std::initializer_list<std::string_view> settings) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  InstallSettings(settings);
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  return MemoryPlatform::FileBytes(report);
}

ConfigArea Area(std::string tag, std::uint16_t number, std::uint16_t flags = kEchoArea,
                std::uint16_t options = 0) {
  return ConfigArea{std::move(tag), number, flags, options};
}

// The body rows of a report: lines that start with " ║" after the header
// rule, up to the next double rule or the bottom line.
std::vector<std::string> BodyRows(const std::string& report) {
  std::vector<std::string> rows;
  bool inBody = false;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find("\r\n", start);
    const std::string line = report.substr(start, end - start);
    start = end + 2;
    if (inBody && line.rfind(" \xC8", 0) == 0) break;
    if (line.rfind(" \xCC", 0) == 0) {
      if (inBody) break;
      inBody = true;
      continue;
    }
    if (inBody) rows.push_back(line);
  }
  return rows;
}

TEST(ImportExportReports, MatchTheExampleExactly) {
  const FastEchoFixture example = ImportExportExample();
  EXPECT_TRUE(SameBytes(ReadGoldenFile("import_export_example", "Import.fst"),
                        ReportOf(example, "Import.fst", {"[main]", "IncludeHidden=NO"})));
  EXPECT_TRUE(SameBytes(ReadGoldenFile("import_export_example", "export.fst"),
                        MemoryPlatform::FileBytes("export.fst")));
}

TEST(AreaReports, NothingToListGivesOnlyTheNotFoundTitleBox) {
  FastEchoFixture quiet;
  quiet.areas = {Area("TODAY", 1), Area("BUSY.PT", 2, kPassThrough)};
  quiet.links = {{{2}}, {{2}}};
  quiet.areaStats = {AreaStatRecord{.areaNumber = 1, .day = 10, .month = 6},
                     AreaStatRecord{.areaNumber = 2, .importCount = -4, .day = 10, .month = 6}};
  for (const char* name : {"Import.fst", "export.fst", "empty.fst", "dead.fst"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameBytes(ReadGoldenFile("not_found", name), ReportOf(quiet, name, {})));
  }
}

TEST(ImportExportReports, ThinRulesStandBeforePositionsElevenTwentyOneAndThirtyOne) {
  FastEchoFixture f;
  for (std::uint16_t i = 1; i <= 35; ++i) {
    f.areas.push_back(Area("A" + std::to_string(i), i));
    f.areaStats.push_back(
        AreaStatRecord{.areaNumber = i, .importCount = 100 - i, .exportCount = 100 - i});
  }
  f.areas[10].options = kHidden;  // position 11 is skipped: the rule stays
  const std::string report = ReportOf(f, "Import.fst", {"[main]"});
  const std::vector<std::string> rows = BodyRows(report);
  ASSERT_EQ(34u + 3u, rows.size());
  const std::string thin = " \xC7\xC4\xC4\xC4\xC4\xC5";
  std::vector<std::size_t> rules;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].rfind(thin, 0) == 0) rules.push_back(i);
  }
  EXPECT_EQ((std::vector<std::size_t>{10, 20, 31}), rules);
  EXPECT_NE(std::string::npos, rows[11].find("\xB3  12\xB3"));  // 11 has a gap
}

TEST(ImportExportReports, HiddenAndExcludedAreas) {
  FastEchoFixture f;
  f.areas = {Area("PLAIN", 1), Area("HIDDEN", 2, 2, kHidden), Area("EXCLUDED", 3, 0x0012),
             Area("EXCL.PT", 4, 0x0017)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 1, .exportCount = 1},
                 AreaStatRecord{.areaNumber = 2, .importCount = 2, .exportCount = 2},
                 AreaStatRecord{.areaNumber = 3, .importCount = 3, .exportCount = 3},
                 AreaStatRecord{.areaNumber = 4, .importCount = 4, .exportCount = 4}};
  // Tag column 8 (EXCLUDED has traffic too), bar column 42, busiest count 4
  // (EXCL.PT): 42 * 2 / 4 and 42 * 1 / 4 marks; shares of the total 10.
  const std::string hiddenRow = " \xBA    \xB3   3\xB3HIDDEN  \xB3   2\xB3" +
                                std::string(21, '\xDC') + std::string(21, ' ') +
                                "\xB3   20\xBA \xDB";
  const std::string plainRow = " \xBA    \xB3   4\xB3PLAIN   \xB3   1\xB3" +
                               std::string(10, '\xDC') + std::string(32, ' ') +
                               "\xB3   10\xBA \xDB";
  struct Case {
    const char* name;
    const char* includeHidden;
    std::vector<std::string> rows;
  };
  // Excluded areas never get a row, but keep their positions and count in
  // the shares.
  const Case cases[] = {
      {"hidden left out", "IncludeHidden=NO", {plainRow}},
      {"hidden shown", "IncludeHidden=YES", {hiddenRow, plainRow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rows, BodyRows(ReportOf(f, "Import.fst", {"[main]", c.includeHidden})));
    // The export ranking skips nothing.
    const std::vector<std::string> exportRows = BodyRows(MemoryPlatform::FileBytes("export.fst"));
    ASSERT_EQ(4u, exportRows.size());
    const char* tags[] = {"EXCL.PT ", "EXCLUDED", "HIDDEN  ", "PLAIN   "};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NE(std::string::npos, exportRows[i].find(std::string("\xB3") + tags[i] + "\xB3"))
          << exportRows[i];
    }
  }
}

TEST(ImportExportReports, BarsAndShares) {
  FastEchoFixture f;
  f.areas = {Area("BIG", 1), Area("TINY", 2, kPassThrough), Area("NOCONFIG.NEVER", 99)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 1000},
                 AreaStatRecord{.areaNumber = 2, .importCount = 1},
                 AreaStatRecord{.areaNumber = 3, .importCount = 7}};  // 3 has no area record
  const std::string report = ReportOf(f, "Import.fst", {"[main]"});
  const std::vector<std::string> rows = BodyRows(report);
  ASSERT_EQ(2u, rows.size());
  // Tag column 4, bar column 46: the busiest fills it, the smallest gets one mark.
  EXPECT_EQ(
      " \xBA    \xB3   1\xB3"
      "BIG \xB3"
      "1000\xB3" +
          std::string(46, '\xDC') + "\xB3   99\xBA \xDB",
      rows[0]);
  EXPECT_EQ(
      " \xBA  \xFE \xB3   3\xB3TINY\xB3   1\xB3\xDA" + std::string(45, ' ') + "\xB3    0\xBA \xDB",
      rows[1]);
  // One pass-through row of three areas with imports: 33; three of three: 100%.
  EXPECT_NE(std::string::npos, report.find(" \xBA  33\xB3"
                                           "100%\xB3Total:\xB3"
                                           "1008\xB3"));
}

TEST(ImportExportReports, LongestTagsLeaveTheImportBarNoRoom) {
  FastEchoFixture f;
  const std::string tag(52, 'L');
  f.areas = {Area(tag, 1)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 5, .exportCount = 5}};
  const std::string report = ReportOf(f, "Import.fst", {"[main]"});
  const std::vector<std::string> rows = BodyRows(report);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(" \xBA    \xB3   1\xB3" + tag + "\xB3   5\xB3\xDA\xB3  100\xBA \xDB", rows[0]);
  EXPECT_NE(std::string::npos,
            report.find(" \xC9\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xD1" + std::string(52, '\xCD') +
                        "\xD1\xCD\xCD\xCD\xCD\xD1\xD1\xCD\xCD\xCD\xCD\xCD\xBB\r\n"));
  const std::vector<std::string> exportRows = BodyRows(MemoryPlatform::FileBytes("export.fst"));
  EXPECT_EQ(" \xBA   1\xB3" + tag + "\xB3    5\xB3\xDC\xDC\xDC\xB3 100\xBA \xDB", exportRows[0]);
}

TEST(ImportExportReports, EqualCountsComeInReverseOfTheSortedOrder) {
  FastEchoFixture f;
  f.areas = {Area("AA", 1), Area("BB", 2)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 5},
                 AreaStatRecord{.areaNumber = 2, .importCount = 5}};
  const std::vector<std::string> rows = BodyRows(ReportOf(f, "Import.fst", {"[main]"}));
  ASSERT_EQ(2u, rows.size());
  // The sort leaves B, A; the report starts from the end.
  EXPECT_NE(std::string::npos, rows[0].find("AA"));
  EXPECT_NE(std::string::npos, rows[1].find("BB"));
}

TEST(ImportExportReports, WrappedTotalStillGivesSharesWithoutDividingByZero) {
  FastEchoFixture f;
  f.areas = {Area("A", 1), Area("B", 2)};
  // Four times 2^30 wraps to 0 in 32 bits.
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 0x40000000},
                 AreaStatRecord{.areaNumber = 2, .importCount = 0x40000000},
                 AreaStatRecord{.areaNumber = 3, .importCount = 0x40000000},
                 AreaStatRecord{.areaNumber = 4, .importCount = 0x40000000}};
  const std::string report = ReportOf(f, "Import.fst", {"[main]"});
  EXPECT_NE(std::string::npos, report.find("\xB3    0\xBA \xDB"));
  EXPECT_NE(std::string::npos, report.find("Total:\xB3   0\xB3"));
}

TEST(ZeroTrafficReport, MatchesTheExampleExactly) {
  MemoryPlatform::Reset();
  const FastEchoFixture example = ZeroTrafficExample();
  InstallFastEchoFiles(example);
  MemoryPlatform::SetDate({2000, 6, 10});
  const RunResult result = RunToEnd();
  ASSERT_EQ(0, result.exitCode);
  EXPECT_TRUE(SameBytes(ReadGoldenFile("zero_traffic_example", "empty.fst"),
                        MemoryPlatform::FileBytes("empty.fst")));
}

TEST(ZeroTrafficReport, DayNumberCountsFrom1980ByItsOwnCalendar) {
  struct Case {
    const char* name;
    std::uint8_t day, month;
    std::uint16_t year;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"first day", 1, 1, 1980, 1},
      {"end of 1980", 31, 12, 1980, 365},
      {"leap day counted next year", 1, 1, 1981, 367},
      {"29 February", 29, 2, 1980, 60},
      {"1 March", 1, 3, 1980, 60},
      {"10 June 2000", 10, 6, 2000, 7466},
      {"month 0", 5, 0, 1980, 5},
      {"month 13 adds the twelve months only", 1, 13, 1980, 366},
      {"month 255", 1, 255, 1980, 366},
      {"day 0", 0, 1, 1980, 0},
      {"largest year", 255, 255, 65535, 365 * 63555 + 63555 / 4 + 1 + 365 + 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DayNumber(c.day, c.month, c.year));
  }
}

TEST(ZeroTrafficReport, AgeThresholdAndSelection) {
  FastEchoFixture f;
  f.areas = {Area("TODAY", 1),
             Area("YESTERDAY", 2),
             Area("FUTURE", 3),
             Area("HIDDEN.OLD", 4, 2, kHidden),
             Area("EXCLUDED", 5, 0x0082),
             Area("NOSTATS", 6),
             Area("CANCELS", 7),
             Area("ANCIENT.PT", 8, kPassThrough)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .day = 10, .month = 6},
                 AreaStatRecord{.areaNumber = 2, .day = 9, .month = 6},
                 AreaStatRecord{.areaNumber = 3, .day = 11, .month = 6},
                 AreaStatRecord{.areaNumber = 4, .year = 1999},
                 AreaStatRecord{.areaNumber = 5, .year = 1999},
                 AreaStatRecord{.areaNumber = 7, .importCount = 5, .exportCount = -5, .year = 1999},
                 AreaStatRecord{.areaNumber = 8, .year = 1975, .day = 31, .month = 2}};
  struct Case {
    const char* name;
    const char* days;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"one day", "DaysForDeadArea=1", {"YESTERDAY", "HIDDEN.OLD", "CANCELS", "ANCIENT.PT"}},
      {"zero days",
       "DaysForDeadArea=0",
       {"TODAY", "YESTERDAY", "HIDDEN.OLD", "CANCELS", "ANCIENT.PT"}},
      {"negative days",
       "DaysForDeadArea=-1",
       {"TODAY", "YESTERDAY", "FUTURE", "HIDDEN.OLD", "CANCELS", "ANCIENT.PT"}},
      {"a year", "DaysForDeadArea=366", {"HIDDEN.OLD", "CANCELS", "ANCIENT.PT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(f);
    InstallSettings({"[main]", c.days});
    MemoryPlatform::SetDate({2000, 6, 10});
    RunToEnd();
    const std::vector<std::string> rows = BodyRows(MemoryPlatform::FileBytes("empty.fst"));
    ASSERT_EQ(c.tags.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Every case lists a ten-letter tag: the column is 10 wide.
      EXPECT_NE(std::string::npos,
                rows[i].find("\xB3" + c.tags[i] + std::string(10 - c.tags[i].size(), ' ') + "\xB3"))
          << rows[i];
    }
  }
  // A year below 1980 is shown and counted as 1980; 31 February is taken as it is.
  const std::vector<std::string> rows = BodyRows(MemoryPlatform::FileBytes("empty.fst"));
  EXPECT_EQ(
      " \xBA \xFE  \xB3   3\xB3"
      "ANCIENT.PT\xB3"
      "31.02.1980 \xB3 7404\xBA \xDB",
      rows[2]);
}

TEST(ZeroTrafficReport, ShortTagsGetAColumnOfNine) {
  FastEchoFixture f;
  f.areas = {Area("OLD", 1)};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .month = 6}};
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f);
  MemoryPlatform::SetDate({2000, 6, 10});
  RunToEnd();
  const std::string report = MemoryPlatform::FileBytes("empty.fst");
  EXPECT_NE(std::string::npos, report.find(" \xC9" + std::string(37, '\xCD') + "\xBB\r\n"));
  EXPECT_NE(std::string::npos, report.find("\xB3 AreaTag \xB3"));
  EXPECT_NE(std::string::npos, report.find("\xB3"
                                           "OLD      \xB3"
                                           "01.06.2000 \xB3    9\xBA"));
}

TEST(DeadAreasReport, MatchesTheExampleExactly) {
  EXPECT_TRUE(SameBytes(ReadGoldenFile("dead_areas_example", "dead.fst"),
                        ReportOf(DeadAreasExample(), "dead.fst", {"[main]", "MakeReport=D"})));
}

TEST(DeadAreasReport, CountsConnectedLinksFromTheBitmaps) {
  struct Case {
    const char* name;
    std::vector<ConfigArea> areas;
    std::vector<ConfigLink> links;
    std::uint16_t maxAreas;
    std::vector<std::string> dead;
    const char* share;
  };
  const Case cases[] = {
      {"one link is dead, two are not",
       {Area("ONE", 1, kPassThrough), Area("TWO", 2, kPassThrough), Area("OTHER", 3)},
       {{{1, 2}}, {{2}}},
       4096,
       {"ONE"},
       "  33"},
      {"one of eight",
       {Area("D", 1, kPassThrough), Area("B", 2), Area("C", 3), Area("E", 4), Area("F", 5),
        Area("G", 6), Area("H", 7), Area("I", 8)},
       {},
       4096,
       {"D"},
       "  13"},
      {"hidden, excluded and traffic play no part",
       {Area("HID", 1, kPassThrough, kHidden), Area("EXC", 2, 0x00F7)},
       {{{}}},
       4096,
       {"HID", "EXC"},
       " 100"},
      {"bits beyond the bitmap count as not connected",
       {Area("FAR", 200, kPassThrough)},
       {{{200}}, {{200}}},
       100,
       {"FAR"},
       " 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastEchoFixture f;
    f.areas = c.areas;
    f.links = c.links;
    f.maxAreas = c.maxAreas;
    const std::vector<std::string> rows =
        BodyRows(ReportOf(f, "dead.fst", {"[main]", "MakeReport=D"}));
    ASSERT_EQ(c.dead.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NE(std::string::npos, rows[i].find("\xB3" + c.dead[i])) << rows[i];
    }
    const std::string report = MemoryPlatform::FileBytes("dead.fst");
    EXPECT_NE(std::string::npos, report.find("\xB9 \xDB\r\n \xBA" + std::string(c.share) + "\xB3 "))
        << c.share;
  }
}

TEST(DeadAreasReport, ShortTagsPushTheHeaderRow) {
  FastEchoFixture f;
  f.areas = {Area("PT", 1, kPassThrough)};
  const std::string report = ReportOf(f, "dead.fst", {"[main]", "MakeReport=D"});
  EXPECT_NE(std::string::npos, report.find(" \xBA Dead areas\xBA \xDB\r\n"));
  EXPECT_NE(std::string::npos, report.find(" \xBA NN \xB3 AreaTag\xBA \xDB\r\n"));
  EXPECT_NE(std::string::npos, report.find(" \xBA   1\xB3PT\xBA \xDB\r\n"));
}

// The second memory request of a run, after the buffer of fastecho.cfg's
// header, is the compact copy of the configuration records; without it
// every record is read from the file, to the same end.
TEST(AreaReports, AreTheSameWithoutMemoryForTheConfigurationCopy) {
  struct Case {
    const char* name;
    FastEchoFixture fixture;
    const char* golden;
    const char* file;
    std::initializer_list<std::string_view> settings;
  };
  const Case cases[] = {
      {"dead areas", DeadAreasExample(), "dead_areas_example", "dead.fst", {"[main]"}},
      {"imports",
       ImportExportExample(),
       "import_export_example",
       "Import.fst",
       {"[main]", "IncludeHidden=NO"}},
      {"exports",
       ImportExportExample(),
       "import_export_example",
       "export.fst",
       {"[main]", "IncludeHidden=NO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(c.fixture);
    InstallSettings(c.settings);
    MemoryPlatform::Fail(Second(Operation::kObtainMemory), 0);
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_TRUE(SameBytes(ReadGoldenFile(c.golden, c.file), MemoryPlatform::FileBytes(c.file)));
  }
}

// Areas of every kind the reports tell apart, for the comparisons below:
// hidden, excluded and pass-through areas, an area without statistics,
// statistics without an area, a number that two areas and two statistics
// records carry, a tag of 52 bytes without NUL, an empty tag, years below
// 1980 and records of recordSize bytes.
FastEchoFixture EveryKindOfArea(std::uint16_t recordSize) {
  FastEchoFixture f;
  f.maxAreas = 512;
  f.areaRecordSize = recordSize;
  f.links = {{{40, 50, 80}, 0x11}, {{50, 90}, 0x22}};
  f.areas = {
      Area("LOCAL.CHAT", 10),
      Area("HIDDEN.ECHO", 20, 2, kHidden),
      Area("EXCLUDED", 30, kEchoArea | 0x20),
      Area("PT.ONE.LINK", 40, kPassThrough),
      Area("PT.TWO.LINKS", 50, kPassThrough),
      Area("NO.STATS", 60, kPassThrough),
      Area("DUP.FIRST", 70, kPassThrough),
      Area("DUP.SECOND", 70),
      Area(std::string(52, 'L'), 80, kPassThrough, kHidden),
      Area("", 90, kPassThrough),
      Area("OLD.QUIET", 100, kEchoArea | kExcluded),
      // With records below 66 bytes, the flags of this last one lie past the
      // end of the file: a read leaves there what the record before brought.
      Area("QT", 110),
  };
  f.areaStats = {AreaStatRecord{.areaNumber = 10, .importCount = 5, .exportCount = 3},
                 AreaStatRecord{.areaNumber = 20, .importCount = 9},
                 AreaStatRecord{.areaNumber = 30, .importCount = 2, .exportCount = 2},
                 AreaStatRecord{.areaNumber = 40, .year = 1970},
                 AreaStatRecord{.areaNumber = 50, .importCount = 7, .exportCount = 7},
                 AreaStatRecord{.areaNumber = 70, .importCount = 4, .exportCount = 1},
                 AreaStatRecord{.areaNumber = 70, .exportCount = 9},
                 AreaStatRecord{.areaNumber = 80, .importCount = 3, .exportCount = 3},
                 AreaStatRecord{.areaNumber = 90, .year = 1999, .day = 31, .month = 12},
                 AreaStatRecord{.areaNumber = 100, .year = 1979},
                 AreaStatRecord{.areaNumber = 999, .importCount = 8, .exportCount = 8},
                 AreaStatRecord{.areaNumber = 555},
                 AreaStatRecord{.areaNumber = 110, .year = 0, .month = 14}};
  return f;
}

struct WholeRun {
  RunResult result;
  std::vector<std::string> reports;
  std::vector<Operation> log;
};

WholeRun RunRefusing(const FastEchoFixture& fixture, const std::vector<Event>& refused) {
  const char* names[] = {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"};
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  InstallSettings({"[main]", "IncludeHidden=NO", "DaysForDeadArea=0"});
  for (const Event& request : refused) MemoryPlatform::Fail(request, 0);
  WholeRun run;
  run.result = RunToEnd();
  for (const char* name : names) run.reports.push_back(MemoryPlatform::FileBytes(name));
  run.log = MemoryPlatform::OperationLog();
  return run;
}

// After the buffer of fastecho.cfg's header, the memory requests are the
// compact copy of what the reports need of fastecho.cfg's records, with the
// link cover and the buffer the records are read through, where the layout
// lets the copy be taken, and the image of fastecho.dat. Whichever of them
// is refused, every report and console byte stays as with both, where the
// areas are looked up without a read: records too short for the copy are
// read one by one in either case.
TEST(AreaReports, AreTheSameWithTheFastPathsAndWithRecordsReadOneByOne) {
  for (const std::uint16_t recordSize : {190, 250, 100, 66, 65, 60}) {
    SCOPED_TRACE("records of " + std::to_string(recordSize) + " bytes");
    const FastEchoFixture fixture = EveryKindOfArea(recordSize);
    const WholeRun withImages = RunRefusing(fixture, {});
    ASSERT_EQ(0, withImages.result.exitCode) << withImages.result.standardError;
    if (recordSize >= 100) {
      // Something to compare in every area report.
      EXPECT_NE(std::string::npos, withImages.reports[0].find("QT"));
      EXPECT_NE(std::string::npos, withImages.reports[1].find("LOCAL.CHAT"));
      EXPECT_NE(std::string::npos, withImages.reports[2].find(std::string(52, 'L')));
      EXPECT_NE(std::string::npos, withImages.reports[4].find("DUP.FIRST"));
    }
    const auto expectSame = [&](const WholeRun& run) {
      EXPECT_EQ(withImages.result.console, run.result.console);
      EXPECT_EQ(withImages.result.exitCode, run.result.exitCode);
      EXPECT_LT(std::count(withImages.log.begin(), withImages.log.end(), Operation::kRead),
                std::count(run.log.begin(), run.log.end(), Operation::kRead))
          << "the records were not read one by one";
      for (std::size_t r = 0; r < withImages.reports.size(); ++r) {
        EXPECT_TRUE(SameBytes(withImages.reports[r], run.reports[r])) << r;
      }
    };
    const bool copied = recordSize >= kAreaFieldsEnd;
    const Event statImage = Nth(copied ? 5 : 2, Operation::kObtainMemory);
    {
      SCOPED_TRACE("statistics image refused");
      expectSame(RunRefusing(fixture, {statImage}));
    }
    if (!copied) continue;
    SCOPED_TRACE("configuration copy refused");
    const Event configCopy = Second(Operation::kObtainMemory);
    expectSame(RunRefusing(fixture, {configCopy}));
    // Without the copy, neither the cover nor the buffer of its reads is
    // asked for: the statistics image is the third request.
    SCOPED_TRACE("and the statistics image too");
    expectSame(RunRefusing(fixture, {configCopy, Third(Operation::kObtainMemory)}));
  }
}

// Forty links and forty areas, thirty of them pass-through, linked so that
// some have no link, some one, some more; traffic for the other reports.
FastEchoFixture ManyLinks(std::size_t extensionBytes) {
  FastEchoFixture f;
  f.maxAreas = 512;
  for (std::uint16_t a = 0; a < 40; ++a) {
    f.areas.push_back(Area("AREA." + std::to_string(a), static_cast<std::uint16_t>(a * 11),
                           a < 30 ? kPassThrough : 2));
    f.areaStats.push_back(AreaStatRecord{.areaNumber = static_cast<std::uint16_t>(a * 11),
                                         .importCount = a % 7,
                                         .exportCount = a % 5});
  }
  for (std::uint16_t n = 0; n < 40; ++n) {
    ConfigLink link;
    for (std::uint16_t a = 0; a < 40; ++a) {
      if ((a * 7 + n) % 41 < a % 4) link.areas.push_back(static_cast<std::uint16_t>(a * 11));
    }
    f.links.push_back(link);
  }
  f.nodeStats = LinkReportExample().nodeStats;
  f.extension.assign(extensionBytes, '\x5A');
  return f;
}

// Above 16 MiB no copy is taken of fastecho.cfg, whatever memory there is:
// every record is read from the file, the reports come out the same, and the
// dead-area test reads each link record once, not once per area.
TEST(AreaReports, ALargeConfigurationIsReadFromTheFileToTheSameEnd) {
  const std::size_t large = std::size_t{16} << 20;
  const char* reports[] = {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"};
  MemoryPlatform::Reset();
  InstallFastEchoFiles(ManyLinks(0));
  ASSERT_EQ(0, RunToEnd().exitCode);
  std::vector<std::string> expected;
  for (const char* report : reports) expected.push_back(MemoryPlatform::FileBytes(report));
  ASSERT_NE(std::string::npos, expected.back().find("AREA.0"));

  MemoryPlatform::Reset();
  InstallFastEchoFiles(ManyLinks(large));
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_TRUE(SameBytes(expected[r], MemoryPlatform::FileBytes(reports[r]))) << reports[r];
  }

  // Only the dead areas report: each of the 40 area records is read five
  // times from the file (the run's tables, the tag width, the report's own
  // table and its two passes), each link record and its bitmap once, and a
  // few reads of headers and settings; with the links read for every area
  // it would be thousands.
  MemoryPlatform::Reset();
  InstallFastEchoFiles(ManyLinks(large));
  InstallSettings({"[main]", "MakeReport=D"});
  EXPECT_EQ(0, RunToEnd().exitCode);
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  const auto reads = std::count(log.begin(), log.end(), Operation::kRead);
  EXPECT_GE(reads, 2 * 40 + 5 * 40);
  EXPECT_LE(reads, 2 * 40 + 5 * 40 + 20);
  EXPECT_FALSE(MemoryPlatform::FileBytes("dead.fst").empty());
}

}  // namespace
}  // namespace tavrin
