#ifndef TAVRIN_PLATFORM_PROCESS_H_
#define TAVRIN_PLATFORM_PROCESS_H_

namespace tavrin::platform {

// Ends the process with the exit code; standard output is already flushed.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_PROCESS_H_
