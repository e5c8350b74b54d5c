#include "tests/support/memory_platform.h"

#include "run/run_sequence.h"
#include "tests/support/memory_platform_internal.h"

namespace tavrin::testing {

RunResult RunToEnd() {
  internal::StartRun();
  RunResult result;
  try {
    RunSequence();
  } catch (const ProcessEnded& ended) {
    result.exitCode = ended.exitCode;
  }
  result.console = MemoryPlatform::Console();
  result.standardError = MemoryPlatform::StandardError();
  return result;
}

}  // namespace tavrin::testing
