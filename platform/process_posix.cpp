#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tavrin::platform {
namespace {

FailureHook failureHook;

}  // namespace

void EndProcess(int exitCode) {
  // Console text goes straight to the descriptor; this only catches what a
  // library may have left in the stdio buffers.
  std::fflush(stdout);
  std::exit(exitCode);
}

void SetFailureHook(FailureHook hook) { failureHook = hook; }

FailureHook TakeFailureHook() { return std::exchange(failureHook, FailureHook{}); }

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace tavrin::platform
