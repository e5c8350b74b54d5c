// Runs of the built program as a scheduler starts it, nobody watching: a
// reset that needs its backup where no backup can be made, and the log
// line where its file cannot be written or must not be.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

FastEchoFixture Traffic() {
  FastEchoFixture f = ImportExportExample();
  f.nodeStats = LinkReportExample().nodeStats;
  return f;
}

// A folder where the backup should be, which neither way can replace or
// write into, even for root: with the key the counters stay, the run ends
// as a message does with its exit code; without it the reset goes on.
TEST(UnattendedRuns, AFolderNamedLikeTheBackupKeepsTheCountersWhenTheResetNeedsIt) {
  const FastEchoFixture f = Traffic();
  for (const bool needs : {true, false}) {
    SCOPED_TRACE(needs ? "needs its backup" : "without the key");
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    scratch.MakeFolder("fastecho.$$$");
    scratch.WriteFile("fastecho.$$$/inside", "kept");
    scratch.WriteSettings({"[main]", "MakeReport=N", "ResetData=YES",
                           needs ? "ResetNeedsBackup=YES" : "", "MessageExitCode=64"});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ("", result.standardError);
    const std::string last = needs ? "Backup failed, counters not reset." : "Finished.";
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                                StageLines("N") + StatusLine(last),
                            result.standardOutput));
    EXPECT_EQ(needs ? 64 : 0, result.exitCode);
    const FileTree files = scratch.Snapshot();
    EXPECT_EQ(needs ? f.StatBytes() : ResetStatBytes(f), files.at("fastecho.dat"));
    EXPECT_EQ("kept", files.at("fastecho.$$$/inside"));
    for (const auto& [name, bytes] : files) {
      EXPECT_NE(0u, name.rfind("TV", 0)) << name << " left behind";
    }
  }
}

// A device takes the log line and the rows as a file does: it has no end
// to seek to, nothing to cut back and nothing to flush.
TEST(UnattendedRuns, TheLogAndTheCountsMayGoToADevice) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(Traffic());
  scratch.WriteSettings(
      {"[main]", "MakeReport=N", "ResetData=YES", "LogFile=/dev/null", "CsvFile=/dev/null"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ("", result.standardError);
  EXPECT_EQ(0, result.exitCode);
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Finished."),
                          result.standardOutput));
  EXPECT_EQ(ResetStatBytes(Traffic()), scratch.Snapshot().at("fastecho.dat"));
}

// The line as Linux tools read it: LF alone at its end, the time in UTC in
// its two spellings, appended to what the file held.
TEST(UnattendedRuns, TheLogLineEndsWithALineFeedAndTellsTheTimeInUtc) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(Traffic());
  scratch.WriteSettings({"[main]", "MakeReport=N", "LogFile=logs/tavrin.log"});
  scratch.MakeFolder("logs");
  scratch.WriteFile("logs/tavrin.log", "earlier\n");
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  const std::string log = scratch.Snapshot().at("logs/tavrin.log");
  const std::regex line(
      "earlier\n"
      "time=(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z stamp=(\\d{8})-(\\d{6}) "
      "version=[0-9.]+ outcome=finished reports=N backup=none reset=none links=\\d+ "
      "areas=\\d+\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(log, match, line)) << log;
  EXPECT_EQ(match[1].str() + match[2].str() + match[3].str(), match[7].str());
  EXPECT_EQ(match[4].str() + match[5].str() + match[6].str(), match[8].str());
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  EXPECT_EQ(std::to_string(utc.tm_year + 1900), match[1].str());
}

// A log that cannot be opened, and one that is a link to fastecho.dat,
// end the run with the log's own error before the closing line; the reset
// is done and fastecho.dat holds nothing but its records.
TEST(UnattendedRuns, ALogInAMissingFolderOrLinkedToTheDataFileEndsTheRunBeforeItsLastLine) {
  const FastEchoFixture f = Traffic();
  struct Case {
    const char* name;
    const char* logFile;
    std::string error;
  };
  const Case cases[] = {
      {"a missing folder", "missing/tavrin.log", "Runtime error 3 at 00050010 TID=1.\r\n"},
      {"a symbolic link to fastecho.dat", "tavrin.log", "Runtime error 5 at 00050010 TID=1.\r\n"},
      {"a hard link to fastecho.dat", "hard.log", "Runtime error 5 at 00050010 TID=1.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    fs::create_symlink("fastecho.dat", scratch.InWork("tavrin.log"));
    fs::create_hard_link(scratch.InWork("fastecho.dat"), scratch.InWork("hard.log"));
    scratch.WriteSettings(
        {"[main]", "MakeReport=N", "ResetData=YES", std::string("LogFile=") + c.logFile});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(c.error, result.standardError);
    EXPECT_EQ(std::stoi(c.error.substr(14)), result.exitCode);
    EXPECT_TRUE(SameConsole(
        ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() + StageLines("N"),
        result.standardOutput));
    const FileTree files = scratch.Snapshot();
    EXPECT_EQ(ResetStatBytes(f), files.at("fastecho.dat"));
    EXPECT_EQ(f.StatBytes(), files.at("fastecho.$$$"));
    EXPECT_EQ(0u, files.count("missing/"));
  }
}

}  // namespace
}  // namespace tavrin::testing
