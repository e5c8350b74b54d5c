// The control side of the in-memory platform, which every whole-run test
// leans on: numbering and failing operations, captures, handles, Reset.

#include "tests/support/memory_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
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

class MemoryPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoryPlatform::Reset(); }
};

TEST_F(MemoryPlatformTest, FailOperationCountsEveryCallFromOne) {
  MemoryPlatform::SetFile("tavrin.ini", "abc");
  MemoryPlatform::FailOperation(3, platform::kAccessDenied);
  MemoryPlatform::FailOperation(5, platform::kDiskFull);

  platform::ClearConsoleWindow();                           // 1
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("one "));  // 2
  EXPECT_EQ(platform::kAccessDenied,
            platform::WriteConsoleText("lost "));  // 3
  FileHandle file;
  EXPECT_EQ(kSuccess, platform::OpenReadOnlyFile("tavrin.ini", file));  // 4
  std::uint8_t buffer[8];
  std::size_t done = 99;
  EXPECT_EQ(platform::kDiskFull, platform::ReadFileBytes(file, buffer, sizeof buffer, done));  // 5
  EXPECT_EQ(0u, done);
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(file));  // 6

  EXPECT_EQ("one ", MemoryPlatform::Console());
  EXPECT_EQ(6u, MemoryPlatform::OperationCount());
  const std::vector<Operation> expected = {Operation::kClearConsole, Operation::kWriteConsole,
                                           Operation::kWriteConsole, Operation::kOpenReadOnly,
                                           Operation::kRead,         Operation::kClose};
  EXPECT_EQ(expected, MemoryPlatform::OperationLog());
}

TEST_F(MemoryPlatformTest, ErrorZeroMakesTransfersShortWithoutAnError) {
  MemoryPlatform::SetFile("fastecho.dat", "abcd");
  FileHandle file;
  ASSERT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", file));  // 1
  MemoryPlatform::FailOperation(2, 0);
  MemoryPlatform::FailOperation(3, 0);

  std::uint8_t buffer[4];
  std::size_t done = 99;
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(file, buffer, 4, done));
  EXPECT_EQ(0u, done);
  const std::uint8_t zz[2] = {'z', 'z'};
  done = 99;
  EXPECT_EQ(kSuccess, platform::WriteFileBytes(file, zz, 2, done));
  EXPECT_EQ(0u, done);
  EXPECT_EQ("abcd", MemoryPlatform::FileBytes("fastecho.dat"));

  // Neither moved the position.
  EXPECT_EQ(kSuccess, platform::ReadFileBytes(file, buffer, 4, done));
  EXPECT_EQ(4u, done);
  EXPECT_EQ('a', buffer[0]);
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(file));
}

TEST_F(MemoryPlatformTest, FailEveryHitsEachCallOfItsKind) {
  MemoryPlatform::FailEvery(Operation::kObtainMemory, 0);
  MemoryPlatform::FailEvery(Operation::kWriteStandardError, 5);
  EXPECT_EQ(nullptr, platform::ObtainMemory(0));
  EXPECT_EQ(nullptr, platform::ObtainMemory(16));
  EXPECT_EQ(5u, platform::WriteStandardError("x"));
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
  ASSERT_EQ(kSuccess, platform::OpenOutputFile("b", second, regular));
  EXPECT_NE(first.value, second.value);
  EXPECT_EQ(2, MemoryPlatform::OpenHandleCount());

  EXPECT_EQ(kSuccess, platform::CloseFileHandle(first));
  EXPECT_EQ(1, MemoryPlatform::OpenHandleCount());
  EXPECT_EQ(platform::kInvalidHandle, platform::CloseFileHandle(first));

  // A failing close still lets go of the handle, as close(2) does.
  MemoryPlatform::FailOperation(MemoryPlatform::OperationCount() + 1, 6);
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

  MemoryPlatform::SetFreeSpace(std::int64_t{5} << 32);
  EXPECT_EQ(kSuccess, platform::QueryFreeDiskSpace(bytes));
  EXPECT_EQ(std::int64_t{5} << 32, bytes);

  MemoryPlatform::SetFreeSpace(std::nullopt);
  EXPECT_NE(kSuccess, platform::QueryFreeDiskSpace(bytes));
  EXPECT_EQ(-1, bytes);
}

TEST_F(MemoryPlatformTest, ResetForgetsEverything) {
  MemoryPlatform::SetFile("fastecho.cfg", "x");
  MemoryPlatform::SetReadOnlyDirectory("");
  MemoryPlatform::SetDate({2024, 2, 29});
  MemoryPlatform::SetFreeSpace(std::nullopt);
  MemoryPlatform::FailEvery(Operation::kWriteConsole, 5);
  FileHandle file;
  ASSERT_EQ(kSuccess, platform::OpenReadOnlyFile("fastecho.cfg", file));

  MemoryPlatform::Reset();
  EXPECT_TRUE(MemoryPlatform::FileNames().empty());
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  EXPECT_EQ(0u, MemoryPlatform::OperationCount());
  EXPECT_EQ(kSuccess, platform::WriteConsoleText("ok"));
  bool regular = false;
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

  MemoryPlatform::UseWindowsSharing(true);
  EXPECT_EQ(32u, MemoryPlatform::OpenAsCopySource("fastecho.dat"));
  FileHandle other;
  EXPECT_EQ(kSuccess, platform::OpenSharedFile("fastecho.dat", other))
      << "opens that share writing still work";
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(other));

  EXPECT_EQ(kSuccess, platform::CloseFileHandle(held));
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
  bool pending = true;
  EXPECT_EQ(kSuccess, platform::QueryDeletionPending(first, pending));
  EXPECT_FALSE(pending);

  MemoryPlatform::DeleteWhileOpen("fastecho.dat");
  EXPECT_TRUE(MemoryPlatform::HasFile("fastecho.dat"));
  FileHandle refused;
  EXPECT_EQ(platform::kAccessDenied, platform::OpenReadOnlyFile("fastecho.dat", refused));
  platform::Identity identity = platform::Identity::kUnknown;
  EXPECT_EQ(platform::kAccessDenied,
            platform::CompareFileWithName(first, "fastecho.dat", identity));
  EXPECT_EQ(kSuccess, platform::QueryDeletionPending(second, pending));
  EXPECT_TRUE(pending);

  EXPECT_EQ(kSuccess, platform::CloseFileHandle(first));
  EXPECT_TRUE(MemoryPlatform::HasFile("fastecho.dat"));
  EXPECT_EQ(kSuccess, platform::CloseFileHandle(second));
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.dat"));

  MemoryPlatform::DeleteWhileOpen("idle.dat");
  EXPECT_FALSE(MemoryPlatform::HasFile("idle.dat")) << "no handle held it";
}

}  // namespace
}  // namespace tavrin::testing
