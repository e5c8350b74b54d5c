#ifndef TAVRIN_PLATFORM_PROCESS_H_
#define TAVRIN_PLATFORM_PROCESS_H_

#include <cstdint>

#include "platform/error.h"

namespace tavrin::platform {

// Ends the process with the exit code; standard output is already flushed.
[[noreturn]] void EndProcess(int exitCode);

// What the program asks to be done once more when it ends with a run-time
// error (its log line, say): call(context, number, site). The one piece of
// the program's own state kept here, since the failure that needs it may
// come from any layer; the run sets it and the failure takes it.
struct FailureHook {
  void (*call)(void* context, ErrorNumber number, std::uint32_t site) = nullptr;
  void* context = nullptr;
};

// Replaces the hook; an empty one clears it.
void SetFailureHook(FailureHook hook);

// The hook, taken out: until it is set again, every later call gets an
// empty one, so that a failure within the hook cannot call it again.
FailureHook TakeFailureHook();

// This process's number, unique among the running ones.
std::uint32_t CurrentProcessId();

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_PROCESS_H_
