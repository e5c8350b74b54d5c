// The control side of the in-memory platform, which every whole-run test
// leans on: numbering and failing operations, events, captures, handles,
// Reset.

#include "tests/support/memory_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace tavrin::testing {
namespace {

using platform::FileHandle;
using platform::kSuccess;

// Drives the in-memory platform from both sides: a test sets up files and failures through
// MemoryPlatform, makes platform calls as the program would, then compares their results with the
// captures, counts and logs MemoryPlatform kept. That state is static and so shared by all tests
// in the process, which is why the fixture resets it before each one. Nothing here goes through
// RunToEnd, so operation numbers and event counts run on from the last Reset through the whole
// test, and one extra platform call shifts the numbers of those after it.
class MemoryPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoryPlatform::Reset(); }
};

TEST_F(MemoryPlatformTest, FailOperationCountsEveryCallFromOne) {
  MemoryPlatform::SetFile("tavrin.ini", "abc");
  // Failures by number are planned before the calls they hit. SetFile is a control call and takes
  // no number, so the clearing below is operation 1.
  MemoryPlatform::FailOperation(3, platform::kAccessDenied);
  MemoryPlatform::FailOperation(5, platform::kDiskFull);

  platform::ClearConsoleWindow();                           // 1
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("one "));  // 2
  EXPECT_EQ(platform::kAccessDenied,
            platform::WriteConsoleText("lost "));  // 3
  FileHandle file;
  EXPECT_EQ(kSuccess, platform::OpenReadOnlyFile("tavrin.ini", file));  // 4
  std::uint8_t buffer[8];
  // A value no call here could transfer, so the 0 expected below must have been written by the
  // failing read itself.
  std::size_t done = 99;
  EXPECT_EQ(platform::kDiskFull, platform::ReadFileBytes(file, buffer, sizeof buffer, done));  // 5
  EXPECT_EQ(0u, done);
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(file));  // 6

  EXPECT_EQ("one ", MemoryPlatform::Console());
  // The two failed calls count like the others: 3 and 5 were used up, and the log below holds both
  // of them.
  EXPECT_EQ(6u, MemoryPlatform::OperationCount());
  const std::vector<Operation> expected = {Operation::kClearConsole, Operation::kWriteConsole,
                                           Operation::kWriteConsole, Operation::kOpenReadOnly,
                                           Operation::kRead,         Operation::kClose};
  EXPECT_EQ(expected, MemoryPlatform::OperationLog());
}

// Two files, each opened, read and compared with the other, by names with
// a backslash as the program makes them.
void ReadTwoFiles() {
  FileHandle a;
  FileHandle b;
  // ASSERT_EQ returns from the function it stands in, so this helper must return void, and a
  // failure here does not stop the calling test. The file was set as "d/a.dat"; the backslash is
  // turned into "/" on opening.
  ASSERT_EQ(kSuccess, platform::OpenReadOnlyFile("d\\a.dat", a));  // 1
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("b.dat", b));       // 2
  std::uint8_t buffer[4];
  std::size_t done = 0;
  // The order a, b, a is what the callers count on: the 2nd read of any file is number 4, but the
  // 2nd read of d/a.dat is number 5. Results go unchecked because only the numbering matters.
  platform::ReadFileBytes(a, buffer, 1, done);  // 3
  platform::ReadFileBytes(b, buffer, 1, done);  // 4
  platform::ReadFileBytes(a, buffer, 1, done);  // 5
  platform::Identity identity = platform::Identity::kUnknown;
  platform::CompareFiles(a, b, identity);                // 6
  platform::CompareFileWithName(b, "b.dat", identity);   // 7
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("x"));  // 8
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(a));     // 9
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(b));     // 10
}

TEST_F(MemoryPlatformTest, AnEventIsTheNthOperationOfItsKindOnItsFiles) {
  MemoryPlatform::SetFile("d/a.dat", "aaaa");
  MemoryPlatform::SetFile("b.dat", "bbbb");
  // The run comes first; the events below are then looked up in what it recorded, without any
  // having been planned.
  ReadTwoFiles();
  struct Case {
    Event event;
    // nullopt where the run had no such operation. "a.dat" gives it too, since an event's file
    // must match the whole name, directory included.
    std::optional<std::uint64_t> number;
    const char* description;
  };
  // Chains are resolved from the earliest event on. The 2nd Close after the 1st WriteConsole
  // starts behind operation 8 and counts the closes 9 and 10, giving 10. The 1st Close after the
  // 2nd Read after the 1st SameFile starts behind 6, finds no read there, and so never comes,
  // although closes follow.
  const Case cases[] = {
      {First(Operation::kRead), 3, "the 1st Read"},
      {Second(Operation::kRead), 4, "the 2nd Read"},
      {Second(Operation::kRead).Of("d/a.dat"), 5, "the 2nd Read of d/a.dat"},
      {First(Operation::kRead).Of("d\\a.dat"), 3, "the 1st Read of d/a.dat"},
      {First(Operation::kRead).Of("b.dat"), 4, "the 1st Read of b.dat"},
      {Third(Operation::kRead).Of("d/a.dat"), std::nullopt, "the 3rd Read of d/a.dat"},
      {First(Operation::kRead).Of("a.dat"), std::nullopt, "the 1st Read of a.dat"},
      // A call on two files is on each; by a handle and its own name, on one.
      {First(Operation::kSameFile).Of("b.dat"), 6, "the 1st SameFile of b.dat"},
      {First(Operation::kSameFile).Of("b.dat").And("d/a.dat"), 6,
       "the 1st SameFile of b.dat and d/a.dat"},
      {First(Operation::kSameName).Of("b.dat").And("d/a.dat"), std::nullopt,
       "the 1st SameName of b.dat and d/a.dat"},
      {First(Operation::kSameName).Of("b.dat"), 7, "the 1st SameName of b.dat"},
      // Counted from right after an earlier event, not with it.
      {First(Operation::kRead).Of("d/a.dat").After(First(Operation::kRead).Of("b.dat")), 5,
       "the 1st Read of d/a.dat after the 1st Read of b.dat"},
      {First(Operation::kRead).After(First(Operation::kRead)), 4,
       "the 1st Read after the 1st Read"},
      {First(Operation::kClose).After(Second(Operation::kRead).After(First(Operation::kSameFile))),
       std::nullopt, "the 1st Close after the 2nd Read after the 1st SameFile"},
      {Nth(11, Operation::kWriteConsole), std::nullopt, "the 11th WriteConsole"},
      {Nth(12, Operation::kClose).Of("x"), std::nullopt, "the 12th Close of x"},
      {Nth(2, Operation::kClose).After(First(Operation::kWriteConsole)), 10,
       "the 2nd Close after the 1st WriteConsole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.description, c.event.Description());
    EXPECT_EQ(c.number, MemoryPlatform::OperationNumberOf(c.event));
  }
  EXPECT_EQ("Read of d/a.dat", MemoryPlatform::OperationText(3));
  // The log names the files in the order of the call, while the event above named b.dat first and
  // still matched: the order of Of and And does not matter for finding an operation.
  EXPECT_EQ("SameFile of d/a.dat and b.dat", MemoryPlatform::OperationText(6));
  EXPECT_EQ("SameName of b.dat", MemoryPlatform::OperationText(7));
  EXPECT_EQ("WriteConsole", MemoryPlatform::OperationText(8));
}

// A failure or a change planned for an event comes there and nowhere else,
// also when planned while the run is under way: the count is the run's.
TEST_F(MemoryPlatformTest, APlannedEventFailsOrChangesItsOperationOnly) {
  MemoryPlatform::SetFile("d/a.dat", "aaaa");
  MemoryPlatform::SetFile("b.dat", "bbbb");
  FileHandle a;
  FileHandle b;
  ASSERT_EQ(kSuccess, platform::OpenReadOnlyFile("d/a.dat", a));
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("b.dat", b));
  std::uint8_t buffer[4] = {};
  std::size_t done = 0;
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(a, buffer, 1, done));
  // One read of d/a.dat is already done, so its second is the next one on that handle. Counting
  // from the moment of planning would put the failure one read too late.
  MemoryPlatform::Fail(Second(Operation::kRead).Of("d/a.dat"), 23);
  // The 2nd read of the run is the one of b.dat just below, so the change waits for the read of
  // b.dat after that, the 5th in all. The first read of b.dat therefore still sees the old bytes.
  MemoryPlatform::Before(First(Operation::kRead).Of("b.dat").After(Second(Operation::kRead)),
                         [] { MemoryPlatform::SetFile("b.dat", "BBBB"); });
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(b, buffer, 1, done));
  EXPECT_EQ('b', buffer[0]);
  EXPECT_EQ(23u, platform::ReadFileBytes(a, buffer, 1, done));
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(a, buffer, 1, done));
  // The buffer last received 'b', so 'a' shows that this read did transfer a byte once the failure
  // was spent.
  EXPECT_EQ('a', buffer[0]);
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(b, buffer, 1, done));
  // The change ran before the read took its byte, and SetFile altered the file the open handle
  // refers to. ReplaceWithNewFile would have left this handle on the old bytes.
  EXPECT_EQ('B', buffer[0]);
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(b, buffer, 1, done));
  EXPECT_TRUE(MemoryPlatform::TakeMissedEvents().empty());
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(a));
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(b));
}

// A plan whose event a run went by without, or which had passed when it
// was made, is told once; one that no operation has met yet is not.
TEST_F(MemoryPlatformTest, AnEventThatNeverCameIsToldOnce) {
  MemoryPlatform::SetFile("d/a.dat", "aaaa");
  MemoryPlatform::SetFile("b.dat", "bbbb");
  // ReadTwoFiles reads this file only twice, so the failure never comes.
  MemoryPlatform::Fail(Third(Operation::kRead).Of("d/a.dat"), 23);
  ReadTwoFiles();
  // The run's first OpenShared was operation 2, so this plan is already too late.
  MemoryPlatform::Before(First(Operation::kOpenShared), [] {});
  MemoryPlatform::Before(First(Operation::kPause), [] {});
  const std::vector<std::string> missed = {"the 1st OpenShared, which had passed when planned",
                                           "the 3rd Read of d/a.dat"};
  // The event that had passed is listed first, though it was planned second. The pause is absent
  // because no operation has followed its planning.
  EXPECT_EQ(missed, MemoryPlatform::TakeMissedEvents());
  EXPECT_TRUE(MemoryPlatform::TakeMissedEvents().empty());
  // Another world: the plans went by without their events once more.
  MemoryPlatform::Fail(First(Operation::kRename), 5);
  // Brings the planned pause about, which keeps it out of the second list, and gives the rename
  // plan an operation that goes by without it.
  platform::PauseMilliseconds(1);
  MemoryPlatform::Reset();
  const std::vector<std::string> again = {"the 3rd Read of d/a.dat", "the 1st Rename"};
  // Missed events outlive the Reset that ends their world. Taking them here also empties the list
  // before the check in missed_events.cpp, which would otherwise fail this test.
  EXPECT_EQ(again, MemoryPlatform::TakeMissedEvents());
}

TEST_F(MemoryPlatformTest, ErrorZeroMakesTransfersShortWithoutAnError) {
  MemoryPlatform::SetFile("fastecho.dat", "abcd");
  FileHandle file;
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", file));
  MemoryPlatform::Fail(First(Operation::kRead), 0);
  MemoryPlatform::Fail(First(Operation::kWrite), 0);

  std::uint8_t buffer[4];
  std::size_t done = 99;
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(file, buffer, 4, done));
  EXPECT_EQ(0u, done);
  const std::uint8_t zz[2] = {'z', 'z'};
  // Set again, because the read left 0 here and an untouched value would look like a short write.
  done = 99;
  EXPECT_EQ(kSuccess, platform::WriteFileBytes(file, zz, 2, done));
  EXPECT_EQ(0u, done);
  EXPECT_EQ("abcd", MemoryPlatform::FileBytes("fastecho.dat"));

  // Neither moved the position.
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(file, buffer, 4, done));
  // All four bytes come only from position 0. Had the short write moved the position by its 2
  // bytes, just 2 would be left to read.
  EXPECT_EQ(4u, done);
  EXPECT_EQ('a', buffer[0]);
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(file));
}

TEST_F(MemoryPlatformTest, FailEveryHitsEachCallOfItsKind) {
  // ObtainMemory reports failure by a null pointer and has no error number to return, so the 0
  // here only marks the calls as failing.
  MemoryPlatform::FailEvery(Operation::kObtainMemory, 0);
  MemoryPlatform::FailEvery(Operation::kWriteStandardError, 5);
  EXPECT_EQ(nullptr, platform::ObtainMemory(0));
  EXPECT_EQ(nullptr, platform::ObtainMemory(16));
  EXPECT_EQ(5u, platform::WriteStandardError("x"));
  // Failing one kind leaves the others alone: console and standard error are separate operations
  // with separate captures.
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("y"));
  EXPECT_EQ("", MemoryPlatform::StandardError());
  EXPECT_EQ("y", MemoryPlatform::Console());
}

TEST_F(MemoryPlatformTest, OpenHandleCountFallsOnlyWhenHandlesClose) {
  MemoryPlatform::SetFile("a", "");
  FileHandle first;
  FileHandle second;
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("a", first));
  bool regular = false;
  // No file "b" was set; opening it for output creates it.
  ASSERT_EQ(kSuccess, platform::OpenOutputFile("b", second, regular));
  EXPECT_NE(first.value, second.value);
  EXPECT_EQ(2, MemoryPlatform::OpenHandleCount());

  EXPECT_EQ(kSuccess, platform::CloseFileHandle(first));
  EXPECT_EQ(1, MemoryPlatform::OpenHandleCount());
  // The handle variable still holds its old value after the close. The second close is refused and
  // leaves the count at 1, but it is logged, with the empty name.
  EXPECT_EQ(platform::kInvalidHandle, platform::CloseFileHandle(first));

  // A failing close still lets go of the handle, as close(2) does.
  MemoryPlatform::Fail(First(Operation::kClose).Of("b"), 6);
  EXPECT_EQ(6u, platform::CloseFileHandle(second));
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  // Each close by the name its handle had; none for the one already closed.
  const std::vector<std::string> closed = {"a", "", "b"};
  EXPECT_EQ(closed, MemoryPlatform::ClosedFiles());
}

TEST_F(MemoryPlatformTest, FreeSpaceCanBeUnknown) {
  std::int64_t bytes = 0;
  EXPECT_EQ(kSuccess, platform::QueryFreeDiskSpace(bytes));
  EXPECT_EQ(std::int64_t{1} << 30, bytes);

  // 5 << 32 is 21474836480, whose low 32 bits are all zero, so a size cut to 32 bits anywhere on
  // the way would show up as 0.
  MemoryPlatform::SetFreeSpace(std::int64_t{5} << 32);
  EXPECT_EQ(kSuccess, platform::QueryFreeDiskSpace(bytes));
  EXPECT_EQ(std::int64_t{5} << 32, bytes);

  MemoryPlatform::SetFreeSpace(std::nullopt);
  EXPECT_NE(kSuccess, platform::QueryFreeDiskSpace(bytes));
  // The failed query overwrites the earlier figure with -1, so a caller cannot take the old value
  // for the current one.
  EXPECT_EQ(-1, bytes);
}

TEST_F(MemoryPlatformTest, ResetForgetsEverything) {
  MemoryPlatform::SetFile("fastecho.cfg", "x");
  MemoryPlatform::SetReadOnlyDirectory("");
  MemoryPlatform::SetDate({2024, 2, 29});
  MemoryPlatform::SetFreeSpace(std::nullopt);
  MemoryPlatform::FailEvery(Operation::kWriteConsole, 5);
  FileHandle file;
  // Left open on purpose: Reset has to drop the handle, as the count of 0 below shows.
  ASSERT_EQ(kSuccess, platform::OpenReadOnlyFile("fastecho.cfg", file));

  MemoryPlatform::Reset();
  EXPECT_TRUE(MemoryPlatform::FileNames().empty());
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  EXPECT_EQ(0u, MemoryPlatform::OperationCount());
  // Would return 5 if the FailEvery plan had survived.
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("ok"));
  bool regular = false;
  // Creates a file in the working directory, which would fail with kAccessDenied were it still
  // read-only.
  EXPECT_EQ(kSuccess, platform::OpenOutputFile("new.fst", file, regular));
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(file));
  const platform::CalendarDate date = platform::CurrentDateUtc();
  EXPECT_EQ(2000, date.year);
  EXPECT_EQ(6, date.month);
  EXPECT_EQ(10, date.day);
  std::int64_t bytes = 0;
  EXPECT_EQ(kSuccess, platform::QueryFreeDiskSpace(bytes));
  EXPECT_EQ(std::int64_t{1} << 30, bytes);
}

TEST_F(MemoryPlatformTest, EndProcessUnwindsWithTheExitCode) {
  try {
    platform::EndProcess(112);
    // Reached only if EndProcess returns. The test catches ProcessEnded itself, the part RunToEnd
    // plays for a whole run.
    FAIL() << "EndProcess returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(112, ended.exitCode);
  }
}

TEST_F(MemoryPlatformTest, WindowsSharingRefusesAnOpenThatDeniesAWriter) {
  MemoryPlatform::SetFile("fastecho.dat", "statistics");
  FileHandle held;
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", held));
  EXPECT_EQ(kSuccess, MemoryPlatform::OpenAsCopySource("fastecho.dat"))
      << "POSIX has no share modes";

  // Switched on while held is already open: the rule looks at the handles open at the time of the
  // new open, whenever they were opened.
  MemoryPlatform::UseWindowsSharing(true);
  // The copy's open shares reading only, and held has write access, hence error 32.
  EXPECT_EQ(32u, MemoryPlatform::OpenAsCopySource("fastecho.dat"));
  FileHandle other;
  EXPECT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", other))
      << "opens that share writing still work";
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(other));

  EXPECT_EQ(kSuccess, platform::CloseFileHandle(held));
  // With the last writing handle closed, nothing conflicts with the copy any more, though the
  // sharing rules are still on.
  EXPECT_EQ(kSuccess, MemoryPlatform::OpenAsCopySource("fastecho.dat"));
}

// As Windows deletes a file that a handle holds open: the name stays and
// refuses every open, and the handles tell the deletion, until the last of
// them is closed; then the name is gone.
TEST_F(MemoryPlatformTest, AFileDeletedWhileOpenKeepsItsNameUntilItsLastClose) {
  MemoryPlatform::SetFile("fastecho.dat", "statistics");
  MemoryPlatform::SetFile("idle.dat", "idle");
  FileHandle first;
  FileHandle second;
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", first));
  ASSERT_EQ(kSuccess, platform::OpenReadOnlyFile("fastecho.dat", second));
  // Starts as true so that the false below must come from the query.
  bool pending = true;
  EXPECT_EQ(kSuccess, platform::QueryDeletionPending(first, pending));
  EXPECT_FALSE(pending);

  MemoryPlatform::DeleteWhileOpen("fastecho.dat");
  EXPECT_TRUE(MemoryPlatform::HasFile("fastecho.dat"));
  FileHandle refused;
  EXPECT_EQ(platform::kAccessDenied, platform::OpenReadOnlyFile("fastecho.dat", refused));
  platform::Identity identity = platform::Identity::kUnknown;
  // Comparing by name meets the same refusal as an open, even though first is a handle on that
  // very file.
  EXPECT_EQ(platform::kAccessDenied,
            platform::CompareFileWithName(first, "fastecho.dat", identity));
  // Asked through the other handle: the pending deletion belongs to the file, so each handle on it
  // reports it.
  EXPECT_EQ(kSuccess, platform::QueryDeletionPending(second, pending));
  EXPECT_TRUE(pending);

  // One of two handles; the name has to outlast this close and go with the next.
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(first));
  EXPECT_TRUE(MemoryPlatform::HasFile("fastecho.dat"));
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(second));
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.dat"));

  MemoryPlatform::DeleteWhileOpen("idle.dat");
  EXPECT_FALSE(MemoryPlatform::HasFile("idle.dat")) << "no handle held it";
}

}  // namespace
}  // namespace tavrin::testing
