// The counts file of the built program on the real file system: its bytes
// as the system stores them, and a file that cannot be made.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/counts_fixture.h"

namespace tavrin::testing {
namespace {

// Each row's time, which is the clock's, put back to the fixture's.
std::string WithFixtureTime(const std::string& csv) {
  static const std::regex time(R"((^|\r\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,)");
  return std::regex_replace(csv, time, "$012027-01-02T13:05:09Z,");
}

// Written byte for byte on every system: UTF-8, CR LF and no more.
TEST(CountsFile, TwoRunsAppendTheirRowsUnderOneHeader) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(CountsFixture());
  scratch.MakeFolder("logs");
  scratch.WriteSettings({"[main]", "MakeReport=X", "CsvFile=logs\\counts.csv"});
  ASSERT_TRUE(RanToItsEnd(scratch.Run()));
  scratch.WriteSettings({"[main]", "MakeReport=X", "CsvFile=logs\\counts.csv", "ResetData=YES"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("", result.standardError);
  const std::string csv = scratch.Snapshot().at("logs/counts.csv");
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no") + CountsFixtureRows("yes"),
            WithFixtureTime(csv));
}

// Saved as UTF-8 with its mark, the name is the system's own name of those
// letters on both builds: a letter of the Windows build's ANSI code page.
TEST(CountsFile, AUtf8SettingsFileNamesItBeyondAscii) {
  const std::string counter = "Z\xC3\xA4hler.csv";
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(CountsFixture());
  scratch.WriteFile("tavrin.ini",
                    "\xEF\xBB\xBF[main]\r\nMakeReport=X\r\nCsvFile=" + counter + "\r\n");
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  const FileTree after = scratch.Snapshot();
  ASSERT_EQ(1u, after.count(counter));
  EXPECT_EQ(CountsHeaderRow() + CountsFixtureRows("no"), WithFixtureTime(after.at(counter)));
}

// Before the reset: the run ends with the open's run-time error and every
// counter is kept.
TEST(CountsFile, InAMissingFolderEndsTheRunWithTheCountersKept) {
  ScratchFolder scratch;
  const FastEchoFixture fixture = CountsFixture();
  scratch.WriteFastEchoFiles(fixture);
  scratch.WriteSettings({"[main]", "MakeReport=X", "CsvFile=missing\\counts.csv", "ResetData=YES"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_TRUE(SameConsole(
      ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() + StageLines(""),
      result.standardOutput));
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ("Runtime error 3 at 000400E0 TID=1.\r\n", result.standardError);
  EXPECT_EQ(3, result.exitCode);
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(fixture.StatBytes(), after.at("fastecho.dat"));
  EXPECT_EQ(0u, after.count("missing/"));
}

}  // namespace
}  // namespace tavrin::testing
