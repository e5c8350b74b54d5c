#include "platform/file_copy.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/support_win32.h"

namespace tavrin::platform {

namespace {

using win32::ToHandle;

constexpr DWORD kCopyChunk = 64 * 1024;

// The attributes a copy carries over, as CopyFile does; read-only cannot
// occur, since the source is open for writing.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsOpen(FileHandle file) { return file.value != FileHandle{}.value; }

// Emptying the target would destroy a file the run still needs when the
// target's name is a link to it.
ErrorNumber IsProtected(HANDLE target, FileHandle source, FileHandle keep, bool& same) {
  ErrorNumber error = win32::IsSameFile(target, ToHandle(source), same);
  if (error != kSuccess || same || !IsOpen(keep)) return error;
  return win32::IsSameFile(target, ToHandle(keep), same);
}

// Reads the source through its own handle from the start: CopyFile would
// open it again by name, sharing only reading, which fails with a sharing
// violation while the handle the run holds may write.
ErrorNumber FillTarget(HANDLE from, HANDLE to) {
  if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      SetFilePointer(to, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(to)) {
    return win32::LastErrorNumber();
  }
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), kCopyChunk, &got, nullptr)) {
      return win32::LastErrorNumber();
    }
    if (got == 0) return kSuccess;
    DWORD done = 0;
    while (done < got) {
      DWORD put = 0;
      if (!WriteFile(to, buffer.data() + done, got - done, &put, nullptr)) {
        return win32::LastErrorNumber();
      }
      if (put == 0) return ERROR_DISK_FULL;
      done += put;
    }
  }
}

}  // namespace

ErrorNumber CopyOpenFile(FileHandle source, std::string_view target, FileHandle keep) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(source), &info)) {
    return win32::LastErrorNumber();
  }
  const std::string name(target);
  // OPEN_ALWAYS: an existing target keeps its bytes until it is known not
  // to be a FastEcho file. A read-only target fails here with access denied.
  HANDLE to =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) return win32::LastErrorNumber();
  bool same = false;
  ErrorNumber error = IsProtected(to, source, keep, same);
  if (error != kSuccess || same) {
    CloseHandle(to);
    return error != kSuccess ? error : kAccessDenied;
  }

  error = FillTarget(ToHandle(source), to);
  if (!CloseHandle(to) && error == kSuccess) error = win32::LastErrorNumber();
  if (error == kSuccess &&
      !SetFileAttributesA(name.c_str(), info.dwFileAttributes & kCopiedAttributes
                                            ? info.dwFileAttributes & kCopiedAttributes
                                            : FILE_ATTRIBUTE_NORMAL)) {
    error = win32::LastErrorNumber();
  }
  // As with CopyFile, a failed copy leaves no half-written target.
  if (error != kSuccess) DeleteFileA(name.c_str());
  return error;
}

}  // namespace tavrin::platform
