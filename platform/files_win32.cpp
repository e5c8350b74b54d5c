#include "platform/files.h"

#include <windows.h>
// After windows.h, which it needs.
#include <winternl.h>

#include <algorithm>
#include <string>

#include "platform/support_win32.h"

namespace tavrin::platform {

namespace {

using win32::ToHandle;

// Transfers are split so that each fits a DWORD count on any build.
constexpr std::size_t kMaxTransferChunk = 0x40000000;

ErrorNumber OpenWith(std::string_view path, DWORD access, DWORD share, DWORD disposition,
                     FileHandle& file) {
  std::string name(path);
  HANDLE handle = CreateFileA(name.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ErrorNumber error = win32::LastErrorNumber();
    file = FileHandle{};
    return error;
  }
  file.value = reinterpret_cast<std::intptr_t>(handle);
  return kSuccess;
}

// Everything shared, deletion and renaming too: while tavrin runs, another
// program may replace the files it holds open, and a program that opens
// them asking for delete access must not make tavrin's own open fail.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

ErrorNumber OpenSharedFile(std::string_view path, FileHandle& file) {
  // Asking for write access is what makes a read-only file fail with
  // ERROR_ACCESS_DENIED.
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, kShareEverything, OPEN_EXISTING, file);
}

ErrorNumber OpenReadOnlyFile(std::string_view path, FileHandle& file) {
  return OpenWith(path, GENERIC_READ, kShareEverything, OPEN_EXISTING, file);
}

ErrorNumber OpenOutputFile(std::string_view path, FileHandle& file, bool& regular) {
  regular = false;
  // OPEN_ALWAYS keeps an existing file's bytes until TruncateFile. Writing
  // is shared too: a name that is a link to a file the caller holds open
  // for writing must open here so that CompareFiles can tell, rather than
  // fail with a sharing violation. GetFileInformationByHandle, behind
  // CompareFiles, needs the right to read attributes, which GENERIC_WRITE
  // does not grant.
  const ErrorNumber error = OpenWith(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, file);
  // A device such as NUL, or a pipe, is no file on a disk.
  if (error == kSuccess) regular = GetFileType(ToHandle(file)) == FILE_TYPE_DISK;
  return error;
}

ErrorNumber TruncateFile(FileHandle file) {
  if (SetFilePointer(ToHandle(file), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(ToHandle(file))) {
    return win32::LastErrorNumber();
  }
  return kSuccess;
}

ErrorNumber CompareFiles(FileHandle first, FileHandle second, Identity& identity) {
  identity = CompareFileIds(win32::FileIdOf(ToHandle(first)), win32::FileIdOf(ToHandle(second)));
  return kSuccess;
}

ErrorNumber CompareFileWithName(FileHandle file, std::string_view path, Identity& identity) {
  identity = Identity::kUnknown;
  FileHandle named;
  // Only the attributes: this open asks for no access that another
  // program's sharing could deny.
  const ErrorNumber error =
      OpenWith(path, FILE_READ_ATTRIBUTES, kShareEverything, OPEN_EXISTING, named);
  if (error != kSuccess) return error;
  identity = CompareFileIds(win32::FileIdOf(ToHandle(file)), win32::FileIdOf(ToHandle(named)));
  CloseHandle(ToHandle(named));
  return kSuccess;
}

ErrorNumber CreateNewFile(std::string_view path, FileHandle& file) {
  // CREATE_NEW fails on any existing name, a link included, and follows
  // none.
  return OpenWith(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, CREATE_NEW, file);
}

ErrorNumber CopyFileAttributes(FileHandle source, FileHandle target) {
  // The attributes a copy carries over, as CopyFile does; read-only cannot
  // occur, since the source is open for writing.
  constexpr DWORD kCopied = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(source), &info)) return win32::LastErrorNumber();
  // Through the handle, since the name may have been swapped meanwhile; by
  // the native call, which kernel32's SetFileInformationByHandle wraps from
  // Vista on, so that the program still runs on Windows XP. Times of zero
  // are left as they are.
  FILE_BASIC_INFORMATION basic = {};
  basic.FileAttributes = info.dwFileAttributes & kCopied;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  IO_STATUS_BLOCK status;
  const NTSTATUS result =
      NtSetInformationFile(ToHandle(target), &status, &basic, sizeof basic, FileBasicInformation);
  if (result < 0) return win32::ErrorNumberOf(RtlNtStatusToDosError(result));
  return kSuccess;
}

ErrorNumber RenameReplacing(std::string_view from, std::string_view to) {
  const std::string target(to);
  // NTFS refuses to move over a read-only file, but not every system that
  // serves a drive does (wine replaces it), so the attribute is checked.
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kAccessDenied;
  }
  if (!MoveFileExA(std::string(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return win32::LastErrorNumber();
  }
  return kSuccess;
}

ErrorNumber RemoveFile(std::string_view path) {
  if (!DeleteFileA(std::string(path).c_str())) return win32::LastErrorNumber();
  return kSuccess;
}

ErrorNumber SeekFile(FileHandle file, std::uint64_t position) {
  LONG high = static_cast<LONG>(position >> 32);
  LONG low = static_cast<LONG>(position & 0xFFFFFFFFu);
  // With a high part, INVALID_SET_FILE_POINTER is also a valid low half;
  // only the last error tells the two apart, so it is cleared first.
  SetLastError(ERROR_SUCCESS);
  DWORD result = SetFilePointer(ToHandle(file), low, &high, FILE_BEGIN);
  if (result == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    return win32::LastErrorNumber();
  }
  return kSuccess;
}

ErrorNumber ReadFileBytes(FileHandle file, std::uint8_t* buffer, std::size_t count,
                          std::size_t& done) {
  done = 0;
  while (done < count) {
    DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxTransferChunk));
    DWORD got = 0;
    if (!ReadFile(ToHandle(file), buffer + done, chunk, &got, nullptr)) {
      return win32::LastErrorNumber();
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return kSuccess;
}

ErrorNumber WriteFileBytes(FileHandle file, const std::uint8_t* buffer, std::size_t count,
                           std::size_t& done) {
  done = 0;
  while (done < count) {
    DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxTransferChunk));
    DWORD put = 0;
    if (!WriteFile(ToHandle(file), buffer + done, chunk, &put, nullptr)) {
      return win32::LastErrorNumber();
    }
    // Nothing stored and no error: the caller sees the short count.
    if (put == 0) break;
    done += put;
  }
  return kSuccess;
}

ErrorNumber QueryFileSize(FileHandle file, std::uint64_t& size) {
  DWORD high = 0;
  // As with seeking, INVALID_FILE_SIZE is a valid low half of a large size.
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetFileSize(ToHandle(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    return win32::LastErrorNumber();
  }
  size = (static_cast<std::uint64_t>(high) << 32) | low;
  return kSuccess;
}

namespace {

OVERLAPPED AtOffset(std::uint64_t offset) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

}  // namespace

ErrorNumber TryLockFileByte(FileHandle file, std::uint64_t offset, LockKind kind, bool& held) {
  held = false;
  // The lock belongs to the handle, and another handle of this process
  // meets it as one of another process would.
  OVERLAPPED where = AtOffset(offset);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                      (kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : DWORD{0});
  if (LockFileEx(ToHandle(file), flags, 0, 1, 0, &where)) {
    held = true;
    return kSuccess;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return kSuccess;
  return win32::ErrorNumberOf(error);
}

ErrorNumber UnlockFileByte(FileHandle file, std::uint64_t offset) {
  // Closing the handle would release the lock too, but only when the
  // system gets to it; Windows asks for every lock to be released by the
  // program itself.
  OVERLAPPED where = AtOffset(offset);
  if (!UnlockFileEx(ToHandle(file), 0, 1, 0, &where)) return win32::LastErrorNumber();
  return kSuccess;
}

ErrorNumber QueryDeletionPending(FileHandle file, bool& pending) {
  pending = false;
  // By the native call, present since NT, so that the program still runs on
  // Windows XP.
  FILE_STANDARD_INFORMATION standard = {};
  IO_STATUS_BLOCK status;
  const NTSTATUS result = NtQueryInformationFile(ToHandle(file), &status, &standard,
                                                 sizeof standard, FileStandardInformation);
  if (result < 0) return win32::ErrorNumberOf(RtlNtStatusToDosError(result));
  pending = standard.DeletePending != FALSE;
  return kSuccess;
}

ErrorNumber CloseFileHandle(FileHandle file) {
  // The unopened value is also the current-process pseudo handle, which
  // CloseHandle would accept without complaint.
  if (file.value == FileHandle{}.value) return kInvalidHandle;
  if (!CloseHandle(ToHandle(file))) return win32::LastErrorNumber();
  return kSuccess;
}

}  // namespace tavrin::platform
