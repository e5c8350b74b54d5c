#include "platform/files.h"

#include <windows.h>
// After windows.h, which it needs.
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/support_win32.h"

namespace tavrin::platform {

namespace {

using win32::ToHandle;

// Transfers are split so that each fits a DWORD count on any build.
constexpr std::size_t kMaxTransferChunk = 0x40000000;

ErrorNumber OpenWith(std::string_view path, DWORD access, DWORD share, DWORD disposition,
                     FileHandle& file, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  std::string name(path);
  HANDLE handle = CreateFileA(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ErrorNumber error = win32::LastErrorNumber();
    file = FileHandle{};
    return error;
  }
  file.value = reinterpret_cast<std::intptr_t>(handle);
  return kSuccess;
}

// Everything shared, deletion and renaming too: while this program runs,
// another may replace the files it holds open, and a program that opens
// them asking for delete access must not make this program's open fail.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ErrorNumber ErrorOfStatus(NTSTATUS status) {
  return win32::ErrorNumberOf(RtlNtStatusToDosError(status));
}

// A name as the native calls take it: the full path under \??\, where the
// drive letters and shares live.
std::wstring NativePathOf(std::string_view path) {
  const std::string name(path);
  const DWORD needed = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::string full(needed, '\0');
  const DWORD length = GetFullPathNameA(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::wstring();
  full.resize(length);
  if (full.size() > 2 && full[0] == '\\' && full[1] == '\\') {
    full = "UNC" + full.substr(1);
  }
  full = "\\??\\" + full;
  const int wide =
      MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), nullptr, 0);
  if (wide <= 0) return std::wstring();
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), result.data(), wide);
  return result;
}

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
  // does not grant. Deletion is shared as well, so that a program that
  // removes or renames an output file while it is written (a sync client,
  // a viewer's cleanup) is not refused.
  const ErrorNumber error =
      OpenWith(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareEverything, OPEN_ALWAYS, file);
  // A device such as NUL, or a pipe, is no file on a disk.
  if (error == kSuccess) regular = GetFileType(ToHandle(file)) == FILE_TYPE_DISK;
  return error;
}

// FILE_APPEND_DATA alone would append by itself, but would not let the
// caller cut back a write that failed half way; the caller seeks instead.
ErrorNumber OpenAppendFile(std::string_view path, FileHandle& file, bool& regular) {
  return OpenOutputFile(path, file, regular);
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

ErrorNumber QueryFileId(FileHandle file, FileId& id) {
  id = win32::FileIdOf(ToHandle(file));
  return kSuccess;
}

ErrorNumber QueryNameFileId(std::string_view path, FileId& id) {
  id = FileId{};
  FileHandle named;
  // Only the attributes, as CompareFileWithName asks.
  const ErrorNumber error =
      OpenWith(path, FILE_READ_ATTRIBUTES, kShareEverything, OPEN_EXISTING, named);
  if (error != kSuccess) return error;
  id = win32::FileIdOf(ToHandle(named));
  CloseHandle(ToHandle(named));
  return kSuccess;
}

ErrorNumber CreateNewFile(std::string_view path, FileHandle& file) {
  // CREATE_NEW fails on any existing name, a link included, and follows
  // none. With DELETE access held, a scanner or indexer that opens the file
  // meanwhile must share deletion, so the rename and the removal through
  // this handle cannot be blocked by it.
  return OpenWith(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_READ, CREATE_NEW,
                  file, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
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
  if (result < 0) return ErrorOfStatus(result);
  return kSuccess;
}

ErrorNumber CopyFileOwner(std::string_view, FileHandle) {
  // A new file is its creator's, as a copy made by CopyFile is.
  return kSuccess;
}

ErrorNumber CopyFileTime(FileHandle source, FileHandle target) {
  FILETIME written;
  if (!GetFileTime(ToHandle(source), nullptr, nullptr, &written) ||
      !SetFileTime(ToHandle(target), nullptr, nullptr, &written)) {
    return win32::LastErrorNumber();
  }
  return kSuccess;
}

ErrorNumber RenameReplacing(FileHandle file, std::string_view, std::string_view to) {
  const std::string target(to);
  // NTFS refuses to move over a read-only file, but not every system that
  // serves a drive does (wine replaces it), so the attribute is checked.
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kAccessDenied;
  }
  // Through the handle, which holds DELETE access: no other open can make
  // the rename fail with a sharing violation. The native call, as for the
  // attributes, keeps Windows XP.
  const std::wstring name = NativePathOf(to);
  if (name.empty()) return win32::LastErrorNumber();
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  std::vector<ULONG_PTR> buffer(
      (offsetof(FILE_RENAME_INFORMATION, FileName) + bytes + sizeof(ULONG_PTR)) /
      sizeof(ULONG_PTR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(rename->FileName, name.data(), bytes);
  IO_STATUS_BLOCK status;
  const NTSTATUS result = NtSetInformationFile(
      ToHandle(file), &status, rename, static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)),
      static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
  if (result < 0) return ErrorOfStatus(result);
  return kSuccess;
}

ErrorNumber RemoveOpenFile(FileHandle file, std::string_view) {
  FILE_DISPOSITION_INFORMATION disposition = {};
  disposition.DoDeleteFile = TRUE;
  IO_STATUS_BLOCK status;
  const NTSTATUS result =
      NtSetInformationFile(ToHandle(file), &status, &disposition, sizeof disposition,
                           static_cast<FILE_INFORMATION_CLASS>(FileDispositionInformation));
  if (result < 0) return ErrorOfStatus(result);
  return kSuccess;
}

ErrorNumber OpenFileInPlace(std::string_view path, FileHandle& file) {
  // A reparse point is opened as itself, never followed, so that it can be
  // refused; a read-only file fails to open for writing with
  // ERROR_ACCESS_DENIED.
  const ErrorNumber error =
      OpenWith(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_ALWAYS, file,
               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (error != kSuccess) return error;
  constexpr DWORD kRefused =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(ToHandle(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(ToHandle(file), &info) ||
      (info.dwFileAttributes & kRefused) != 0) {
    CloseHandle(ToHandle(file));
    file = FileHandle{};
    return kAccessDenied;
  }
  return kSuccess;
}

ErrorNumber SetFileLength(FileHandle file, std::uint64_t length) {
  if (const ErrorNumber error = SeekFile(file, length); error != kSuccess) return error;
  if (!SetEndOfFile(ToHandle(file))) return win32::LastErrorNumber();
  return kSuccess;
}

ErrorNumber FlushFile(FileHandle file) {
  if (!FlushFileBuffers(ToHandle(file))) return win32::LastErrorNumber();
  return kSuccess;
}

ErrorNumber FlushDirectoryOf(std::string_view) {
  // The file systems of Windows keep their names in a journal of their
  // own, and a directory cannot be flushed by a program without the
  // privilege SeBackupPrivilege: a file written through is all a program
  // can make durable.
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
