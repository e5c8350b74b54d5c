// Whole runs with the keys for runs nobody watches: the exit code of a
// message, a reset that needs its backup, and the log line of each run.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

const std::string kOlderBackup = "an older copy";

// The reset's n-th look at the name fastecho.dat: right before its backup,
// after it, then before each chunk. After the last report of these runs,
// the dead areas report.
Event NameCheckOfTheReset(int n) {
  return Nth(n, Operation::kSameName)
      .Of("fastecho.dat")
      .After(First(Operation::kClose).Of("rep/dead.fst"));
}

// The reports go to a folder of their own, so that the working directory
// may refuse new files to the backup alone.
void Install(const FastEchoFixture& f, std::vector<std::string> lines) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f);
  MemoryPlatform::AddDirectory("rep");
  std::string text = "[main]\r\nReportDir=rep\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  MemoryPlatform::SetFile("tavrin.ini", text);
}

// Every message that ends a run, the reset's own among them, with and
// without an exit code of its own; the console stays as it is.
TEST(UnattendedRuns, EveryMessageEndsWithTheChosenExitCode) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* message;
  };
  const auto stat = [] { return MemoryPlatform::FileBytes("fastecho.dat"); };
  const auto config = [] { return MemoryPlatform::FileBytes("fastecho.cfg"); };
  const Case cases[] = {
      {"1: free space", [] { MemoryPlatform::SetFreeSpace(1000); }, "Not enough drive space."},
      {"2: config missing", [] { MemoryPlatform::RemoveFile("fastecho.cfg"); },
       "FastEcho config file not found."},
      {"3: data missing", [] { MemoryPlatform::RemoveFile("fastecho.dat"); },
       "Data file not found."},
      {"4: config too short",
       [] { MemoryPlatform::SetFile("fastecho.cfg", std::string(4643, '\0')); },
       "Wrong or corrupted config file."},
      {"5: config a byte long", [&] { MemoryPlatform::SetFile("fastecho.cfg", config() + "x"); },
       "Wrong config file contents."},
      {"6: revision 5",
       [&] {
         std::string bytes = config();
         SetByte(bytes, 0, 5);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       "Config revision does not match."},
      {"7: data too short", [] { MemoryPlatform::SetFile("fastecho.dat", std::string(63, '\0')); },
       "Wrong or corrupted data file."},
      {"8: data a byte long", [&] { MemoryPlatform::SetFile("fastecho.dat", stat() + "x"); },
       "Number of nodes/areas does not match original."},
      {"10: 4097 areas",
       [] {
         FastEchoFixture f;
         f.areaStats.resize(4097);
         MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
       },
       "Integer is out of range."},
      {"8 of the reset: fastecho.dat gone before the backup",
       [] {
         MemoryPlatform::Before(NameCheckOfTheReset(1),
                                [] { MemoryPlatform::RemoveFile("fastecho.dat"); });
       },
       "Number of nodes/areas does not match original."},
      {"8 of the reset: a new fastecho.dat before the first chunk",
       [] {
         MemoryPlatform::Before(NameCheckOfTheReset(3), [] {
           MemoryPlatform::ReplaceWithNewFile("fastecho.dat", SmallFixture().StatBytes());
         });
       },
       "Number of nodes/areas does not match original."},
  };
  for (const Case& c : cases) {
    for (const char* code : {"", "MessageExitCode=77"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + (*code ? code : "no exit code"));
      Install(SmallFixture(), {"MakeReport=D", "ResetData=YES", code});
      c.damage();
      const RunResult result = RunToEnd();
      EXPECT_EQ(*code ? 77 : 0, result.exitCode);
      EXPECT_EQ("", result.standardError);
      const std::string tail = std::string(c.message) + "\r\n";
      ASSERT_GE(result.console.size(), tail.size());
      EXPECT_EQ(tail, result.console.substr(result.console.size() - tail.size()));
      EXPECT_EQ(std::string::npos, result.console.find("Finished."));
      EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
    }
  }
}

// A finished run, a run-time error and a request for help keep their codes.
TEST(UnattendedRuns, OnlyMessagesTakeTheChosenExitCode) {
  Install(SmallFixture(), {"MessageExitCode=77", "ResetData=YES", "ResetNeedsBackup=YES"});
  RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));

  Install(SmallFixture(), {"MessageExitCode=77", "ResetData=YES"});
  MemoryPlatform::Fail(First(Operation::kWrite).Of("fastecho.dat"), 5);
  result = RunToEnd();
  EXPECT_EQ(5, result.exitCode);
  EXPECT_EQ("Runtime error 5 at 00020240 TID=1.\r\n", result.standardError);

  Install(SmallFixture(), {"MessageExitCode=77"});
  MemoryPlatform::FailEvery(Operation::kObtainMemory, 8);
  result = RunToEnd();
  EXPECT_EQ(203, result.exitCode);

  Install(SmallFixture(), {"MessageExitCode=77"});
  EXPECT_EQ(0, RunToEnd({"--version"}).exitCode);
}

// How the backup is kept from being made in each case below.
struct BackupCase {
  const char* name;
  std::function<void()> prevent;           // none: the backup is renamed into place
  std::optional<std::string> backupAfter;  // fastecho.$$$ after the run; nullopt: the copy
  bool made;
};

std::vector<BackupCase> BackupCases() {
  return {
      {"renamed into place", [] {}, std::nullopt, true},
      {"written in place", [] { MemoryPlatform::FailEvery(Operation::kRename, 5); }, std::nullopt,
       true},
      {"working directory read-only, no earlier backup",
       [] {
         MemoryPlatform::RemoveFile("fastecho.$$$");
         MemoryPlatform::SetReadOnlyDirectory("");
       },
       "", false},
      {"the read of fastecho.dat short",
       [] {
         MemoryPlatform::Fail(
             First(Operation::kRead).Of("fastecho.dat").After(NameCheckOfTheReset(1)), 0);
       },
       kOlderBackup, false},
      {"neither way: no new file, the earlier backup read-only",
       [] {
         MemoryPlatform::FailEvery(Operation::kCreateNew, 5);
         MemoryPlatform::SetFile("fastecho.$$$", kOlderBackup, /*readOnly=*/true);
       },
       kOlderBackup, false},
      {"in place, its flush failing",
       [] {
         MemoryPlatform::FailEvery(Operation::kRename, 5);
         MemoryPlatform::FailEvery(Operation::kFlush, 5);
       },
       "", false},
  };
}

// With ResetNeedsBackup the counters are cleared only after a backup made
// by either way; without one, fastecho.dat is not written at all and the
// run ends as a message does, in the closing line's place and colour.
// Without the key a failed backup stays silent and the reset goes on.
TEST(UnattendedRuns, AResetThatNeedsItsBackupKeepsTheCountersWithoutOne) {
  const FastEchoFixture f = SmallFixture();
  for (const BackupCase& c : BackupCases()) {
    for (const bool needs : {false, true}) {
      for (const char* code : {"", "MessageExitCode=9"}) {
        SCOPED_TRACE(std::string(c.name) + (needs ? ", needs its backup" : "") + ", " + code);
        Install(f, {"MakeReport=D", "ResetData=YES", needs ? "ResetNeedsBackup=YES" : "", code});
        MemoryPlatform::SetFile("fastecho.$$$", kOlderBackup);
        c.prevent();
        const RunResult result = RunToEnd();
        const bool kept = needs && !c.made;
        const std::string last = kept ? "Backup failed, counters not reset." : "Finished.";
        EXPECT_EQ(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                      StatusLine("Zero traffic report skipped.") +
                      StatusLine("Import report skipped.") + StatusLine("Export report skipped.") +
                      StatusLine("Link systems report skipped.") +
                      StatusLine("Making dead areas report.") + StatusLine(last),
                  result.console);
        EXPECT_EQ(kept && *code ? 9 : 0, result.exitCode);
        EXPECT_EQ("", result.standardError);
        EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
        EXPECT_TRUE(SameBytes(c.backupAfter.value_or(f.StatBytes()),
                              MemoryPlatform::FileBytes("fastecho.$$$")));
        if (kept) {
          EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
          EXPECT_FALSE(
              MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of("fastecho.dat")));
          // Light grey set right before the line, as before the closing line.
          const std::vector<ConsoleColourChange>& changes = MemoryPlatform::ConsoleColourChanges();
          ASSERT_FALSE(changes.empty());
          EXPECT_EQ(Operation::kSetForeground, changes.back().operation);
          EXPECT_EQ(7, changes.back().colour);
          EXPECT_EQ(result.console.size() - StatusLine(last).size(), changes.back().consoleOffset);
        } else {
          EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
        }
      }
    }
  }
}

// The key alone changes nothing where no reset is asked for.
TEST(UnattendedRuns, ResetNeedsBackupWithoutResetDataMakesNoBackup) {
  const FastEchoFixture f = SmallFixture();
  Install(f, {"MakeReport=D", "ResetNeedsBackup=YES", "MessageExitCode=9"});
  MemoryPlatform::SetReadOnlyDirectory("");
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
}

// The log line of each way a run ends, field by field, at the run's one
// instant; the version is the build's.
const std::string kLogHead =
    "time=2027-01-02T03:04:05Z stamp=20270102-030405 version=" TAVRIN_VERSION " ";

void InstallForLog(std::vector<std::string> lines) {
  Install(SmallFixture(), std::move(lines));
  MemoryPlatform::SetTime({{2027, 1, 2}, 3, 4, 5});
  MemoryPlatform::SetFile("fastecho.$$$", kOlderBackup);
}

TEST(UnattendedRuns, EachWayARunEndsHasItsLogLine) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::function<void()> change;
    std::string logLine;
    int exitCode;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"finished, every report, no reset",
       {"MakeReport=IENZD"},
       nothing,
       "outcome=finished reports=ZIEND backup=none reset=none links=1 areas=2",
       0},
      {"finished, no report",
       {"MakeReport=X"},
       nothing,
       "outcome=finished reports=- backup=none reset=none links=1 areas=2",
       0},
      {"finished, reset after a backup renamed into place",
       {"MakeReport=DN", "ResetData=YES"},
       nothing,
       "outcome=finished reports=ND backup=renamed reset=done links=1 areas=2",
       0},
      {"finished, reset after a backup in place",
       {"MakeReport=D", "ResetData=YES", "ResetNeedsBackup=YES"},
       [] { MemoryPlatform::FailEvery(Operation::kRename, 5); },
       "outcome=finished reports=D backup=in-place reset=done links=1 areas=2",
       0},
      {"finished, reset without a backup",
       {"MakeReport=D", "ResetData=YES"},
       [] {
         MemoryPlatform::FailEvery(Operation::kCreateNew, 5);
         MemoryPlatform::FailEvery(Operation::kOpenInPlace, 5);
       },
       "outcome=finished reports=D backup=failed reset=done links=1 areas=2",
       0},
      {"counters kept without a backup",
       {"MakeReport=D", "ResetData=YES", "ResetNeedsBackup=YES", "MessageExitCode=9"},
       [] {
         MemoryPlatform::FailEvery(Operation::kCreateNew, 5);
         MemoryPlatform::FailEvery(Operation::kOpenInPlace, 5);
       },
       "outcome=not-reset reports=D backup=failed reset=refused links=1 areas=2",
       9},
      {"message 1, before the files are open",
       {"MessageExitCode=9"},
       [] { MemoryPlatform::SetFreeSpace(1000); },
       "outcome=message message=1 text=\"Not enough drive space.\" reports=- backup=none "
       "reset=none",
       9},
      {"message 3",
       {},
       [] { MemoryPlatform::RemoveFile("fastecho.dat"); },
       "outcome=message message=3 text=\"Data file not found.\" reports=- backup=none reset=none",
       0},
      {"message 10: counts not validated",
       {},
       [] {
         FastEchoFixture f;
         f.areaStats.resize(4097);
         MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
       },
       "outcome=message message=10 text=\"Integer is out of range.\" reports=- backup=none "
       "reset=none",
       0},
      {"message 8 of the reset, before its backup",
       {"MakeReport=D", "ResetData=YES"},
       [] {
         MemoryPlatform::Before(NameCheckOfTheReset(1),
                                [] { MemoryPlatform::RemoveFile("fastecho.dat"); });
       },
       "outcome=message message=8 text=\"Number of nodes/areas does not match original.\" "
       "reports=D backup=none reset=stopped links=1 areas=2",
       0},
      {"message 8 of the reset, after its backup",
       {"MakeReport=D", "ResetData=YES"},
       [] {
         MemoryPlatform::Before(NameCheckOfTheReset(2),
                                [] { MemoryPlatform::RemoveFile("fastecho.dat"); });
       },
       "outcome=message message=8 text=\"Number of nodes/areas does not match original.\" "
       "reports=D backup=renamed reset=stopped links=1 areas=2",
       0},
      {"run-time error in a report",
       {"MakeReport=IENZD", "MessageExitCode=9"},
       [] { MemoryPlatform::Fail(First(Operation::kWrite).Of("rep/nodes.fst"), 112); },
       "outcome=runtime-error error=112 site=00030020 reports=ZIE backup=none reset=none links=1 "
       "areas=2",
       112},
      {"run-time error in the reset",
       {"MakeReport=D", "ResetData=YES"},
       [] { MemoryPlatform::Fail(First(Operation::kWrite).Of("fastecho.dat"), 5); },
       "outcome=runtime-error error=5 site=00020240 reports=D backup=renamed reset=none links=1 "
       "areas=2",
       5},
      {"run-time error before validation",
       {},
       [] { MemoryPlatform::Fail(First(Operation::kRead).Of("fastecho.cfg"), 5); },
       "outcome=runtime-error error=5 site=00020030 reports=- backup=none reset=none",
       5},
  };
  for (const Case& c : cases) {
    for (const bool withLog : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withLog ? "" : ", no log"));
      std::vector<std::string> lines = c.lines;
      if (withLog) lines.push_back("LogFile=tavrin.log");
      InstallForLog(lines);
      c.change();
      const RunResult result = RunToEnd();
      EXPECT_EQ(c.exitCode, result.exitCode) << result.standardError;
      // A run-time error ends the process with whatever is open.
      if (result.standardError.empty()) {
        EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
      }
      if (withLog) {
        EXPECT_EQ(kLogHead + c.logLine + "\r\n", MemoryPlatform::FileBytes("tavrin.log"));
      } else {
        EXPECT_FALSE(MemoryPlatform::HasFile("tavrin.log"));
        EXPECT_FALSE(MemoryPlatform::OperationNumberOf(First(Operation::kOpenAppend)));
      }
    }
  }
}

// The line is appended to what the file holds, in one write, once the
// FastEcho files are closed and right before the closing line, with the line end of the system's
// text files and the time the run began.
TEST(UnattendedRuns, TheLogLineIsAppendedBeforeTheClosingLine) {
  for (const bool lineFeedAlone : {false, true}) {
    SCOPED_TRACE(lineFeedAlone ? "LF ends a line" : "CR LF ends a line");
    InstallForLog({"MakeReport=D", "LogFile=logs/run log.txt"});
    MemoryPlatform::AddDirectory("logs");
    MemoryPlatform::SetFile("logs/run log.txt", "an earlier line\n");
    MemoryPlatform::SetLoneLineFeedEndsLine(lineFeedAlone);
    // The run's instant is the one it took at its start.
    MemoryPlatform::Before(First(Operation::kOpenShared).Of("fastecho.cfg"), [] {
      MemoryPlatform::SetTime({{2027, 1, 2}, 3, 9, 59});
    });
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("an earlier line\n" + kLogHead +
                  "outcome=finished reports=D backup=none reset=none links=1 areas=2" +
                  (lineFeedAlone ? "\n" : "\r\n"),
              MemoryPlatform::FileBytes("logs/run log.txt"));
    const Event write = First(Operation::kWrite).Of("logs/run log.txt");
    EXPECT_FALSE(
        MemoryPlatform::OperationNumberOf(Second(Operation::kWrite).Of("logs/run log.txt")));
    // After the FastEcho files are closed; only the closing line follows.
    EXPECT_TRUE(MemoryPlatform::OperationNumberOf(
        First(Operation::kOpenAppend).After(First(Operation::kClose).Of("fastecho.dat"))));
    const std::vector<Operation> log = MemoryPlatform::OperationLog();
    const std::size_t at = *MemoryPlatform::OperationNumberOf(write);
    EXPECT_EQ(1, std::count(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(),
                            Operation::kWriteConsole));
  }
}

// A log line that cannot be written ends the run with its own error before
// the closing line; what the run did stays done, and the file keeps what it
// held. No second line follows the failed one.
TEST(UnattendedRuns, ALogLineThatCannotBeWrittenEndsTheRunBeforeTheClosingLine) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string standardError;
    int exitCode;
    std::optional<std::string> logAfter;  // nullopt: there is none
  };
  const Case cases[] = {
      {"its folder missing", [] {}, "Runtime error 3 at 00050010 TID=1.\r\n", 3, std::nullopt},
      {"its open refused",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::Fail(First(Operation::kOpenAppend), 5);
       },
       "Runtime error 5 at 00050010 TID=1.\r\n", 5, std::nullopt},
      {"its size unknown",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::SetFile("logs/tavrin.log", "kept\r\n");
         MemoryPlatform::Fail(First(Operation::kQuerySize).Of("logs/tavrin.log"), 31);
       },
       "Runtime error 31 at 00050020 TID=1.\r\n", 31, "kept\r\n"},
      {"the disk full",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::SetFile("logs/tavrin.log", "kept\r\n");
         MemoryPlatform::Fail(First(Operation::kWrite).Of("logs/tavrin.log"), 112);
       },
       "Runtime error 112 at 00050030 TID=1.\r\n", 112, "kept\r\n"},
      {"its write torn",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::SetFile("logs/tavrin.log", "kept\r\n");
         MemoryPlatform::Tear(First(Operation::kWrite).Of("logs/tavrin.log"), 10);
       },
       "Runtime error 101 at 00050030 TID=1.\r\n", 101, "kept\r\n"},
      {"its close failing",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::Fail(First(Operation::kClose).Of("logs/tavrin.log"), 31);
       },
       "Runtime error 31 at 00050040 TID=1.\r\n", 31,
       kLogHead + "outcome=finished reports=D backup=renamed reset=done links=1 areas=2\r\n"},
      {"a link to fastecho.dat",
       [] {
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::LinkFile("fastecho.dat", "logs/tavrin.log");
       },
       "Runtime error 5 at 00050010 TID=1.\r\n", 5, WithCountersReset(SmallFixture()).StatBytes()},
      {"a link to fastecho.dat on a drive without file numbers",
       [] {
         MemoryPlatform::SetNoFileNumbers(true);
         MemoryPlatform::AddDirectory("logs");
         MemoryPlatform::LinkFile("fastecho.dat", "logs/tavrin.log");
       },
       "Runtime error 5 at 00050010 TID=1.\r\n", 5, WithCountersReset(SmallFixture()).StatBytes()},
  };
  const FastEchoFixture f = SmallFixture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallForLog({"MakeReport=D", "ResetData=YES", "LogFile=logs/tavrin.log"});
    c.change();
    const RunResult result = RunToEnd();
    EXPECT_EQ(c.standardError, result.standardError);
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                  StatusLine("Zero traffic report skipped.") +
                  StatusLine("Import report skipped.") + StatusLine("Export report skipped.") +
                  StatusLine("Link systems report skipped.") +
                  StatusLine("Making dead areas report."),
              result.console);
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(c.logAfter.has_value(), MemoryPlatform::HasFile("logs/tavrin.log"));
    EXPECT_EQ(c.logAfter.value_or(""), MemoryPlatform::FileBytes("logs/tavrin.log"));
  }
}

// Before the FastEcho files are open (fastecho.cfg missing), their names
// alone tell that the log is one of them.
TEST(UnattendedRuns, ALogLinkedToAFastEchoFileIsRefusedBeforeTheFilesAreOpen) {
  for (const char* target : {"fastecho.dat", "fastecho.cfg"}) {
    SCOPED_TRACE(target);
    InstallForLog({"LogFile=tavrin.log", "MessageExitCode=9"});
    const std::string bytes = MemoryPlatform::FileBytes(target);
    MemoryPlatform::SetFreeSpace(1000);
    MemoryPlatform::LinkFile(target, "tavrin.log");
    const RunResult result = RunToEnd();
    EXPECT_EQ("Runtime error 5 at 00050010 TID=1.\r\n", result.standardError);
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ(bytes, MemoryPlatform::FileBytes(target));
  }
}

// On the run-time error's path the line is written as far as it goes; a
// failure there changes nothing of the first error.
TEST(UnattendedRuns, ALogLineThatFailsAfterARunTimeErrorLeavesThatError) {
  const std::string expectedError = "Runtime error 5 at 00020240 TID=1.\r\n";
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string logAfter;
  };
  const Case cases[] = {
      {"the open refused", [] { MemoryPlatform::Fail(First(Operation::kOpenAppend), 3); },
       "kept\n"},
      {"the write failing",
       [] { MemoryPlatform::Fail(First(Operation::kWrite).Of("tavrin.log"), 112); }, "kept\n"},
      {"the write torn", [] { MemoryPlatform::Tear(First(Operation::kWrite).Of("tavrin.log"), 7); },
       "kept\n"},
      {"the close failing",
       [] { MemoryPlatform::Fail(First(Operation::kClose).Of("tavrin.log"), 31); },
       "kept\n" + kLogHead +
           "outcome=runtime-error error=5 site=00020240 reports=D backup=renamed reset=none "
           "links=1 areas=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallForLog({"MakeReport=D", "ResetData=YES", "LogFile=tavrin.log"});
    MemoryPlatform::SetFile("tavrin.log", "kept\n");
    MemoryPlatform::Fail(First(Operation::kWrite).Of("fastecho.dat"), 5);
    c.change();
    const RunResult result = RunToEnd();
    EXPECT_EQ(expectedError, result.standardError);
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ(c.logAfter, MemoryPlatform::FileBytes("tavrin.log"));
  }
}

// Every platform call of a run with a log made to fail in turn, with an
// error and, for a read or write, short: the log gains one whole line or
// none, never two; a run that ends in order always leaves its line, and a
// line after a run-time error names that error, unless it was whole before
// the log's close or the closing line failed.
TEST(UnattendedRuns, EveryFailedCallLeavesTheLogOneWholeLineOrNone) {
  const auto install = [] {
    InstallForLog({"MakeReport=IENZD", "ResetData=YES", "LogFile=tavrin.log"});
    MemoryPlatform::SetFile("tavrin.log", "kept\r\n");
  };
  install();
  RunToEnd();
  const std::vector<Operation> clean = MemoryPlatform::OperationLog();
  std::vector<std::string> texts;
  for (std::uint64_t k = 1; k <= clean.size(); ++k)
    texts.push_back(MemoryPlatform::OperationText(k));
  ASSERT_NE(clean.end(), std::find(clean.begin(), clean.end(), Operation::kOpenAppend));
  // Up to the settings file's one read a failure may leave the log unknown.
  const std::uint64_t settingsRead =
      *MemoryPlatform::OperationNumberOf(First(Operation::kRead).Of("tavrin.ini"));
  for (std::size_t k = 1; k <= clean.size(); ++k) {
    const Operation op = clean[k - 1];
    for (const platform::ErrorNumber error : {31u, 0u}) {
      if (error == 0 && op != Operation::kRead && op != Operation::kWrite) continue;
      SCOPED_TRACE("operation " + std::to_string(k) + " " + texts[k - 1] +
                   (error == 0 ? " short" : " fails"));
      install();
      MemoryPlatform::FailOperation(k, error);
      const RunResult result = RunToEnd();
      const std::string log = MemoryPlatform::FileBytes("tavrin.log");
      ASSERT_EQ(0u, log.rfind("kept\r\n", 0)) << log;
      const std::string added = log.substr(6);
      if (!added.empty()) {
        EXPECT_EQ(added.size() - 2, added.find("\r\n")) << added;
        EXPECT_EQ(0u, added.rfind(kLogHead, 0)) << added;
      }
      if (result.standardError.empty()) {
        EXPECT_TRUE(!added.empty() || k <= settingsRead) << "an orderly end without its line";
        continue;
      }
      const std::string head = "Runtime error ";
      ASSERT_EQ(0u, result.standardError.rfind(head, 0)) << result.standardError;
      const std::size_t at = result.standardError.find(" at ");
      ASSERT_NE(std::string::npos, at);
      const std::string number = result.standardError.substr(head.size(), at - head.size());
      const std::string site = result.standardError.substr(at + 4, 8);
      EXPECT_EQ(std::stoi(number), result.exitCode);
      if (added.find("outcome=runtime-error") != std::string::npos) {
        EXPECT_NE(std::string::npos, added.find(" error=" + number + " site=" + site + " "))
            << added;
      } else if (!added.empty()) {
        // The closing line, or the close of the log itself.
        EXPECT_TRUE(site == "00010010" || site == "00050040") << site << " after " << added;
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
