#include "platform/file_copy.h"

#include <windows.h>

#include <string>

#include "platform/support_win32.h"

namespace tavrin::platform {

ErrorNumber CopyFileReplacing(std::string_view source,
                              std::string_view target) {
  std::string from(source);
  std::string to(target);
  // FALSE: an existing target is replaced. CopyFileA itself refuses a
  // read-only target with ERROR_ACCESS_DENIED.
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    return win32::LastErrorNumber();
  }
  return kSuccess;
}

}  // namespace tavrin::platform
