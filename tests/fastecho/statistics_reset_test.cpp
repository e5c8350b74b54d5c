#include "fastecho/statistics_reset.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

FastEchoFixture Traffic() {
  FastEchoFixture f;
  f.areas = {{"ONE", 1, 2, 0}};
  f.nodeStats = {{2, 5020, 1, 0, 10, 20, 30, 40, {}}, {2, 5020, 2, 7, -1, -1, -1, -1, {}}};
  f.nodeStats[0].unused.fill(0x5A);
  f.areaStats = {{1, 5, 6, 1979, 31, 12, {1, 2, 3, 4}, {8, 7, 6, 5, 4, 3, 2, 1}},
                 {2, INT32_MAX, INT32_MIN, 0, 0, 0, {}, {}},
                 {3, 0, 0, 2001, 2, 3, {}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
  return f;
}

// The same records as the reset should leave them: counters zero, years
// below 1980 raised, everything else as it was.
FastEchoFixture AfterReset(FastEchoFixture f) {
  for (NodeStatRecord& link : f.nodeStats) {
    link.importedMessages = link.exportedMessages = link.importedBytes = link.exportedBytes = 0;
  }
  for (AreaStatRecord& area : f.areaStats) {
    area.importCount = area.exportCount = 0;
    if (area.year < 1980) area.year = 1980;
  }
  return f;
}

RunResult RunWithReset(const FastEchoFixture& fixture, const char* resetData) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  InstallSettings({"[main]", "MakeReport=X", resetData});
  return RunToEnd();
}

TEST(StatisticsReset, ClearsEveryCounterAfterABackup) {
  const FastEchoFixture f = Traffic();
  const std::string before = f.StatBytes();
  MemoryPlatform::SetFile("fastecho.$$$", "an older copy");
  const RunResult result = RunWithReset(f, "ResetData=YES");
  EXPECT_EQ(0, result.exitCode);
  // The reset writes no line of its own.
  const std::string tail = StatusLine("Dead areas report skipped.") + StatusLine("Finished.");
  ASSERT_GE(result.console.size(), tail.size());
  EXPECT_EQ(tail, result.console.substr(result.console.size() - tail.size()));
  EXPECT_EQ(AfterReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
  EXPECT_EQ(before, MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_EQ(f.ConfigBytes(), MemoryPlatform::FileBytes("fastecho.cfg"));
}

TEST(StatisticsReset, OffLeavesTheFileAsItWas) {
  const FastEchoFixture f = Traffic();
  RunWithReset(f, "ResetData=NO");
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
}

TEST(StatisticsReset, EmptyLoopsAndAFailedBackup) {
  struct Case {
    const char* name;
    FastEchoFixture fixture;
    bool backupFails;
  };
  FastEchoFixture linksOnly = Traffic();
  linksOnly.areaStats.clear();
  FastEchoFixture areasOnly = Traffic();
  areasOnly.nodeStats.clear();
  const Case cases[] = {
      {"no areas", linksOnly, false},
      {"no links", areasOnly, false},
      {"backup name is a directory", Traffic(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(c.fixture);
    InstallSettings({"[main]", "MakeReport=X", "ResetData=yes"});
    if (c.backupFails) MemoryPlatform::AddDirectory("fastecho.$$$");
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(AfterReset(c.fixture).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(c.backupFails ? "" : c.fixture.StatBytes(),
              MemoryPlatform::FileBytes("fastecho.$$$"));
  }
}

TEST(StatisticsReset, BackupComesFromTheFastEchoDirectoryIntoTheWorkingOne) {
  const FastEchoFixture f = Traffic();
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f, "fe/");
  InstallSettings({"[main]", "MakeReport=X", "ResetData=YES", "FastEchoDir=fe"});
  MemoryPlatform::SetReadOnlyDirectory("");
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
  EXPECT_EQ(AfterReset(f).StatBytes(), MemoryPlatform::FileBytes("fe/fastecho.dat"));

  MemoryPlatform::Reset();
  InstallFastEchoFiles(f, "fe/");
  InstallSettings({"[main]", "MakeReport=X", "ResetData=YES", "FastEchoDir=fe\\"});
  RunToEnd();
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_FALSE(MemoryPlatform::HasFile("fe/fastecho.$$$"));
}

}  // namespace
}  // namespace tavrin
