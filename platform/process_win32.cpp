#include "platform/process.h"

#include <windows.h>

namespace tavrin::platform {

void EndProcess(int exitCode) {
  // Console and file writes go straight to WriteFile, so there is no
  // buffer left to flush here.
  ExitProcess(static_cast<UINT>(exitCode));
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace tavrin::platform
