#include "platform/exclusive_names.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/support_win32.h"

namespace tavrin::platform {

ErrorNumber CreateExclusiveFile(std::string_view path, FileHandle& file) {
  file = FileHandle{};
  // CREATE_NEW fails on any existing name, a link included, and follows none.
  const std::string name(path);
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::LastErrorNumber();
  file.value = reinterpret_cast<std::intptr_t>(handle);
  return kSuccess;
}

ErrorNumber RenameWithoutReplacing(std::string_view from, std::string_view to) {
  const std::string source(from);
  const std::string target(to);
  // Without MOVEFILE_REPLACE_EXISTING the move refuses any name there. A
  // network drive that would replace anyway is asked first.
  if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return kFileExists;
  if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return kSuccess;
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS) return kFileExists;
  return win32::ErrorNumberOf(code);
}

ErrorNumber QueryNameTakenInAnyCase(std::string_view path, bool& taken) {
  // Windows finds names in any case of their letters.
  const std::string name(path);
  taken = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (taken) return kSuccess;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return kSuccess;
  return win32::ErrorNumberOf(code);
}

}  // namespace tavrin::platform
