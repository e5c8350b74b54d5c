#include "platform/support_win32.h"

#include <windows.h>

namespace tavrin::platform::win32 {

namespace {

// A call that failed without setting an error would otherwise read as
// success; report it as a general failure instead.
constexpr ErrorNumber kUnexplainedFailure = ERROR_GEN_FAILURE;

}  // namespace

ErrorNumber ErrorNumberOf(unsigned long code) {
  // Our numbering is the Windows one.
  if (code == ERROR_SUCCESS) return kUnexplainedFailure;
  return static_cast<ErrorNumber>(code);
}

ErrorNumber LastErrorNumber() { return ErrorNumberOf(GetLastError()); }

FileId FileIdOf(void* handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FileId{};
  return FileIdFromInformation(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
}

}  // namespace tavrin::platform::win32
