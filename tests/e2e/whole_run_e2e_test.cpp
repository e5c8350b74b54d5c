// Whole runs of the built program that end with " ■ Finished.": the worked
// examples with their golden reports, the settings that choose the reports,
// the folders, and the reset of the statistics file.

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/golden.h"

namespace tavrin::testing {
namespace {

// The link example's three NodeStat records beside the areas of another
// example: the link report only reads NodeStats, the area reports never do.
FastEchoFixture WithLinkStats(FastEchoFixture fixture) {
  fixture.nodeStats = LinkReportExample().nodeStats;
  return fixture;
}

// The import and export reports show no dates, so the example can carry
// dates that the reset must keep, years below 1980 among them.
FastEchoFixture ImportExportWithOddDates() {
  FastEchoFixture f = WithLinkStats(ImportExportExample());
  struct Date {
    std::uint8_t day, month;
    std::uint16_t year;
  };
  const Date dates[] = {{31, 12, 1979}, {29, 2, 0}, {1, 1, 1980}, {15, 7, 2024}, {0, 13, 1}};
  for (std::size_t i = 0; i < f.areaStats.size(); ++i) {
    f.areaStats[i].day = dates[i].day;
    f.areaStats[i].month = dates[i].month;
    f.areaStats[i].year = dates[i].year;
  }
  return f;
}

// The dead areas example has no statistics of its own. Links with traffic
// and areas whose numbers no configuration area carries, with counters
// below zero, leave every other report with nothing to list while giving the
// reset something to clear in both kinds of record.
FastEchoFixture DeadAreasWithStatistics() {
  FastEchoFixture f = WithLinkStats(DeadAreasExample());
  AreaStatRecord a;
  a.areaNumber = 900;
  a.importCount = -5;
  a.exportCount = -1;
  a.day = 31;
  a.month = 2;
  a.year = 1979;
  a.unusedA = {1, 2, 3, 4};
  a.unusedB = {5, 6, 7, 8, 9, 10, 11, 12};
  f.areaStats.push_back(a);
  a.areaNumber = 901;
  a.importCount = 0;
  a.exportCount = -2147483647 - 1;
  a.year = 0;
  f.areaStats.push_back(a);
  return f;
}

// As many records as a statistics file may hold: the reset reads and writes
// them a thousand and more at a time, and every date and unused byte must
// come back as it was.
FastEchoFixture AsManyStatisticsAsAllowed() {
  FastEchoFixture f = LinkReportExample();
  f.nodeStats.resize(1024, f.nodeStats.back());
  for (std::size_t i = 0; i < f.nodeStats.size(); ++i) {
    f.nodeStats[i].node = static_cast<std::uint16_t>(i);
    f.nodeStats[i].importedBytes = static_cast<std::int32_t>(i * 977);
    f.nodeStats[i].unused.fill(static_cast<std::uint8_t>(i));
  }
  AreaStatRecord a;
  for (std::uint16_t i = 0; i < 4096; ++i) {
    a.areaNumber = i;
    a.importCount = i % 11;
    a.exportCount = -(i % 3);
    a.year = static_cast<std::uint16_t>(1970 + i % 40);
    a.day = static_cast<std::uint8_t>(i);
    a.month = static_cast<std::uint8_t>(i >> 8);
    a.unusedA.fill(static_cast<std::uint8_t>(i));
    a.unusedB.fill(static_cast<std::uint8_t>(~i));
    f.areaStats.push_back(a);
  }
  return f;
}

struct Report {
  const char* path;  // in the working folder, "/" between folders
  const char* goldenCase;
  const char* goldenFile;
};

struct WholeRun {
  const char* name = "";
  FastEchoFixture fixture;
  std::optional<std::vector<std::string>> settings;  // unset: no tavrin.ini
  const char* made = "";                             // letters of the reports made
  std::vector<Report> reports;
  bool reset = false;
  std::string fastEchoFolder;        // where the FastEcho files lie, "" for the working folder
  std::vector<std::string> folders;  // made before the run
  bool upperCaseNames = false;       // FASTECHO.CFG, FASTECHO.DAT, TAVRIN.INI
};

const Report kNotFoundZIE[] = {{"empty.fst", "not_found", "empty.fst"},
                               {"Import.fst", "not_found", "Import.fst"},
                               {"export.fst", "not_found", "export.fst"}};

std::vector<Report> Reports(std::initializer_list<Report> more, bool notFoundZIE = false) {
  std::vector<Report> reports(more);
  if (notFoundZIE) reports.insert(reports.end(), std::begin(kNotFoundZIE), std::end(kNotFoundZIE));
  return reports;
}

using Lines = std::vector<std::string>;

WholeRun MakeRun(const char* name, FastEchoFixture fixture, std::optional<Lines> settings,
                 const char* made, std::vector<Report> reports, bool reset) {
  WholeRun run;
  run.name = name;
  run.fixture = std::move(fixture);
  run.settings = std::move(settings);
  run.made = made;
  run.reports = std::move(reports);
  run.reset = reset;
  return run;
}

std::vector<WholeRun> WholeRuns() {
  const Report importReport{"Import.fst", "import_export_example", "Import.fst"};
  const Report exportReport{"export.fst", "import_export_example", "export.fst"};
  const Report linkReport{"nodes.fst", "link_report_example", "nodes.fst"};
  const Report deadReport{"dead.fst", "dead_areas_example", "dead.fst"};
  const Report noLinks{"nodes.fst", "link_report_no_links", "nodes.fst"};
  constexpr bool kReset = true;
  constexpr bool kNoReset = false;

  std::vector<WholeRun> runs;
  runs.push_back(MakeRun("no settings file: all five reports, no reset", DeadAreasExample(),
                         std::nullopt, "ZIEND", Reports({deadReport, noLinks}, true), kNoReset));
  runs.push_back(MakeRun("all five reports, then the reset", DeadAreasWithStatistics(),
                         Lines{"[main]", "ResetData=YES"}, "ZIEND",
                         Reports({deadReport, linkReport}, true), kReset));
  runs.push_back(MakeRun("import, export and link reports, then the reset",
                         ImportExportWithOddDates(),
                         Lines{"[main]", "MakeReport=IEN", "IncludeHidden=NO", "ResetData=yes"},
                         "IEN", Reports({importReport, exportReport, linkReport}), kReset));
  runs.push_back(MakeRun("only D", DeadAreasExample(), Lines{"[main]", "MakeReport=D"}, "D",
                         Reports({deadReport}), kNoReset));
  runs.push_back(MakeRun("letters that select nothing", ImportExportWithOddDates(),
                         Lines{"[main]", "MakeReport=X"}, "", {}, kNoReset));
  runs.push_back(MakeRun("lower-case letters select nothing", ImportExportWithOddDates(),
                         Lines{"[main]", "MakeReport=ienzd", "ResetData=NO"}, "", {}, kNoReset));
  runs.push_back(MakeRun("the reset of 1024 links and 4096 areas, no reports",
                         AsManyStatisticsAsAllowed(),
                         Lines{"[main]", "MakeReport=X", "ResetData=YES"}, "", {}, kReset));
  runs.push_back(MakeRun("ResetData=NO keeps the statistics file as it was", LinkReportExample(),
                         Lines{"[main]", "MakeReport=N", "ResetData=NO"}, "N",
                         Reports({linkReport}), kNoReset));

  WholeRun folders =
      MakeRun("FastEcho and report folders given with backslashes", LinkReportExample(),
              Lines{"[main]", "FastEchoDir=fe", "ReportDir=out\\", "MakeReport=N", "ResetData=YES"},
              "N", Reports({{"out/nodes.fst", "link_report_example", "nodes.fst"}}), kReset);
  folders.fastEchoFolder = "fe";
  folders.folders = {"out"};
  runs.push_back(folders);

  WholeRun nested =
      MakeRun("nested folders, with and without the last backslash", LinkReportExample(),
              Lines{"[main]", "FastEchoDir=data\\fe\\", "ReportDir=out\\links", "MakeReport=N",
                    "ResetData=YES"},
              "N", Reports({{"out/links/nodes.fst", "link_report_example", "nodes.fst"}}), kReset);
  nested.fastEchoFolder = "data/fe";
  nested.folders = {"out/links"};
  runs.push_back(nested);

  WholeRun upperCase =
      MakeRun("upper-case file names are found", ImportExportWithOddDates(),
              Lines{"[main]", "MakeReport=IEN", "IncludeHidden=NO", "ResetData=YES"}, "IEN",
              Reports({importReport, exportReport, linkReport}), kReset);
  upperCase.upperCaseNames = true;
  runs.push_back(upperCase);
  return runs;
}

TEST(WholeRun, ReportsConsoleAndStatisticsFileAsExpected) {
  for (const WholeRun& c : WholeRuns()) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    for (const std::string& folder : c.folders) scratch.MakeFolder(folder);
    scratch.WriteFastEchoFiles(c.fixture, c.fastEchoFolder);
    const std::string prefix = c.fastEchoFolder.empty() ? "" : c.fastEchoFolder + "/";
    std::string statName = prefix + "fastecho.dat";
    std::string settingsName = "tavrin.ini";
    if (c.upperCaseNames) {
      scratch.Rename(prefix + "fastecho.cfg", prefix + "FASTECHO.CFG");
      scratch.Rename(statName, prefix + "FASTECHO.DAT");
      statName = prefix + "FASTECHO.DAT";
      settingsName = "TAVRIN.INI";
    }
    if (c.settings) scratch.WriteSettings(*c.settings, settingsName);

    FileTree expected = scratch.Snapshot();
    for (const Report& r : c.reports) expected[r.path] = ReadGoldenFile(r.goldenCase, r.goldenFile);
    if (c.reset) {
      expected["fastecho.$$$"] = expected[statName];
      expected[statName] = ResetStatBytes(c.fixture);
    }

    const ProgramResult result = scratch.Run();
    const ::testing::AssertionResult ran = RanToItsEnd(result);
    EXPECT_TRUE(ran);
    if (!ran) continue;  // nothing else is worth comparing
    EXPECT_TRUE(
        SameConsole(ExpectedTitleScreen() + (c.settings ? SettingsReadLine() : NoSettingsLine()) +
                        ExpectedValidationLines() + StageLines(c.made) + StatusLine("Finished."),
                    result.standardOutput));
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, result.exitCode);
    ExpectSameTree(expected, scratch.Snapshot());
  }
}

struct UtcDate {
  int day, month, year;
  bool operator==(const UtcDate&) const = default;
};

UtcDate TodayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
}

// The zero-traffic report's own calendar, which the expected ages must
// follow rather than the real one: every fourth year from 1980 has a leap
// day, counted only from the following 1 January on, and February always
// has 28 days.
int DayNumber(int day, int month, int year) {
  static const int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = year - 1980;
  int days = 365 * y + y / 4 + (y % 4 != 0 ? 1 : 0);
  for (int m = 1; m < month; ++m) days += kMonthLengths[m - 1];
  return days + day;
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateText(int day, int month, int year) {
  return TwoDigits(day) + "." + TwoDigits(month) + "." + std::to_string(year);
}

// A number cell of width 5, as the Days column writes it.
std::string DaysCell(int days) {
  const std::string digits = std::to_string(days);
  return std::string(digits.size() < 5 ? 5 - digits.size() : 0, ' ') + digits;
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at) << "not in the golden file: " << from;
  ASSERT_EQ(std::string::npos, text.find(from, at + 1)) << "twice in the golden file: " << from;
  text.replace(at, from.size(), to);
}

// The worked example with its dates moved relative to today, so that the
// same areas are selected and the golden layout stands: OLD.ECHO.ONE was
// last updated a year ago today, QUIET.PT on 1 March 1979 (read as 1980),
// FRESH today (too young by one day), BUSY has traffic and NETMAIL an
// exclusion bit.
FastEchoFixture ZeroTrafficRelativeTo(const UtcDate& today) {
  FastEchoFixture f = ZeroTrafficExample();
  for (AreaStatRecord& a : f.areaStats) {
    UtcDate date{1, 1, 1999};
    if (a.areaNumber == 100) date = {today.day, today.month, today.year - 1};
    if (a.areaNumber == 102) date = {1, 3, 1979};
    if (a.areaNumber == 103) date = today;
    a.day = static_cast<std::uint8_t>(date.day);
    a.month = static_cast<std::uint8_t>(date.month);
    a.year = static_cast<std::uint16_t>(date.year);
  }
  return f;
}

TEST(WholeRun, ZeroTrafficReportCountsDaysUpToTodayUtc) {
  // A run that straddles midnight UTC cannot be checked; the second try
  // then lies well inside one day.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const UtcDate today = TodayUtc();
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(ZeroTrafficRelativeTo(today));
    scratch.WriteSettings({"[main]", "MakeReport=Z"});
    FileTree expected = scratch.Snapshot();
    const ProgramResult result = scratch.Run();
    if (!(TodayUtc() == today)) continue;

    const int todayNumber = DayNumber(today.day, today.month, today.year);
    std::string report = ReadGoldenFile("zero_traffic_example", "empty.fst");
    const std::string bar = "\xB3";
    ReplaceOnce(report, "15.01.2000 " + bar + "  146",
                DateText(today.day, today.month, today.year - 1) + " " + bar +
                    DaysCell(todayNumber - DayNumber(today.day, today.month, today.year - 1)));
    ReplaceOnce(report, "01.03.1999 " + bar + "  466",
                "01.03.1980 " + bar + DaysCell(todayNumber - DayNumber(1, 3, 1980)));
    expected["empty.fst"] = report;

    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                                StageLines("Z") + StatusLine("Finished."),
                            result.standardOutput));
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, result.exitCode);
    ExpectSameTree(expected, scratch.Snapshot());
    return;
  }
  FAIL() << "the UTC date changed during both runs";
}

}  // namespace
}  // namespace tavrin::testing
