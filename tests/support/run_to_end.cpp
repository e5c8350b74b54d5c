#include <new>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "tests/support/memory_platform.h"
#include "tests/support/memory_platform_internal.h"

namespace tavrin::testing {

RunResult RunToEnd(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tavrin"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  internal::StartRun();
  RunResult result;
  // A std::bad_alloc that no step catches leaves the run and fails the test.
  internal::CountAllocations(true);
  try {
    RunSequence(static_cast<int>(argv.size() - 1), argv.data());
  } catch (const ProcessEnded& ended) {
    result.exitCode = ended.exitCode;
  } catch (...) {
    internal::CountAllocations(false);
    std::set_new_handler(nullptr);
    throw;
  }
  internal::CountAllocations(false);
  // The run's new-handler ends a run; it must not outlive it.
  std::set_new_handler(nullptr);
  result.console = MemoryPlatform::Console();
  result.standardError = MemoryPlatform::StandardError();
  return result;
}

}  // namespace tavrin::testing
