// Runs as a scheduler starts them, on both builds: the exit code of a
// message, a reset that needs its backup, and the log line with the line
// end of the system's text files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

bool UnderWine() { return !TheProgram().runner.empty(); }

std::string LineEnd() { return UnderWine() ? "\r\n" : "\n"; }

// The log line after its time, stamp and version, which vary and are only
// found at their places; the rest of it is given.
::testing::AssertionResult LogLineEndsWith(const std::string& log, const std::string& rest) {
  const std::string head = "time=";
  const std::size_t version = log.find(" version=");
  const std::size_t outcome = log.find(" outcome=");
  if (log.rfind(head, 0) != 0 || version != 47 || outcome == std::string::npos) {
    return ::testing::AssertionFailure() << "not a log line: " << log;
  }
  if (log.substr(outcome + 1) != rest + LineEnd()) {
    return ::testing::AssertionFailure() << log << " does not end with " << rest;
  }
  return ::testing::AssertionSuccess();
}

// A message ends with the chosen exit code, and the log tells which.
TEST(UnattendedRuns, AMessageEndsWithItsExitCodeAndItsLogLine) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(LinkReportExample());
  fs::remove(scratch.InWork("fastecho.dat"));
  scratch.WriteSettings({"[main]", "MessageExitCode=64", "LogFile=tavrin.log"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(64, result.exitCode) << result.standardError;
  EXPECT_EQ("", result.standardError);
  EXPECT_TRUE(SameConsole(
      ExpectedTitleScreen() + SettingsReadLine() + StatusLine("Checking free space...  OK. ") +
          " \xFE Reading FastEcho configuration file...Data file not found.\r\n",
      result.standardOutput));
  EXPECT_TRUE(LogLineEndsWith(scratch.Snapshot().at("tavrin.log"),
                              "outcome=message message=3 text=\"Data file not found.\" reports=- "
                              "backup=none reset=none"));
}

// A folder where the backup should be: neither way can replace it or write
// into it, so with the key the counters stay and the run ends as a message.
TEST(UnattendedRuns, AResetThatNeedsItsBackupKeepsTheCountersWithoutOne) {
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  scratch.MakeFolder("fastecho.$$$");
  scratch.WriteSettings({"[main]", "MakeReport=N", "ResetData=YES", "ResetNeedsBackup=YES",
                         "MessageExitCode=64", "LogFile=tavrin.log"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(64, result.exitCode) << result.standardError;
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Backup failed, counters not reset."),
                          result.standardOutput));
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(f.StatBytes(), after.at("fastecho.dat"));
  EXPECT_TRUE(LogLineEndsWith(after.at("tavrin.log"),
                              "outcome=not-reset reports=N backup=failed reset=refused links=" +
                                  std::to_string(f.nodeStats.size()) +
                                  " areas=" + std::to_string(f.areaStats.size())));
}

// The backup made, the counters cleared: the line is appended to the file
// named in UTF-8 with the settings' mark, beside what it held.
TEST(UnattendedRuns, AFinishedResetAppendsItsLineToTheNamedLog) {
  const std::string gruesse =
      "Gr\xC3\xBC\xC3\x9F"
      "e.log";
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  scratch.WriteFile(gruesse, "earlier" + LineEnd());
  scratch.WriteFile(
      "tavrin.ini",
      "\xEF\xBB\xBF[main]\r\nMakeReport=N\r\nResetData=YES\r\nLogFile=" + gruesse + "\r\n");
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(ResetStatBytes(f), after.at("fastecho.dat"));
  const std::string log = after.at(gruesse);
  const std::string earlier = "earlier" + LineEnd();
  ASSERT_EQ(0u, log.rfind(earlier, 0)) << log;
  EXPECT_TRUE(LogLineEndsWith(log.substr(earlier.size()),
                              "outcome=finished reports=N backup=renamed reset=done links=" +
                                  std::to_string(f.nodeStats.size()) +
                                  " areas=" + std::to_string(f.areaStats.size())));
}

// A log that is fastecho.dat by another name, or in a folder that is not
// there: the run ends with the log's own error before its closing line.
TEST(UnattendedRuns, ALogThatCannotBeWrittenEndsTheRunWithItsOwnError) {
  const FastEchoFixture f = LinkReportExample();
  struct Case {
    const char* name;
    const char* logFile;
    const char* error;
    int exitCode;
  };
  const Case cases[] = {
      {"a missing folder", "missing\\tavrin.log", "Runtime error 3 at 00050010 TID=1.\r\n", 3},
      {"a hard link to fastecho.dat", "hard.log", "Runtime error 5 at 00050010 TID=1.\r\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    fs::create_hard_link(scratch.InWork("fastecho.dat"), scratch.InWork("hard.log"));
    scratch.WriteSettings(
        {"[main]", "MakeReport=N", "ResetData=YES", std::string("LogFile=") + c.logFile});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(c.error, result.standardError);
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_TRUE(SameConsole(
        ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() + StageLines("N"),
        result.standardOutput));
    EXPECT_EQ(ResetStatBytes(f), scratch.Snapshot().at("fastecho.dat"));
  }
}

}  // namespace
}  // namespace tavrin::testing
