// The contract's fixture on the POSIX layer: a fresh temporary working
// directory for each case.

#include "tests/platform/platform_contract.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavrin::platform {

namespace fs = std::filesystem;

void PlatformContract::SetUp() {
  original_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "tavrin-contract-XXXXXX").string();
  // mkdtemp writes the unique suffix over the X's in place, so it needs a writable buffer, and
  // pattern then holds the real name.
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  directory_ = pattern;
  fs::current_path(directory_);
}

void PlatformContract::TearDown() {
  // Leaves the scratch directory before it is removed, so the next SetUp finds a working directory
  // that exists.
  fs::current_path(original_);
  // Read-only entries are made writable again so that an ordinary user
  // can remove them too.
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(directory_, ignored);
}

void PlatformContract::MakeFile(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the caller goes on.
  std::ofstream(name, std::ios::binary) << bytes;
}

void PlatformContract::MakeReadOnlyFile(const std::string& name, const std::string& bytes) {
  MakeFile(name, bytes);
  // Comes after the write, because an ordinary user could not open the file for writing once its
  // mode is 0444.
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void PlatformContract::MakeDirectory(const std::string& name) { fs::create_directory(name); }

void PlatformContract::MakeReadOnlyDirectory(const std::string& name) {
  fs::create_directory(name);
  // Mode 0555: the execute bits still let names inside be looked up, while the missing write bits
  // refuse new ones.
  fs::permissions(name, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
}

void PlatformContract::MakeSymbolicLink(const std::string& target, const std::string& link) {
  // A relative target would be resolved from the link's own directory, not from the working
  // directory, hence the absolute path.
  fs::create_symlink(fs::absolute(target), link);
}

void PlatformContract::MakeHardLink(const std::string& target, const std::string& link) {
  fs::create_hard_link(target, link);
}

void PlatformContract::ReplaceByRename(const std::string& name, const std::string& bytes) {
  // Written under a second name first, so the rename brings in a different file and open handles
  // keep the old one.
  MakeFile(name + ".new", bytes);
  fs::rename(name + ".new", name);
}

// Follows symbolic links; a directory or a missing name gives false.
bool PlatformContract::Exists(const std::string& name) { return fs::is_regular_file(name); }

std::string PlatformContract::BytesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

SystemRules PlatformContract::Rules() { return {true, true, false, false}; }

// Takes the name away at once while open handles keep the bytes, which is why the last rule above
// is false.
void PlatformContract::DeleteWhileOpen(const std::string& name) { fs::remove(name); }

std::string PlatformContract::KnownDeparture(Departure) { return std::string(); }

}  // namespace tavrin::platform
