#ifndef TAVRIN_PLATFORM_PROCESS_H_
#define TAVRIN_PLATFORM_PROCESS_H_

#include <cstdint>

namespace tavrin::platform {

// Ends the process with the exit code; standard output is already flushed.
[[noreturn]] void EndProcess(int exitCode);

// This process's number, unique among the running ones.
std::uint32_t CurrentProcessId();

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_PROCESS_H_
