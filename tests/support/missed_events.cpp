// A test whose planned event never came did not do what it says: the
// failure or the change it planned never happened, and whatever it then
// checks held without it. Every test that links this file fails for one.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_platform.h"

namespace tavrin::testing {
namespace {

class MissedEventCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& event : MemoryPlatform::TakeMissedEvents()) {
      ADD_FAILURE() << "a run went by without " << event;
    }
  }
};

// Appended before main runs: the listeners' owner takes it over.
const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new MissedEventCheck);
  return true;
}();

}  // namespace
}  // namespace tavrin::testing
