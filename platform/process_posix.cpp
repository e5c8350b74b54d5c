#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tavrin::platform {

void EndProcess(int exitCode) {
  // Console text goes straight to the descriptor; this only catches what a
  // library may have left in the stdio buffers.
  std::fflush(stdout);
  std::exit(exitCode);
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace tavrin::platform
