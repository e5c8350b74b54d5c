#include "run/run_sequence.h"
#include "tests/support/memory_platform.h"
#include "tests/support/memory_platform_internal.h"

namespace tavrin::testing {

RunResult RunToEnd() {
  internal::StartRun();
  RunResult result;
  // A std::bad_alloc that no step catches leaves the run and fails the test.
  internal::CountAllocations(true);
  try {
    RunSequence();
  } catch (const ProcessEnded& ended) {
    result.exitCode = ended.exitCode;
  } catch (...) {
    internal::CountAllocations(false);
    throw;
  }
  internal::CountAllocations(false);
  result.console = MemoryPlatform::Console();
  result.standardError = MemoryPlatform::StandardError();
  return result;
}

}  // namespace tavrin::testing
