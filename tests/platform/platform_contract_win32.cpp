// The contract's fixture on the Win32 layer, cross-built and run under wine
// by the wine leg (tests/wine/): a fresh scratch working directory for each
// case, set up through the Windows calls another program would make.

#include "tests/platform/platform_contract.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>

namespace tavrin::platform {

namespace fs = std::filesystem;

namespace {

// wine's ntdll exports its version; Windows' never does.
bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A directory in which nobody may add a file: what Windows documents for
// that is its access list, since the read-only attribute of a directory
// does not keep files out. wine turns the list into the directory's Unix
// permissions, which keep out every user but root.
constexpr char kNoNewNames[] = "D:P(A;OICI;FRFX;;;WD)";
// Everyone may do everything again, so that the case's files can go.
constexpr char kEverything[] = "D:P(A;OICI;FA;;;WD)";

void SetAccessList(const std::string& name, const char* list) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(list, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_TRUE(SetFileSecurityA(name.c_str(), DACL_SECURITY_INFORMATION, descriptor))
      << name << ": " << GetLastError();
  LocalFree(descriptor);
}

}  // namespace

void PlatformContract::SetUp() {
  original_ = fs::current_path().string();
  char base[MAX_PATH];
  ASSERT_NE(0u, GetTempFileNameA(fs::temp_directory_path().string().c_str(), "tvc", 0, base));
  // The unique name GetTempFileName made, as a directory.
  ASSERT_TRUE(DeleteFileA(base));
  ASSERT_TRUE(CreateDirectoryA(base, nullptr));
  directory_ = base;
  fs::current_path(directory_);
}

void PlatformContract::TearDown() {
  fs::current_path(original_);
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
    const std::string name = entry.path().string();
    if (entry.is_directory(ignored)) {
      SetAccessList(name, kEverything);
    } else {
      SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  fs::remove_all(directory_, ignored);
}

void PlatformContract::MakeFile(const std::string& name, const std::string& bytes) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << name << ": " << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(bytes.size(), written);
  CloseHandle(file);
}

void PlatformContract::MakeReadOnlyFile(const std::string& name, const std::string& bytes) {
  MakeFile(name, bytes);
  ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
}

void PlatformContract::MakeDirectory(const std::string& name) {
  ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr)) << name << ": " << GetLastError();
}

void PlatformContract::MakeReadOnlyDirectory(const std::string& name) {
  MakeDirectory(name);
  SetAccessList(name, kNoNewNames);
}

void PlatformContract::MakeSymbolicLink(const std::string& target, const std::string& link) {
  // Without the privilege, from Windows 10's developer mode on.
  constexpr DWORD kAllowUnprivilegedCreate = 0x2;
  const std::string full = fs::absolute(target).string();
  ASSERT_TRUE(CreateSymbolicLinkA(link.c_str(), full.c_str(), kAllowUnprivilegedCreate))
      << link << ": " << GetLastError();
}

void PlatformContract::MakeHardLink(const std::string& target, const std::string& link) {
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), target.c_str(), nullptr))
      << link << ": " << GetLastError();
}

// Windows renames nothing over a file that is open, so a program that
// replaces one that others hold, sharing deletion, first moves it aside.
void PlatformContract::ReplaceByRename(const std::string& name, const std::string& bytes) {
  MakeFile(name + ".new", bytes);
  ASSERT_TRUE(MoveFileExA(name.c_str(), (name + ".old").c_str(), 0))
      << name << ": " << GetLastError();
  ASSERT_TRUE(MoveFileExA((name + ".new").c_str(), name.c_str(), 0))
      << name << ": " << GetLastError();
}

bool PlatformContract::Exists(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string PlatformContract::BytesOf(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

SystemRules PlatformContract::Rules() { return {false, false, true, true}; }

void PlatformContract::DeleteWhileOpen(const std::string& name) {
  ASSERT_TRUE(DeleteFileA(name.c_str())) << name << ": " << GetLastError();
}

std::string PlatformContract::KnownDeparture(Departure departure) {
  if (!RunsUnderWine()) return std::string();
  switch (departure) {
    case Departure::kPendingDeletes:
      return "wine opens the name of a file deleted while held open, and says "
             "DeletePending 0";
    case Departure::kSymbolicLinks:
      return "wine makes no symbolic link: CreateSymbolicLink succeeds and leaves nothing";
  }
  return std::string();
}

}  // namespace tavrin::platform
