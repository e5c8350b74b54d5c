#include "platform/process.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // libstdc++ for mingw already defines it
#define NOMINMAX
#endif
#include <windows.h>

namespace tavrin::platform {

void EndProcess(int exitCode) {
  // Console and file writes go straight to WriteFile, so there is no
  // buffer left to flush here.
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace tavrin::platform
