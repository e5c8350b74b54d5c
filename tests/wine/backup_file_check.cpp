// The backup's file calls on the Windows build, run under wine by the wine
// leg, in a scratch folder of its own below the current one: a new file
// held with delete access, which another program can open only sharing
// deletion (the deterministic form of a virus scanner that opens it
// meanwhile), renamed and removed through its handle; the open in place and
// what it refuses; the byte locks of the runs' turns. Prints each check that fails; exit code 1 if
// any does.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

namespace {

using namespace tavrin::platform;

int failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  ++failures;
  std::printf("failed: %s (last error %lu)\n", what, GetLastError());
}

std::string Bytes(const char* name) {
  std::string bytes;
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return "(missing)";
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

void Put(const char* name, const std::string& bytes) {
  FILE* file = std::fopen(name, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

bool Exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

void Write(FileHandle file, const std::string& bytes) {
  std::size_t done = 0;
  Check(WriteFileBytes(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                       done) == kSuccess &&
            done == bytes.size(),
        "the write");
}

// A scanner that shares reading and writing but not deletion cannot open
// the new file; one that shares deletion too can, and then blocks neither
// the rename through the handle nor the removal.
void NewFileAndAScanner() {
  FileHandle file;
  Check(CreateNewFile("TV000001.TMP", file) == kSuccess, "the exclusive create");
  Write(file, "the copy");
  HANDLE scanner = CreateFileA("TV000001.TMP", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(scanner == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION,
        "an open without delete sharing fails with 32");
  if (scanner != INVALID_HANDLE_VALUE) CloseHandle(scanner);
  scanner = CreateFileA("TV000001.TMP", GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(scanner != INVALID_HANDLE_VALUE, "an open sharing deletion succeeds");
  Check(FlushFile(file) == kSuccess, "the flush");
  Put("fastecho.$$$", "an earlier backup");
  Check(RenameReplacing(file, "TV000001.TMP", "fastecho.$$$") == kSuccess,
        "the rename through the handle, with the scanner's handle open");
  Check(FlushDirectoryOf("fastecho.$$$") == kSuccess, "the flush of the folder");
  Check(CloseFileHandle(file) == kSuccess, "the close");
  if (scanner != INVALID_HANDLE_VALUE) CloseHandle(scanner);
  Check(Bytes("fastecho.$$$") == "the copy", "the rename replaced the earlier backup");
  Check(!Exists("TV000001.TMP"), "the temporary name is gone");

  Check(CreateNewFile("TV000002.TMP", file) == kSuccess, "the second exclusive create");
  Check(RemoveOpenFile(file, "TV000002.TMP") == kSuccess, "the removal through the handle");
  FileHandle again;
  const ErrorNumber pending = CreateNewFile("TV000002.TMP", again);
  Check(pending == kAccessDenied || pending == kFileExists,
        "a name whose deletion is pending is taken");
  if (pending == kSuccess) CloseFileHandle(again);
  Check(CloseFileHandle(file) == kSuccess, "the close of the removed file");
  Check(!Exists("TV000002.TMP"), "the removed file is gone");
}

void RenameRefusesAReadOnlyTarget() {
  Put("locked.$$$", "kept");
  SetFileAttributesA("locked.$$$", FILE_ATTRIBUTE_READONLY);
  FileHandle file;
  Check(CreateNewFile("TV000003.TMP", file) == kSuccess, "the third exclusive create");
  Check(RenameReplacing(file, "TV000003.TMP", "locked.$$$") == kAccessDenied,
        "a read-only target is refused");
  Check(RemoveOpenFile(file, "TV000003.TMP") == kSuccess, "the removal after the refusal");
  CloseFileHandle(file);
  Check(Bytes("locked.$$$") == "kept", "the read-only target keeps its bytes");
  SetFileAttributesA("locked.$$$", FILE_ATTRIBUTE_NORMAL);
}

// In place: an existing file keeps its bytes until they are written over
// and is cut to the new length; a missing one is made; a read-only file and
// a folder are refused.
void InPlace() {
  Put("inplace.$$$", "an earlier, longer backup");
  FileHandle file;
  Check(OpenFileInPlace("inplace.$$$", file) == kSuccess, "the open in place");
  Write(file, "the copy");
  Check(SetFileLength(file, 8) == kSuccess, "the cut to the copy's length");
  Check(FlushFile(file) == kSuccess, "the flush in place");
  Check(CloseFileHandle(file) == kSuccess, "the close in place");
  Check(Bytes("inplace.$$$") == "the copy", "the file holds the copy alone");

  Check(OpenFileInPlace("new.$$$", file) == kSuccess, "the open in place of a missing file");
  CloseFileHandle(file);
  Check(Exists("new.$$$"), "the missing file is made");

  Put("readonly.$$$", "kept");
  SetFileAttributesA("readonly.$$$", FILE_ATTRIBUTE_READONLY);
  Check(OpenFileInPlace("readonly.$$$", file) == kAccessDenied, "a read-only file is refused");
  SetFileAttributesA("readonly.$$$", FILE_ATTRIBUTE_NORMAL);
  CreateDirectoryA("folder.$$$", nullptr);
  Check(OpenFileInPlace("folder.$$$", file) == kAccessDenied, "a folder is refused");
  RemoveDirectoryA("folder.$$$");
}

void TheTimeIsCopied() {
  Put("source.dat", "statistics");
  HANDLE source = CreateFileA("source.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME then = {0x12340000, 0x01C00000};
  SetFileTime(source, nullptr, nullptr, &then);
  FileHandle target;
  Check(CreateNewFile("TV000004.TMP", target) == kSuccess, "the fourth exclusive create");
  Check(CopyFileTime(FileHandle{reinterpret_cast<std::intptr_t>(source)}, target) == kSuccess,
        "the copy of the time");
  FILETIME copied = {};
  GetFileTime(reinterpret_cast<HANDLE>(target.value), nullptr, nullptr, &copied);
  Check(copied.dwLowDateTime == then.dwLowDateTime && copied.dwHighDateTime == then.dwHighDateTime,
        "the copy has the source's time");
  RemoveOpenFile(target, "TV000004.TMP");
  CloseFileHandle(target);
  CloseHandle(source);
}

// The turns of runs: shared locks of readers on one byte meet no conflict,
// so that readers never wait for each other, while an exclusive one is
// refused beside them.
void SharedLocksMeetNoConflict() {
  Put("turn.dat", "turn");
  FileHandle first;
  FileHandle second;
  FileHandle third;
  Check(OpenSharedFile("turn.dat", first) == kSuccess &&
            OpenSharedFile("turn.dat", second) == kSuccess &&
            OpenSharedFile("turn.dat", third) == kSuccess,
        "the three opens of one file");
  constexpr std::uint64_t kByte = 0x7FFFFFF0;
  bool held = false;
  Check(TryLockFileByte(first, kByte, LockKind::kShared, held) == kSuccess && held,
        "the first shared lock");
  Check(TryLockFileByte(second, kByte, LockKind::kShared, held) == kSuccess && held,
        "a second shared lock beside the first");
  Check(TryLockFileByte(third, kByte, LockKind::kExclusive, held) == kSuccess && !held,
        "an exclusive lock beside shared ones is refused");
  UnlockFileByte(first, kByte);
  UnlockFileByte(second, kByte);
  for (FileHandle file : {first, second, third}) CloseFileHandle(file);
  DeleteFileA("turn.dat");
}

// What an earlier run that failed part-way left in the folder, which stays
// in the build tree between runs: the checks need names that are free.
void EmptyCurrentFolder() {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    SetFileAttributesA(found.cFileName, FILE_ATTRIBUTE_NORMAL);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileA(found.cFileName);
    } else if (found.cFileName[0] != '.') {
      RemoveDirectoryA(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

int main() {
  const char* folder = "backup_file_check.d";
  CreateDirectoryA(folder, nullptr);
  if (!SetCurrentDirectoryA(folder)) {
    std::printf("cannot enter %s\n", folder);
    return 1;
  }
  EmptyCurrentFolder();
  NewFileAndAScanner();
  RenameRefusesAReadOnlyTarget();
  InPlace();
  TheTimeIsCopied();
  SharedLocksMeetNoConflict();
  for (const char* name :
       {"fastecho.$$$", "locked.$$$", "inplace.$$$", "new.$$$", "readonly.$$$", "source.dat"}) {
    DeleteFileA(name);
  }
  SetCurrentDirectoryA("..");
  RemoveDirectoryA(folder);
  return failures == 0 ? 0 : 1;
}
