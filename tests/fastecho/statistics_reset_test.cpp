#include "fastecho/statistics_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fastecho/headers.h"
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
  EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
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
    EXPECT_EQ(WithCountersReset(c.fixture).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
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
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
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
  EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fe/fastecho.dat"));

  MemoryPlatform::Reset();
  InstallFastEchoFiles(f, "fe/");
  InstallSettings({"[main]", "MakeReport=X", "ResetData=YES", "FastEchoDir=fe\\"});
  RunToEnd();
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_FALSE(MemoryPlatform::HasFile("fe/fastecho.$$$"));
}

// A fastecho.$$$ that is a link to a FastEcho file is replaced by the new
// copy, never written through: the file behind it keeps its bytes. Where
// the rename is refused, the link is not written in place either: the
// backup is not made.
TEST(StatisticsReset, ABackupNameThatIsALinkIsReplacedNotWrittenThrough) {
  const FastEchoFixture f = Traffic();
  for (const bool renameRefused : {false, true}) {
    for (const char* target : {"fe/fastecho.cfg", "fe/fastecho.dat"}) {
      SCOPED_TRACE(std::string(target) + (renameRefused ? ", rename refused" : ""));
      MemoryPlatform::Reset();
      InstallFastEchoFiles(f, "fe/");
      InstallSettings({"[main]", "MakeReport=X", "ResetData=YES", "FastEchoDir=fe"});
      MemoryPlatform::LinkFile(target, "fastecho.$$$");
      if (renameRefused) MemoryPlatform::FailEvery(Operation::kRename, 5);
      const RunResult result = RunToEnd();
      EXPECT_EQ(0, result.exitCode);
      EXPECT_EQ("", result.standardError);
      EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
      EXPECT_EQ(f.ConfigBytes(), MemoryPlatform::FileBytes("fe/fastecho.cfg"));
      EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fe/fastecho.dat"));
      EXPECT_EQ(renameRefused ? MemoryPlatform::FileBytes(target) : f.StatBytes(),
                MemoryPlatform::FileBytes("fastecho.$$$"));
      EXPECT_EQ(renameRefused,
                MemoryPlatform::OperationNumberOf(First(Operation::kOpenInPlace)).has_value());
      EXPECT_FALSE(MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of("fastecho.$$$")))
          << "written in place";
    }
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
  EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
}

const std::string kOlderBackup = "an older copy, made by an earlier run";

// The run's first temporary name: the memory platform's process id is 4242.
const std::string kTemporary = TemporaryBackupName(4242, 0);

// The reset's events, after the one report of the runs below: the report
// compares itself with both FastEcho files and their names too.
Event InTheReset(const Event& event) {
  return event.After(First(Operation::kClose).Of("nodes.fst"));
}

// The reset's n-th look at the name fastecho.dat: before the backup, after
// it, then before each chunk is written.
Event NameCheck(int n) { return InTheReset(Nth(n, Operation::kSameName).Of("fastecho.dat")); }

// The backup's read of fastecho.dat, right after the check before it.
Event BackupRead() { return First(Operation::kRead).Of("fastecho.dat").After(NameCheck(1)); }

// The backup put in place over fastecho.$$$.
Event BackupRename() { return First(Operation::kRename).Of(kTemporary).And("fastecho.$$$"); }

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
    MemoryPlatform::Before(First(Operation::kSeek).Of("fastecho.dat").After(BackupRename()),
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
      std::string expected = WithCountersReset(changed).StatBytes();
      expected[3] = '\x42';
      EXPECT_EQ(expected, MemoryPlatform::FileBytes("fastecho.dat"));
    }
  }
}

void InstallWithOlderBackup(const FastEchoFixture& f) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f);
  InstallSettings({"[main]", "MakeReport=N", "ResetData=YES"});
  MemoryPlatform::SetFile("fastecho.$$$", kOlderBackup);
}

// The end of a run whose reset found fastecho.dat changed: message 8 on its
// own line after the last report, no Finished line, both files closed.
void ExpectCountsMessageAtTheEnd(const RunResult& result) {
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("", result.standardError);
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  const std::string tail = StatusLine("Dead areas report skipped.") +
                           "Number of nodes/areas does not match original.\r\n";
  ASSERT_GE(result.console.size(), tail.size());
  EXPECT_EQ(tail, result.console.substr(result.console.size() - tail.size()));
}

// Every step of the temporary file's way failing on its own: the temporary
// file is removed and the backup written in place over the earlier one.
// Only a failed read of fastecho.dat leaves the earlier backup as it was.
// Either way the reset goes on silently.
TEST(StatisticsReset, AFailedStepOfTheTemporaryFileIsMadeGoodInPlace) {
  struct Case {
    const char* name;
    Event failing;
    platform::ErrorNumber error;
    bool made;
  };
  const Case cases[] = {
      {"the read of fastecho.dat", BackupRead(), 31, false},
      {"a short read of fastecho.dat", BackupRead(), 0, false},
      {"the exclusive create", First(Operation::kCreateNew).Of(kTemporary), 31, true},
      {"the write, disk full", First(Operation::kWrite).Of(kTemporary), platform::kDiskFull, true},
      {"a short write", First(Operation::kWrite).Of(kTemporary), 0, true},
      {"the permission bits", First(Operation::kCopyAttributes).Of(kTemporary), 5, true},
      {"the owner", First(Operation::kCopyOwner).Of(kTemporary), 5, true},
      {"the time", First(Operation::kCopyTime).Of(kTemporary), 5, true},
      {"the flush", First(Operation::kFlush).Of(kTemporary), 1117, true},
      {"the rename, a bind mount", BackupRename(), 170, true},
      {"the flush of the directory", First(Operation::kFlushDirectory).Of("fastecho.$$$"), 1117,
       true},
      {"the close", First(Operation::kClose).Of(kTemporary), 112, true},
  };
  const FastEchoFixture f = Traffic();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    MemoryPlatform::Fail(c.failing, c.error);
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(c.made ? f.StatBytes() : kOlderBackup, MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  }
}

// The rename refused (another user's fastecho.$$$ in a sticky directory):
// each step of the write in place failing on its own. Before anything is
// written, a failure (of the look at whether it is a FastEcho file too)
// leaves the earlier backup as it was; once a write has begun, a failure
// leaves fastecho.$$$ empty, so that no mix of two copies is ever taken for
// a backup; what only copies the time, or closes, costs nothing.
TEST(StatisticsReset, AFailedStepInPlaceNeverLeavesAMixOfTwoCopies) {
  struct Case {
    const char* name;
    Operation op;      // the first of this kind on fastecho.$$$ fails
    const char* with;  // and on this file too, if any
    platform::ErrorNumber error;
    const char* left;  // "older", "copy" or "empty"
  };
  const Case cases[] = {
      {"the open", Operation::kOpenInPlace, nullptr, 5, "older"},
      {"the comparison with fastecho.cfg", Operation::kSameFile, "fastecho.cfg", 31, "older"},
      {"the comparison with fastecho.dat", Operation::kSameFile, "fastecho.dat", 31, "older"},
      {"the look at the name fastecho.dat", Operation::kSameName, "fastecho.dat", 31, "older"},
      {"the write, part-way", Operation::kWrite, nullptr, platform::kDiskFull, "empty"},
      {"a short write", Operation::kWrite, nullptr, 0, "empty"},
      {"the cut to the copy's size", Operation::kSetLength, nullptr, 5, "empty"},
      {"the time", Operation::kCopyTime, nullptr, 5, "copy"},
      {"the flush", Operation::kFlush, nullptr, 1117, "empty"},
      {"the close", Operation::kClose, nullptr, 112, "copy"},
  };
  const FastEchoFixture f = Traffic();
  const std::string longer = kOlderBackup + std::string(1000, 'o');
  auto install = [&] {
    InstallWithOlderBackup(f);
    MemoryPlatform::SetFile("fastecho.$$$", longer);
    MemoryPlatform::FailEvery(Operation::kRename, platform::kAccessDenied);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    const Event onTheBackup = First(c.op).Of("fastecho.$$$");
    MemoryPlatform::Fail(c.with ? onTheBackup.And(c.with) : onTheBackup, c.error);
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    const std::string left = c.left == std::string("older")  ? longer
                             : c.left == std::string("copy") ? f.StatBytes()
                                                             : "";
    EXPECT_EQ(left, MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  }
  // Without a failure the earlier, longer file is cut to the copy's size.
  install();
  RunToEnd();
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
}

// Where the temporary file cannot be made or put in place, fastecho.$$$ is
// written in place: in a working directory without write permission, and
// when the rename is refused, also without an earlier fastecho.$$$ (then
// it is created), but never in a read-only earlier file, a directory, or
// through a link to a FastEcho file.
TEST(StatisticsReset, TheBackupIsWrittenInPlaceWhereTheTemporaryFileCannotBe) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::optional<std::string> left;  // nullopt: no fastecho.$$$
  };
  const FastEchoFixture f = Traffic();
  const std::string copy = f.StatBytes();
  const Case cases[] = {
      {"read-only working directory, writable earlier backup",
       [] {
         InstallSettings({"[main]", "MakeReport=X", "ResetData=YES"});
         MemoryPlatform::SetReadOnlyDirectory("");
       },
       copy},
      {"read-only working directory, no earlier backup",
       [] {
         InstallSettings({"[main]", "MakeReport=X", "ResetData=YES"});
         MemoryPlatform::RemoveFile("fastecho.$$$");
         MemoryPlatform::SetReadOnlyDirectory("");
       },
       std::nullopt},
      {"rename refused, no earlier backup",
       [] {
         MemoryPlatform::RemoveFile("fastecho.$$$");
         MemoryPlatform::FailEvery(Operation::kRename, 5);
       },
       copy},
      {"rename refused, read-only earlier backup",
       [] {
         MemoryPlatform::SetFile("fastecho.$$$", kOlderBackup, true);
         MemoryPlatform::FailEvery(Operation::kRename, 5);
       },
       kOlderBackup},
      {"every temporary name refused as pending deletion",
       [] { MemoryPlatform::FailEvery(Operation::kCreateNew, platform::kAccessDenied); }, copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    c.setUp();
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(c.left.has_value(), MemoryPlatform::HasFile("fastecho.$$$"));
    if (c.left) {
      EXPECT_EQ(*c.left, MemoryPlatform::FileBytes("fastecho.$$$"));
    }
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  }
  // A name taken on Windows by a deletion still pending is stepped over.
  InstallWithOlderBackup(f);
  MemoryPlatform::Fail(First(Operation::kCreateNew).Of(kTemporary), platform::kAccessDenied);
  RunToEnd();
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  EXPECT_EQ(1, std::count(log.begin(), log.end(), Operation::kRename));
}

// The backup is on the disk before the reset writes its first chunk: the
// copy's bytes flushed before the rename makes its name, the directory
// flushed after it; in place, the file flushed.
TEST(StatisticsReset, TheBackupIsDurableBeforeTheFirstChunkIsWritten) {
  const FastEchoFixture f = Traffic();
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through the temporary file");
    InstallWithOlderBackup(f);
    if (inPlace) MemoryPlatform::FailEvery(Operation::kRename, 5);
    const RunResult result = RunToEnd();
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    const std::vector<Operation> log = MemoryPlatform::OperationLog();
    const auto create = std::find(log.begin(), log.end(), Operation::kCreateNew);
    ASSERT_NE(log.end(), create);
    std::vector<Operation> steps;
    for (auto at = create; at != log.end(); ++at) {
      if (*at == Operation::kWrite || *at == Operation::kFlush || *at == Operation::kRename ||
          *at == Operation::kFlushDirectory || *at == Operation::kOpenInPlace) {
        steps.push_back(*at);
      }
    }
    // The temporary file's write, then the reset's two chunks (links,
    // areas) at the end.
    std::vector<Operation> expected = {Operation::kWrite, Operation::kFlush, Operation::kRename};
    if (inPlace) {
      expected.insert(expected.end(),
                      {Operation::kOpenInPlace, Operation::kWrite, Operation::kFlush});
    } else {
      expected.push_back(Operation::kFlushDirectory);
    }
    expected.insert(expected.end(), {Operation::kWrite, Operation::kWrite});
    EXPECT_EQ(expected, steps);
  }
}

// Where the file system cannot set permission bits, the copy keeps the
// mode it was given when that lets nobody do more than fastecho.dat does;
// else it is written in place, where the earlier file keeps its own.
TEST(StatisticsReset, APermissionCopyTheFileSystemCannotMakeCostsNoBackup) {
  struct Case {
    const char* name;
    int fixed;         // the mode of every new file
    int statMode;      // fastecho.dat's
    int expectedMode;  // fastecho.$$$'s afterwards
  };
  const Case cases[] = {
      {"new files private, fastecho.dat readable by all", 0600, 0644, 0600},
      {"the same mode", 0755, 0755, 0755},
      {"new files open to all, fastecho.dat private", 0666, 0600, 0640},
  };
  const FastEchoFixture f = Traffic();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    MemoryPlatform::SetFixedModes(c.fixed);
    MemoryPlatform::SetFileMode("fastecho.dat", c.statMode);
    MemoryPlatform::SetFileMode("fastecho.$$$", 0640);
    const RunResult result = RunToEnd();
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_EQ(c.expectedMode, MemoryPlatform::FileMode("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
  }
  // Where modes can be set, the copy has fastecho.dat's.
  InstallWithOlderBackup(f);
  MemoryPlatform::SetFileMode("fastecho.dat", 0604);
  RunToEnd();
  EXPECT_EQ(0604, MemoryPlatform::FileMode("fastecho.$$$"));
}

// The reset's two buffers, the whole file's copy and the chunk, come from
// the memory of the run, asked for before anything is written: when it
// cannot be had, the run ends with error 203 and its own site, and both
// fastecho.dat and the earlier backup keep their bytes.
TEST(StatisticsReset, WithoutMemoryForItsBuffersNothingIsWritten) {
  const FastEchoFixture f = Traffic();
  // After the reset's look at whether fastecho.dat is fastecho.cfg.
  InstallWithOlderBackup(f);
  MemoryPlatform::Fail(
      InTheReset(First(Operation::kObtainMemory)
                     .After(First(Operation::kSameFile).Of("fastecho.cfg").And("fastecho.dat"))),
      8);
  const RunResult result = RunToEnd();
  EXPECT_EQ(203, result.exitCode);
  EXPECT_EQ("Runtime error 203 at 000202E0 TID=1.\r\n", result.standardError);
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
  EXPECT_EQ(kOlderBackup, MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
}

// The temporary names are valid where only short names are known: TV, six
// hexadecimal digits, .TMP. Every attempt of one process id has its own.
TEST(StatisticsReset, TemporaryNamesAreShortNamesOfTheirOwn) {
  EXPECT_EQ("TV001092.TMP", TemporaryBackupName(4242, 0));
  EXPECT_EQ("TV000001.TMP", TemporaryBackupName(1, 0));
  EXPECT_EQ("TV020001.TMP", TemporaryBackupName(1, 1));
  for (const std::uint32_t processId : {1u, 4242u, 0x20001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(processId);
    std::vector<Text> names;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const Text name = TemporaryBackupName(processId, attempt);
      ASSERT_EQ(12u, name.size()) << name;
      EXPECT_EQ("TV", name.substr(0, 2));
      EXPECT_EQ(".TMP", name.substr(8));
      EXPECT_EQ(std::string::npos, name.substr(2, 6).find_first_not_of("0123456789ABCDEF"));
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
  }
}

// Two runs at once have temporary names of their own, and a backup another
// run puts in place meanwhile is replaced by this run's whole copy, never
// mixed with it.
TEST(StatisticsReset, AnotherRunsBackupNeverMixesWithThisOne) {
  EXPECT_NE(TemporaryBackupName(4242, 0), TemporaryBackupName(4243, 0));
  const FastEchoFixture f = Traffic();
  InstallWithOlderBackup(f);
  MemoryPlatform::Before(BackupRename(), [] {
    // A second run, started after this one's create, has renamed its own
    // copy in place.
    MemoryPlatform::ReplaceWithNewFile("fastecho.$$$", "the second run's copy");
  });
  const RunResult result = RunToEnd();
  EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
  EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
}

// A temporary file left by a killed run with the same process id, as in a
// container whose first process is always 1, must not block every later
// backup: the next free name is taken, and the leftovers are never opened.
// When every name is taken, the backup is written in place.
TEST(StatisticsReset, LeftoverTemporaryFilesOfTheSameProcessIdDoNotBlockTheBackup) {
  const FastEchoFixture f = Traffic();
  for (const int leftovers : {1, 2, 100}) {
    SCOPED_TRACE(leftovers);
    InstallWithOlderBackup(f);
    for (int attempt = 0; attempt < leftovers; ++attempt) {
      MemoryPlatform::SetFile(TemporaryBackupName(4242, attempt), "left by a killed run");
    }
    const RunResult result = RunToEnd();
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    for (int attempt = 0; attempt < leftovers; ++attempt) {
      EXPECT_EQ("left by a killed run",
                MemoryPlatform::FileBytes(TemporaryBackupName(4242, attempt)));
    }
    EXPECT_FALSE(MemoryPlatform::HasFile(TemporaryBackupName(4242, leftovers)));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
  }
}

// FastEcho renames a new fastecho.dat over the open one: before the backup
// the earlier backup is kept; after it the backup holds the file as it was.
// Either way the open file, which nobody reads any more, is not reset, and
// the new one is not touched.
TEST(StatisticsReset, AFileRenamedOverFastEchoDatIsNotReset) {
  const FastEchoFixture f = Traffic();
  FastEchoFixture newer = Traffic();
  newer.areaStats[0].importCount = 99;
  for (const int check : {1, 2}) {
    SCOPED_TRACE(check == 1 ? "before the backup" : "during the backup");
    InstallWithOlderBackup(f);
    MemoryPlatform::Before(NameCheck(check), [&] {
      MemoryPlatform::ReplaceWithNewFile("fastecho.dat", newer.StatBytes());
    });
    const RunResult result = RunToEnd();
    ExpectCountsMessageAtTheEnd(result);
    EXPECT_EQ(newer.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(check == 1 ? kOlderBackup : f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_EQ(f.ConfigBytes(), MemoryPlatform::FileBytes("fastecho.cfg"));
  }
  // A name that is gone: the same.
  InstallWithOlderBackup(f);
  MemoryPlatform::Before(NameCheck(1), [] { MemoryPlatform::RemoveFile("fastecho.dat"); });
  ExpectCountsMessageAtTheEnd(RunToEnd());
  EXPECT_EQ(kOlderBackup, MemoryPlatform::FileBytes("fastecho.$$$"));
}

// FastEcho renames a new fastecho.dat over the open one while the reset is
// at work: the name is checked before each chunk is written as it is before
// the backup, so no further chunk goes into the old file, which nobody
// reads, and the new one is not touched. Links first, in one chunk, then
// the areas in two.
TEST(StatisticsReset, AFileRenamedOverFastEchoDatBetweenTwoChunksStopsTheReset) {
  FastEchoFixture f = Traffic();
  f.areaStats.resize(1500, f.areaStats[0]);
  FastEchoFixture newer = f;
  newer.areaStats[0].importCount = 99;
  FastEchoFixture linksReset = f;
  linksReset.nodeStats = WithCountersReset(f).nodeStats;
  FastEchoFixture firstAreasReset = WithCountersReset(f);
  std::copy(f.areaStats.begin() + 1024, f.areaStats.end(),
            firstAreasReset.areaStats.begin() + 1024);
  struct Case {
    const char* name;
    int check;                 // the n-th check of the name, the backup's two first
    std::string oldFileAfter;  // what the reset left in the old file
  };
  const Case cases[] = {
      {"before the links are written", 3, f.StatBytes()},
      {"before the first areas are written", 4, linksReset.StatBytes()},
      {"before the last areas are written", 5, firstAreasReset.StatBytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    MemoryPlatform::Before(NameCheck(c.check), [&] {
      // A name of its own keeps the old file in sight.
      MemoryPlatform::LinkFile("fastecho.dat", "old.dat");
      MemoryPlatform::ReplaceWithNewFile("fastecho.dat", newer.StatBytes());
    });
    ExpectCountsMessageAtTheEnd(RunToEnd());
    EXPECT_EQ(newer.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(c.oldFileAfter, MemoryPlatform::FileBytes("old.dat"));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  }
}

// Only "not found" means that the name fastecho.dat has changed. Any other
// error in looking at it ends the run with the run-time error at the name
// check's own site, before anything more is written; a file deleted as
// Windows deletes a file that is held open, whose name refuses every open
// with error 5 until then, counts as not found.
TEST(StatisticsReset, OnlyANameNotFoundCountsAsChanged) {
  const FastEchoFixture f = Traffic();
  struct Case {
    const char* name;
    int check;  // the n-th check of the name: before the backup, after it, before a chunk
    platform::ErrorNumber error;  // of the check; 0: the file is deleted before it
    bool changed;                 // else the run-time error
  };
  const Case cases[] = {
      {"access denied before the backup", 1, platform::kAccessDenied, false},
      {"a general failure after the backup", 2, 31, false},
      {"an I/O error before the areas are written", 4, 1117, false},
      {"file not found before the backup", 1, platform::kFileNotFound, true},
      {"path not found before the links are written", 3, platform::kPathNotFound, true},
      {"deleted while held open, before the areas are written", 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    if (c.error != 0) {
      MemoryPlatform::Fail(NameCheck(c.check), c.error);
    } else {
      MemoryPlatform::Before(NameCheck(c.check),
                             [] { MemoryPlatform::DeleteWhileOpen("fastecho.dat"); });
    }
    // What the file holds when the check is made: the links reset before
    // the areas' check.
    FastEchoFixture before = f;
    if (c.check == 4) before.nodeStats = WithCountersReset(f).nodeStats;
    const RunResult result = RunToEnd();
    if (c.changed) {
      ExpectCountsMessageAtTheEnd(result);
    } else {
      EXPECT_EQ(static_cast<int>(c.error), result.exitCode);
      EXPECT_EQ("Runtime error " + std::to_string(c.error) + " at 000202F0 TID=1.\r\n",
                result.standardError);
      EXPECT_EQ(std::string::npos, result.console.find("Finished."));
      EXPECT_EQ(before.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    }
    EXPECT_EQ(c.check == 1 ? kOlderBackup : f.StatBytes(),
              MemoryPlatform::FileBytes("fastecho.$$$"));
  }
}

// Another writer cuts fastecho.dat short, or makes it longer, between the
// read of a chunk and its write: nothing more is written, so the file never
// grows and no record of another layout is cleared; the chunks written
// before stay reset.
TEST(StatisticsReset, AFileCutOrGrownBeforeAChunkIsWrittenNoFurther) {
  const FastEchoFixture f = Traffic();
  const std::string cut = f.StatBytes().substr(0, 100);
  const std::string grown = f.StatBytes() + std::string(26, 'x');
  for (const std::string* changed : {&cut, &grown}) {
    for (const int chunk : {1, 2}) {
      SCOPED_TRACE(std::string(changed == &cut ? "cut " : "grown ") +
                   (chunk == 1 ? "before the links are written" : "before the areas are written"));
      // After the rename: the size of the check after the backup, then
      // that of the check before each chunk.
      InstallWithOlderBackup(f);
      MemoryPlatform::Before(
          Nth(chunk + 1, Operation::kQuerySize).Of("fastecho.dat").After(BackupRename()),
          [&] { MemoryPlatform::SetFile("fastecho.dat", *changed); });
      ExpectCountsMessageAtTheEnd(RunToEnd());
      EXPECT_EQ(*changed, MemoryPlatform::FileBytes("fastecho.dat"));
      EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    }
  }
}

// Another writer cuts fastecho.dat below its header, or makes it longer,
// around the backup: the layout check ends the run with its message rather
// than a failed read, and a file of another size is never copied in part
// over the earlier backup.
TEST(StatisticsReset, AFileCutOrGrownAroundTheBackupKeepsItsMessage) {
  struct Case {
    const char* name;
    Event change;          // right before this...
    std::string bytes;     // ...fastecho.dat holds this
    bool olderBackupKept;  // else the backup holds the file as it was
  };
  const FastEchoFixture f = Traffic();
  // Records of other counts that fill the same bytes: the size alone cannot
  // tell them apart.
  std::string otherAreaCount = f.StatBytes();
  otherAreaCount[kStatAreaCountOffset] =
      static_cast<char>(otherAreaCount[kStatAreaCountOffset] + 1);
  // Each check begins with the seek to the header, before it reads the
  // header, the size and the name.
  const Event checkBeforeTheBackup = InTheReset(First(Operation::kSeek).Of("fastecho.dat"));
  const Event checkAfterTheBackup =
      First(Operation::kSeek).Of("fastecho.dat").After(BackupRename());
  const std::string cut = f.StatBytes().substr(0, 10);
  const Case cases[] = {
      {"cut below its header before the backup", checkBeforeTheBackup, cut, true},
      {"cut below its header after the backup", checkAfterTheBackup, cut, false},
      {"emptied after the backup", checkAfterTheBackup, "", false},
      {"one byte longer before the backup's read", BackupRead(), f.StatBytes() + "x", true},
      {"other area count, same size, before the backup's read", BackupRead(), otherAreaCount, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    MemoryPlatform::Before(c.change, [&] { MemoryPlatform::SetFile("fastecho.dat", c.bytes); });
    ExpectCountsMessageAtTheEnd(RunToEnd());
    EXPECT_EQ(c.bytes, MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(c.olderBackupKept ? kOlderBackup : f.StatBytes(),
              MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));
  }
}

// Runs take turns on fastecho.dat from the validation of both files to
// their close: shared for a run that only reads, sole for one that resets.
// While another run holds a turn that excludes this one's, this run asks
// again after each pause and does nothing else: no image, no report, no
// backup, no write. When the other is done, this one reads what it left.
TEST(StatisticsReset, RunsTakeTurnsOnTheStatisticsFile) {
  struct Case {
    const char* name;
    bool resetting;       // this run
    bool otherExclusive;  // the turn another run holds
    bool waits;
  };
  const Case cases[] = {
      {"a reader while another run resets", false, true, true},
      {"a reader beside another reader", false, false, false},
      {"a reset while another run reads", true, false, true},
      {"a reset while another run resets", true, true, true},
  };
  const FastEchoFixture f = Traffic();
  FastEchoFixture leftByOther = WithCountersReset(f);
  leftByOther.areaStats[0].importCount = 3;  // FastEcho's traffic since
  leftByOther.nodeStats[0].importedMessages = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto install = [&] {
      MemoryPlatform::Reset();
      InstallFastEchoFiles(f);
      InstallSettings({"[main]", "MakeReport=N", c.resetting ? "ResetData=YES" : "ResetData=NO"});
    };
    install();
    const RunResult alone = RunToEnd();

    install();
    MemoryPlatform::HoldLock("fastecho.dat", kTurnLockOffset, c.otherExclusive);
    // Before the third request: two were refused, each followed by a pause,
    // and nothing else was done.
    if (c.waits) {
      MemoryPlatform::Before(Third(Operation::kTryLock).Of("fastecho.dat"), [&] {
        const std::vector<Operation> now = MemoryPlatform::OperationLog();
        const std::vector<Operation> waited = {Operation::kTryLock, Operation::kPause,
                                               Operation::kTryLock, Operation::kPause,
                                               Operation::kTryLock};
        const std::uint64_t first =
            MemoryPlatform::OperationNumberOf(First(Operation::kTryLock).Of("fastecho.dat"))
                .value_or(1);
        EXPECT_EQ(waited, std::vector<Operation>(
                              now.begin() + static_cast<std::ptrdiff_t>(first) - 1, now.end()));
        EXPECT_FALSE(MemoryPlatform::HasFile("nodes.fst"));
        EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
        // The other run ends.
        MemoryPlatform::SetFile("fastecho.dat", leftByOther.StatBytes());
        MemoryPlatform::ReleaseLock("fastecho.dat", kTurnLockOffset);
      });
    }
    const RunResult result = RunToEnd();
    if (!c.waits) {
      EXPECT_FALSE(
          MemoryPlatform::OperationNumberOf(Second(Operation::kTryLock).Of("fastecho.dat")))
          << "asked twice for a turn that the other run's does not exclude";
    }
    EXPECT_EQ(alone.console, result.console);
    EXPECT_EQ(c.waits ? 2u * 50 : 0u, MemoryPlatform::PausedMilliseconds());
    // The other run's turn, where it has not ended: this run's is released.
    EXPECT_EQ(c.waits ? 0u : 1u, MemoryPlatform::LocksOf("fastecho.dat").size());
    const std::string report = MemoryPlatform::FileBytes("nodes.fst");
    const std::string statistics = MemoryPlatform::FileBytes("fastecho.dat");
    const std::string backup = MemoryPlatform::FileBytes("fastecho.$$$");

    // Everything as a run alone makes it from the file as this one found
    // it when its turn came.
    const FastEchoFixture& found = c.waits ? leftByOther : f;
    install();
    MemoryPlatform::SetFile("fastecho.dat", found.StatBytes());
    RunToEnd();
    EXPECT_EQ(MemoryPlatform::FileBytes("nodes.fst"), report);
    EXPECT_EQ(c.resetting ? WithCountersReset(found).StatBytes() : found.StatBytes(), statistics);
    EXPECT_EQ(c.resetting ? found.StatBytes() : "", backup);
  }
}

// A turn that is never given up (a run that hangs) costs a wait of a few
// seconds, and a file system that cannot lock none; either way the run
// then goes on, silently, as if no other run were there.
TEST(StatisticsReset, GoesOnWithoutItsTurnAfterAWaitOrWithoutLocks) {
  struct Case {
    const char* name;
    bool heldForEver;
    platform::ErrorNumber lockError;  // of every request; 0: none
    std::uint64_t leastWait, mostWait;
  };
  const Case cases[] = {
      {"held for ever", true, 0, 1000, 10000},
      {"no locks on the file system", false, 31, 0, 0},
      {"the lock refused as invalid", false, 87, 0, 0},
  };
  const FastEchoFixture f = Traffic();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWithOlderBackup(f);
    if (c.heldForEver) MemoryPlatform::HoldLock("fastecho.dat", kTurnLockOffset, false);
    if (c.lockError != 0) MemoryPlatform::FailEvery(Operation::kTryLock, c.lockError);
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_GE(MemoryPlatform::PausedMilliseconds(), c.leastWait);
    EXPECT_LE(MemoryPlatform::PausedMilliseconds(), c.mostWait);
  }
}

// The configuration file is never written, also when fastecho.dat is a link
// to it: the reports are made, then the reset is refused with error 5 before
// any backup or write.
TEST(StatisticsReset, IsRefusedWhenFastEchoDatIsFastEchoCfg) {
  for (const bool numbers : {true, false}) {
    SCOPED_TRACE(numbers ? "numbered files" : "no file numbers: a lock tells");
    MemoryPlatform::Reset();
    MemoryPlatform::SetNoFileNumbers(!numbers);
    const std::string both = ValidAsConfigAndStatistics();
    EXPECT_EQ(64u + 180u * 26u, both.size());
    MemoryPlatform::SetFile("fastecho.cfg", both);
    MemoryPlatform::LinkFile("fastecho.cfg", "fastecho.dat");
    InstallSettings({"[main]", "MakeReport=N", "ResetData=YES"});
    const RunResult result = RunToEnd();
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ("Runtime error 5 at 000202C0 TID=1.\r\n", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Making link systems report.")));
    EXPECT_TRUE(MemoryPlatform::HasFile("nodes.fst"));
    EXPECT_EQ(both, MemoryPlatform::FileBytes("fastecho.cfg"));
    EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kTemporary));

    // Without the reset the same files make a complete run.
    InstallSettings({"[main]", "MakeReport=N"});
    const RunResult reportsOnly = RunToEnd();
    EXPECT_EQ(0, reportsOnly.exitCode);
    EXPECT_NE(std::string::npos, reportsOnly.console.find(StatusLine("Finished.")));
  }
}

// Where the file system numbers no file, and not even a lock can tell two
// files apart, that is no reason to refuse the reset, nor to take
// fastecho.dat for the configuration file or a report for an input; where a
// lock can, it tells them apart.
TEST(StatisticsReset, GoesOnWhereFilesHaveNoNumbers) {
  const FastEchoFixture f = Traffic();
  for (const bool locks : {true, false}) {
    SCOPED_TRACE(locks ? "a lock tells" : "nothing tells");
    MemoryPlatform::Reset();
    MemoryPlatform::SetNoFileNumbers(true);
    if (!locks) MemoryPlatform::FailEvery(Operation::kTryLock, 31);
    InstallFastEchoFiles(f);
    InstallSettings({"[main]", "MakeReport=N", "ResetData=YES"});
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
    EXPECT_TRUE(MemoryPlatform::HasFile("nodes.fst"));
    EXPECT_EQ(WithCountersReset(f).StatBytes(), MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fastecho.$$$"));
  }
}

}  // namespace
}  // namespace tavrin
