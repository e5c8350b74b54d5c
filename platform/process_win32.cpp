#include "platform/process.h"

#include <windows.h>

#include <utility>

// mingw-w64's start-up code expands wildcards in the command line unless
// this says not to, and whether it does by default depends on how the
// toolchain was built. Expanded, "/?" becomes the name of a one-letter file
// in the drive's root, and a request for help would run the whole job.
extern "C" {
int _dowildcard = 0;
}

namespace tavrin::platform {
namespace {

FailureHook failureHook;

}  // namespace

void EndProcess(int exitCode) {
  // Console and file writes go straight to WriteFile, so there is no
  // buffer left to flush here.
  ExitProcess(static_cast<UINT>(exitCode));
}

void SetFailureHook(FailureHook hook) { failureHook = hook; }

FailureHook TakeFailureHook() { return std::exchange(failureHook, FailureHook{}); }

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace tavrin::platform
