// Replays every input the fuzzer once found a fault with, kept in
// fuzz/regressions/, through the same split and run as the fuzz target. Each
// must now end as any run may: the sanitizer build also checks that it does
// so without undefined behaviour.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fuzz_input.h"

namespace tavrin {
namespace {

std::filesystem::path RegressionsDir() {
  return std::filesystem::path(TAVRIN_GOLDEN_DIR) / ".." / ".." / "fuzz" / "regressions";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(RegressionsDir())) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << RegressionsDir();
  for (const std::filesystem::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    EXPECT_EQ("", testing::RunFuzzInput(ReadAll(input)));
  }
}

// The layout that the kept inputs were written in must not drift.
TEST(FuzzRegressions, SplitAndJoinAreInverse) {
  testing::FuzzInput input;
  input.flags = testing::kUseSubdirectories | testing::kInjectFailure;
  input.today = {2001, 12, 31};
  input.failingOperation = 0x1234;
  input.failingError = 5;
  input.secondFailingOperation = 0xABCD;
  input.secondFailingError = 0;
  input.settings = "[main]\r\n";
  input.config = std::string("cfg\0bytes", 9);
  input.stat = "dat";
  const std::string bytes = testing::JoinFuzzInput(input);
  EXPECT_EQ(std::string("\xA0\x1F\x0B\x1E\x34\x12\x05\xCD\xAB\x00", 10), bytes.substr(0, 10));
  const testing::FuzzInput back = testing::SplitFuzzInput(bytes);
  EXPECT_EQ(input.flags, back.flags);
  EXPECT_EQ(2001, back.today.year);
  EXPECT_EQ(12, back.today.month);
  EXPECT_EQ(31, back.today.day);
  EXPECT_EQ(0x1234, back.failingOperation);
  EXPECT_EQ(5u, back.failingError);
  EXPECT_EQ(0xABCD, back.secondFailingOperation);
  EXPECT_EQ(0u, back.secondFailingError);
  EXPECT_EQ(input.settings, back.settings);
  EXPECT_EQ(input.config, back.config);
  EXPECT_EQ(input.stat, back.stat);

  // Missing files: flags for the first two, too few parts for the last.
  input.settings.reset();
  input.config.reset();
  input.stat.reset();
  const testing::FuzzInput none = testing::SplitFuzzInput(testing::JoinFuzzInput(input));
  EXPECT_FALSE(none.settings.has_value());
  EXPECT_FALSE(none.config.has_value());
  EXPECT_FALSE(none.stat.has_value());
  EXPECT_FALSE(testing::SplitFuzzInput("").stat.has_value());
}

}  // namespace
}  // namespace tavrin
