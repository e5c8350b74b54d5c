/*
 * Tests appending to a file on the in-memory platform. Append opens the name, asks for its size
 * and hands that size to AppendWhole with the bytes, so the writer knows how long the file was
 * before. A run-time error surfaces as a thrown ProcessEnded, which Append turns into the exit
 * code that the tests compare. Files and planned failures are shared state, reset before each test
 * and again for each failure case.
 */
#include "report/append_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure_sites.h"
#include "platform/files.h"
#include "tests/support/memory_platform.h"

namespace tavrin {
namespace {

using testing::First;
using testing::MemoryPlatform;
using testing::Operation;
using testing::ProcessEnded;

// Shows up in the error line as 00030010, which the failure test expects.
constexpr std::uint32_t kSite = sites::kReportCreate;

class AppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoryPlatform::Reset(); }
};

// Opens name, appends text and closes it, as the run does; the exit code
// of a run-time error, or -1.
int Append(std::string_view name, std::string_view text, const InputFiles& inputs = {},
           const InputIds& ids = {}) {
  try {
    const AppendFile file = OpenAppendFile(name, inputs, ids, kSite);
    std::uint64_t size = 0;
    EXPECT_EQ(platform::kSuccess, platform::QueryFileSize(file.handle, size));
    AppendWhole(file, size, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), kSite);
    platform::CloseFileHandle(file.handle);
  } catch (const ProcessEnded& end) {
    return end.exitCode;
  }
  return -1;
}

TEST_F(AppendFileTest, AppendsToWhatIsThereAndCreatesWhatIsNot) {
  EXPECT_EQ(-1, Append("new.log", "one\n"));
  EXPECT_EQ(-1, Append("new.log", "two\n"));
  EXPECT_EQ("one\ntwo\n", MemoryPlatform::FileBytes("new.log"));
}

TEST_F(AppendFileTest, AWriteThatFailsLeavesTheFileAsItWas) {
  struct Case {
    bool torn;  // stores a part and says so; else fails with the error
    platform::ErrorNumber error;
    int exitCode;
  };
  // A write that falls short with error 0 ends as 101, torn or not; a system error keeps its own
  // number, so kDiskFull gives 112.
  for (const Case c :
       {Case{true, 0, 101}, Case{false, 0, 101}, Case{false, platform::kDiskFull, 112}}) {
    MemoryPlatform::Reset();
    MemoryPlatform::SetFile("counts.csv", "kept\r\n");
    const auto write = First(Operation::kWrite).Of("counts.csv");
    if (c.torn) {
      // Stores 4 of the 12 bytes: unless they are taken back, "half" would stay behind the kept
      // line.
      MemoryPlatform::Tear(write, 4);
    } else {
      MemoryPlatform::Fail(write, c.error);
    }
    EXPECT_EQ(c.exitCode, Append("counts.csv", "half a row\r\n"));
    EXPECT_EQ("kept\r\n", MemoryPlatform::FileBytes("counts.csv"));
    EXPECT_EQ("Runtime error " + std::to_string(c.exitCode) + " at 00030010 TID=1.\r\n",
              MemoryPlatform::StandardError());
  }
}

TEST_F(AppendFileTest, ANameThatLeadsToAFastEchoFileIsRefusedUnwritten) {
  MemoryPlatform::SetFile("fe/fastecho.dat", "counters");
  // Both names lead to one file, so comparing names would not catch it; the ids taken from the
  // open input do.
  MemoryPlatform::LinkFile("fe/fastecho.dat", "tavrin.log");
  platform::FileHandle stat;
  ASSERT_EQ(platform::kSuccess, platform::OpenSharedFile("fe/fastecho.dat", stat));
  InputFiles inputs;
  inputs.statFile = stat;
  inputs.statName = "fe/fastecho.dat";
  InputIds ids;
  ASSERT_EQ(platform::kSuccess, QueryInputIds(inputs, ids));
  EXPECT_EQ(5, Append("tavrin.log", "a line\n", inputs, ids));
  EXPECT_EQ("counters", MemoryPlatform::FileBytes("fe/fastecho.dat"));
}

}  // namespace
}  // namespace tavrin
