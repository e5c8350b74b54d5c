// Whole runs with CsvFile: the rows each run appends, and what a counts
// file that cannot be written does to the run and to the counters.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "platform/error.h"
#include "tests/support/counts_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

class CountsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryPlatform::Reset();
    MemoryPlatform::SetTime(CountsFixtureTime());
    InstallFastEchoFiles(CountsFixture());
  }
};

std::string RunTimeErrorLine(int number, const char* site) {
  return "Runtime error " + std::to_string(number) + " at " + site + " TID=1.\r\n";
}

// The rows of the counts as they were, then of the counts this run left:
// the header once, in a file that was new; a reset says so in its rows,
// and the next run's rows show what it cleared.
TEST_F(CountsFileTest, EachRunAppendsItsRowsUnderOneHeader) {
  InstallSettings({"[main]", "CsvFile=counts.csv"});
  const RunResult first = RunToEnd();
  ASSERT_EQ(0, first.exitCode) << first.standardError;
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no"), MemoryPlatform::FileBytes("counts.csv"));

  InstallSettings({"[main]", "CsvFile=counts.csv", "ResetData=YES"});
  ASSERT_EQ(0, RunToEnd().exitCode);
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no") + CountsFixtureRows("yes"),
            MemoryPlatform::FileBytes("counts.csv"));

  MemoryPlatform::SetTime(platform::CalendarTime{{2027, 1, 3}, 1, 2, 3});
  InstallSettings({"[main]", "CSVFILE=counts.csv"});
  ASSERT_EQ(0, RunToEnd().exitCode);
  const std::string t = "2027-01-03T01:02:03Z,";
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no") + CountsFixtureRows("yes") + t +
                "link,2:250/1,0,0,0,0,,,,no\r\n" + t + "link,1:40000/3.7,0,0,0,0,,,,no\r\n" + t +
                "area,R\xC3\xBC"
                "CKEN,0,0,,,2026-12-31,no,no,no\r\n" +
                t + "area,\"SAY \"\"HI\"\"\",0,0,,,1980-04-03,no,yes,no\r\n" + t +
                "area,PT.AREA,0,0,,,1980-02-31,yes,no,no\r\n" + t +
                "area,DUP,0,0,,,2026-12-31,no,no,no\r\n" + t +
                "area,\"A,B\",0,0,,,2001-02-03,no,no,no\r\n",
            MemoryPlatform::FileBytes("counts.csv"));
}

// The console and the reports are those of a run without the key.
TEST_F(CountsFileTest, TheRunIsOtherwiseUnchanged) {
  InstallSettings({"[main]", "ResetData=YES"});
  const RunResult without = RunToEnd();
  std::vector<std::string> files = MemoryPlatform::FileNames();
  std::map<std::string, std::string> reports;
  for (const std::string& name : files) reports[name] = MemoryPlatform::FileBytes(name);

  SetUp();
  InstallSettings({"[main]", "ResetData=YES", "CsvFile=counts.csv"});
  const RunResult with = RunToEnd();
  EXPECT_EQ(without.console, with.console);
  EXPECT_EQ(without.exitCode, with.exitCode);
  EXPECT_EQ("", with.standardError);
  for (const auto& [name, bytes] : reports) {
    if (name == "tavrin.ini") continue;
    EXPECT_EQ(bytes, MemoryPlatform::FileBytes(name)) << name;
  }
  EXPECT_FALSE(std::count(files.begin(), files.end(), "counts.csv"));
}

TEST_F(CountsFileTest, TheHeaderComesOnlyIntoAnEmptyFile) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"empty", "", CountsHeaderRow() + CountsFixtureRows("no")},
      {"rows of earlier runs", "earlier rows\r\n", "earlier rows\r\n" + CountsFixtureRows("no")},
      {"one byte", "x", "x" + CountsFixtureRows("no")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MemoryPlatform::AddDirectory("logs");
    MemoryPlatform::SetFile("logs/counts.csv", c.before);
    InstallSettings({"[main]", "CsvFile=logs\\counts.csv"});
    ASSERT_EQ(0, RunToEnd().exitCode);
    EXPECT_EQ(c.after, MemoryPlatform::FileBytes("logs/counts.csv"));
  }
}

// The rows come after the backup, so that they say whether the counters
// go, and are on the disk before the reset clears the first counter.
TEST_F(CountsFileTest, RowsAreFlushedBeforeTheResetWrites) {
  InstallSettings({"[main]", "CsvFile=counts.csv", "ResetData=YES"});
  ASSERT_EQ(0, RunToEnd().exitCode);
  const auto backup = MemoryPlatform::OperationNumberOf(First(Operation::kRename));
  const auto write = MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of("counts.csv"));
  const auto flush = MemoryPlatform::OperationNumberOf(First(Operation::kFlush).Of("counts.csv"));
  const auto reset = MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of("fastecho.dat"));
  ASSERT_TRUE(backup && write && flush && reset);
  EXPECT_LT(*backup, *write);
  EXPECT_LT(*write, *flush);
  EXPECT_LT(*flush, *reset);
  // All the rows in one write.
  EXPECT_FALSE(MemoryPlatform::OperationNumberOf(Second(Operation::kWrite).Of("counts.csv")));
}

// A run that keeps its counters for want of a backup says so in its rows.
TEST_F(CountsFileTest, RowsOfARunThatKeepsItsCountersSayNoReset) {
  MemoryPlatform::SetReadOnlyDirectory("");
  MemoryPlatform::AddDirectory("logs");
  InstallSettings({"[main]", "ReportDir=logs", "CsvFile=logs\\counts.csv", "ResetData=YES",
                   "ResetNeedsBackup=YES"});
  const RunResult run = RunToEnd();
  EXPECT_NE(std::string::npos, run.console.find("Backup failed, counters not reset."));
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no"),
            MemoryPlatform::FileBytes("logs/counts.csv"));
  EXPECT_EQ(CountsFixture().StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
}

// A counts file that cannot be written whole is as it was before the run,
// the run ends with the run-time error of its step, and with ResetData on
// fastecho.dat keeps every counter.
TEST_F(CountsFileTest, AFailedCountsFileKeepsTheCounters) {
  struct Case {
    const char* name;
    Event event;
    bool torn;  // else it fails with error
    platform::ErrorNumber error;
    int exitCode;
    const char* site;
  };
  const Case cases[] = {
      {"torn write", First(Operation::kWrite).Of("counts.csv"), true, 0, 101, "00040100"},
      {"full disk", First(Operation::kWrite).Of("counts.csv"), false, platform::kDiskFull, 112,
       "00040100"},
      {"failed flush", First(Operation::kFlush).Of("counts.csv"), false, 31, 31, "00040110"},
      {"failed open", First(Operation::kOpenAppend).Of("counts.csv"), false,
       platform::kAccessDenied, 5, "000400E0"},
  };
  const std::string statBytes = CountsFixture().StatBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MemoryPlatform::SetFile("counts.csv", "earlier rows\r\n");
    InstallSettings({"[main]", "CsvFile=counts.csv", "ResetData=YES"});
    if (c.torn) {
      MemoryPlatform::Tear(c.event, 40);
    } else {
      MemoryPlatform::Fail(c.event, c.error);
    }
    const RunResult result = RunToEnd();
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(RunTimeErrorLine(c.exitCode, c.site), result.standardError);
    EXPECT_EQ(std::string::npos, result.console.find("Finished."));
    EXPECT_EQ("earlier rows\r\n", MemoryPlatform::FileBytes("counts.csv"));
    EXPECT_EQ(statBytes, MemoryPlatform::FileBytes("fastecho.dat"));
  }
}

TEST_F(CountsFileTest, ACountsFileThatCannotBeOpenedEndsTheRunUntouched) {
  struct Case {
    const char* name;
    const char* csvFile;
    int exitCode;
  };
  const Case cases[] = {
      {"missing folder", "missing\\counts.csv", 3},
      {"a folder", "logs", 5},
      {"a link to fastecho.dat", "counts.csv", 5},
  };
  const std::string statBytes = CountsFixture().StatBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MemoryPlatform::AddDirectory("logs");
    MemoryPlatform::LinkFile("fastecho.dat", "counts.csv");
    InstallSettings({"[main]", std::string("CsvFile=") + c.csvFile, "ResetData=YES"});
    const RunResult result = RunToEnd();
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(RunTimeErrorLine(c.exitCode, "000400E0"), result.standardError);
    EXPECT_EQ(statBytes, MemoryPlatform::FileBytes("fastecho.dat"));
  }
}

}  // namespace
}  // namespace tavrin
