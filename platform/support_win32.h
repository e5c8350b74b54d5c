#ifndef TAVRIN_PLATFORM_SUPPORT_WIN32_H_
#define TAVRIN_PLATFORM_SUPPORT_WIN32_H_

// Shared by the Win32 implementation files only; kept free of windows.h so
// that its macros stay inside the files that need them.

#include <cstdint>

#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace tavrin::platform::win32 {

// A Windows error code as our error number; a code of success, from a call
// that failed without saying why, is a general failure.
ErrorNumber ErrorNumberOf(unsigned long code);

// The calling thread's last Windows error, as our error number. Call it
// right after the failed call, before anything else can overwrite it.
ErrorNumber LastErrorNumber();

// The HANDLE behind a file handle, as void*, which HANDLE is.
inline void* ToHandle(FileHandle file) { return reinterpret_cast<void*>(file.value); }

// A file's numbers from the fields of its BY_HANDLE_FILE_INFORMATION: the
// volume serial number, and the file index in two halves. A file index
// whose low half is 0 is still a number.
constexpr FileId FileIdFromInformation(std::uint32_t volumeSerialNumber,
                                       std::uint32_t fileIndexHigh, std::uint32_t fileIndexLow) {
  return FileId{volumeSerialNumber, (std::uint64_t{fileIndexHigh} << 32) | fileIndexLow};
}

// The volume serial number and file index of an open HANDLE, passed as
// void*; both 0 when the system cannot give them.
FileId FileIdOf(void* handle);

}  // namespace tavrin::platform::win32

#endif  // TAVRIN_PLATFORM_SUPPORT_WIN32_H_
