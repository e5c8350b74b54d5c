#include "platform/support_win32.h"

#include <windows.h>

namespace tavrin::platform::win32 {

namespace {

// A call that failed without setting an error would otherwise read as
// success; report it as a general failure instead.
constexpr ErrorNumber kUnexplainedFailure = ERROR_GEN_FAILURE;

}  // namespace

ErrorNumber LastErrorNumber() {
  // Our numbering is the Windows one.
  DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) return kUnexplainedFailure;
  return static_cast<ErrorNumber>(code);
}

ErrorNumber IsSameFile(void* first, void* second, bool& same) {
  same = false;
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  if (!GetFileInformationByHandle(first, &a) || !GetFileInformationByHandle(second, &b)) {
    return LastErrorNumber();
  }
  same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
  return kSuccess;
}

}  // namespace tavrin::platform::win32
