// Whole runs with the keys for runs nobody watches: the exit code of a
// message, a reset that needs its backup, and the log line of each run.

#include <gtest/gtest.h>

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
  std::function<void()> prevent;  // none: the backup is renamed into place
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
          EXPECT_FALSE(MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of("fastecho.dat")));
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

}  // namespace
}  // namespace tavrin
