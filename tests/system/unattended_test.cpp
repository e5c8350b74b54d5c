// Runs of the built program as a scheduler starts it, nobody watching: a
// reset that needs its backup where no backup can be made, and the log
// line where its file cannot be written or must not be.

#include <gtest/gtest.h>

#include <filesystem>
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
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() +
                                ExpectedValidationLines() + StageLines("N") + StatusLine(last),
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

}  // namespace
}  // namespace tavrin::testing
