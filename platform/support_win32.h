#ifndef TAVRIN_PLATFORM_SUPPORT_WIN32_H_
#define TAVRIN_PLATFORM_SUPPORT_WIN32_H_

// Shared by the Win32 implementation files only; kept free of windows.h so
// that its macros stay inside the files that need them.

#include "platform/error.h"
#include "platform/files.h"

namespace tavrin::platform::win32 {

// The calling thread's last Windows error, as our error number. Call it
// right after the failed call, before anything else can overwrite it.
ErrorNumber LastErrorNumber();

// The HANDLE behind a file handle, as void*, which HANDLE is.
inline void* ToHandle(FileHandle file) { return reinterpret_cast<void*>(file.value); }

// Whether two open handles stand for one file: the same volume serial
// number and file index. The handles are HANDLEs, passed as void*.
ErrorNumber IsSameFile(void* first, void* second, bool& same);

}  // namespace tavrin::platform::win32

#endif  // TAVRIN_PLATFORM_SUPPORT_WIN32_H_
