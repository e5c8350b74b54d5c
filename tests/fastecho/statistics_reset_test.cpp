#include "fastecho/statistics_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

FastEchoFixture Traffic() {
  FastEchoFixture f;
  f.areas = {{"ONE", 1, 2, 0}};
  f.nodeStats = {NodeStatRecord{.zone = 2,
                                .net = 5020,
                                .node = 1,
                                .importedMessages = 10,
                                .exportedMessages = 20,
                                .importedBytes = 30,
                                .exportedBytes = 40},
                 NodeStatRecord{.zone = 2,
                                .net = 5020,
                                .node = 2,
                                .point = 7,
                                .importedMessages = -1,
                                .exportedMessages = -1,
                                .importedBytes = -1,
                                .exportedBytes = -1}};
  f.nodeStats[0].unused.fill(0x5A);
  f.areaStats = {AreaStatRecord{.areaNumber = 1,
                                .importCount = 5,
                                .exportCount = 6,
                                .year = 1979,
                                .day = 31,
                                .month = 12,
                                .unusedA = {1, 2, 3, 4},
                                .unusedB = {8, 7, 6, 5, 4, 3, 2, 1}},
                 AreaStatRecord{.areaNumber = 2,
                                .importCount = INT32_MAX,
                                .exportCount = INT32_MIN,
                                .year = 0,
                                .day = 0,
                                .month = 0},
                 AreaStatRecord{.areaNumber = 3,
                                .year = 2001,
                                .day = 2,
                                .month = 3,
                                .unusedA = {},
                                .unusedB = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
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

// The counters are cleared a thousand and more records at a time; the
// counts around the size of one transfer, with years below 1980 and unused
// bytes of their own in every record.
TEST(StatisticsReset, ClearsRecordsBeyondOneTransfer) {
  struct Case {
    const char* name;
    std::size_t links, areas;
  };
  const Case cases[] = {
      {"1024 links, 2500 areas", 1024, 2500}, {"1023 links, 1025 areas", 1023, 1025},
      {"no links, 4096 areas", 0, 4096},      {"1 link, 1024 areas", 1, 1024},
      {"1000 links, no areas", 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastEchoFixture f = Traffic();
    f.nodeStats.resize(c.links, f.nodeStats[0]);
    for (std::size_t i = 0; i < c.links; ++i) {
      f.nodeStats[i].node = static_cast<std::uint16_t>(i);
      f.nodeStats[i].exportedBytes = static_cast<std::int32_t>(i + 1);
      f.nodeStats[i].unused.fill(static_cast<std::uint8_t>(i));
    }
    f.areaStats.resize(c.areas, f.areaStats[0]);
    for (std::size_t i = 0; i < c.areas; ++i) {
      f.areaStats[i].areaNumber = static_cast<std::uint16_t>(i);
      f.areaStats[i].exportCount = static_cast<std::int32_t>(i);
      f.areaStats[i].year = static_cast<std::uint16_t>(1975 + i % 10);
      f.areaStats[i].unusedB.fill(static_cast<std::uint8_t>(i));
    }
    const RunResult result = RunWithReset(f, "ResetData=YES");
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(AfterReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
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

// A fastecho.$$$ that is a link to a FastEcho file gets no copy: the file
// behind it keeps its bytes, and the reset goes on without a word.
TEST(StatisticsReset, NoBackupOntoALinkToAFastEchoFile) {
  const FastEchoFixture f = Traffic();
  struct Case {
    const char* target;
    std::string bytesAfter;  // of the file behind the link
  };
  const Case cases[] = {
      {"fe/fastecho.cfg", f.ConfigBytes()},
      {"fe/fastecho.dat", AfterReset(f).StatBytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(f, "fe/");
    InstallSettings({"[main]", "MakeReport=X", "ResetData=YES", "FastEchoDir=fe"});
    MemoryPlatform::LinkFile(c.target, "fastecho.$$$");
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(f.ConfigBytes(), MemoryPlatform::FileBytes("fe/fastecho.cfg"));
    EXPECT_EQ(AfterReset(f).StatBytes(), MemoryPlatform::FileBytes("fe/fastecho.dat"));
    EXPECT_EQ(c.bytesAfter, MemoryPlatform::FileBytes("fastecho.$$$"));
  }
}

// Under Windows' sharing rules a second open of fastecho.dat by name, as
// the system's file copy makes it, is refused while the run holds the file
// open for writing; the backup reads through the run's own handle instead.
TEST(StatisticsReset, BackupIsMadeUnderWindowsSharingRules) {
  const FastEchoFixture f = Traffic();
  MemoryPlatform::Reset();
  MemoryPlatform::UseWindowsSharing(true);
  InstallFastEchoFiles(f);
  InstallSettings({"[main]", "MakeReport=IENZD", "ResetData=YES"});
  MemoryPlatform::SetFile("fastecho.$$$", "an older copy");
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("", result.standardError);
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_EQ(AfterReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
}

// The operation that copies fastecho.dat to fastecho.$$$ in a clean run of
// the installed world, counted from 1.
std::uint64_t BackupOperation() {
  const RunResult clean = RunToEnd();
  EXPECT_EQ(0, clean.exitCode);
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  const auto copy = std::find(log.begin(), log.end(), Operation::kCopyFile);
  EXPECT_NE(log.end(), copy);
  return static_cast<std::uint64_t>(copy - log.begin()) + 1;
}

// FastEcho rewrites fastecho.dat after the backup, before the first record
// is written back. With other counts or another size the records have moved
// and nothing may be written; other header bytes and the counters may change
// freely, and the reset then clears what the file holds now.
TEST(StatisticsReset, WritesNothingWhenTheFileChangedItsLayout) {
  struct Case {
    const char* name;
    std::function<void(FastEchoFixture&)> change;
    bool layoutChanged;
    const char* appended = "";
  };
  const Case cases[] = {
      {"one link fewer", [](FastEchoFixture& f) { f.nodeStats.pop_back(); }, true},
      {"one area more", [](FastEchoFixture& f) { f.areaStats.push_back(f.areaStats[0]); }, true},
      {"other counts of the same size",
       [](FastEchoFixture& f) {
         f.statNodeCount = static_cast<std::int16_t>(f.nodeStats.size() + 13);
         f.statAreaCount = static_cast<std::int16_t>(f.areaStats.size() - 18);
       },
       true},
      {"one byte appended", [](FastEchoFixture&) {}, true, "x"},
      {"new traffic in the same layout",
       [](FastEchoFixture& f) { f.areaStats[2].importCount = 77; }, false},
  };
  FastEchoFixture original = Traffic();
  original.areaStats.resize(20, original.areaStats[2]);  // room for 18 areas fewer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastEchoFixture changed = original;
    c.change(changed);
    std::string changedBytes = changed.StatBytes() + c.appended;
    changedBytes[3] = '\x42';  // a header byte the reset does not look at
    ASSERT_NE(original.StatBytes(), changedBytes);

    MemoryPlatform::Reset();
    InstallFastEchoFiles(original);
    InstallSettings({"[main]", "MakeReport=D", "ResetData=YES"});
    const std::uint64_t copy = BackupOperation();
    MemoryPlatform::Reset();
    InstallFastEchoFiles(original);
    InstallSettings({"[main]", "MakeReport=D", "ResetData=YES"});
    MemoryPlatform::BeforeOperation(copy + 1,
                                    [&] { MemoryPlatform::SetFile("fastecho.dat", changedBytes); });
    const RunResult result = RunToEnd();

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
    EXPECT_EQ(original.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    const std::string lastStage = StatusLine("Making dead areas report.");
    const std::size_t stage = result.console.find(lastStage);
    ASSERT_NE(std::string::npos, stage);
    const std::string tail = result.console.substr(stage + lastStage.size());
    if (c.layoutChanged) {
      EXPECT_EQ("Number of nodes/areas does not match original.\r\n", tail);
      EXPECT_EQ(changedBytes, MemoryPlatform::FileBytes("fastecho.dat"));
    } else {
      EXPECT_EQ(StatusLine("Finished."), tail);
      std::string expected = AfterReset(changed).StatBytes();
      expected[3] = '\x42';
      EXPECT_EQ(expected, MemoryPlatform::FileBytes("fastecho.dat"));
    }
  }
}

}  // namespace
}  // namespace tavrin
