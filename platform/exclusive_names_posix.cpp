#include "platform/exclusive_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/support_posix.h"

namespace tavrin::platform {
namespace {

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (posix::LowerAscii(a[i]) != posix::LowerAscii(b[i])) return false;
  }
  return true;
}

// The last resort where neither a rename that refuses nor a link can be
// had (FAT, some network drives): a name there is never renamed over.
ErrorNumber RenameUnlessPresent(const std::string& source, const std::string& target) {
  struct stat status;
  if (lstat(target.c_str(), &status) == 0) return kFileExists;
  if (errno != ENOENT) return posix::ErrorFromErrno(errno);
  if (rename(source.c_str(), target.c_str()) != 0) return posix::ErrorFromErrno(errno);
  return kSuccess;
}

}  // namespace

ErrorNumber CreateExclusiveFile(std::string_view path, FileHandle& file) {
  file = FileHandle{};
  // O_EXCL follows no link, not even one whose target is missing.
  const int descriptor = posix::OpenRetrying(
      posix::NativeName(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return posix::ErrorFromErrno(errno);
  file.value = descriptor;
  return kSuccess;
}

ErrorNumber RenameWithoutReplacing(std::string_view from, std::string_view to) {
  const std::string source = posix::NativeName(from);
  const std::string target = posix::NativeName(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return kSuccess;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return posix::ErrorFromErrno(errno);
  }
  // A file system without the flag: a second name is made only where none
  // is, then the first goes.
  if (link(source.c_str(), target.c_str()) == 0) {
    // The file is in place under its new name whatever becomes of the old
    // one, which the other program never takes.
    unlink(source.c_str());
    return kSuccess;
  }
  if (errno == EEXIST) return kFileExists;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    return posix::ErrorFromErrno(errno);
  }
  return RenameUnlessPresent(source, target);
}

ErrorNumber QueryNameTakenInAnyCase(std::string_view path, bool& taken) {
  taken = false;
  const std::string name = posix::NativeName(path);
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string_view wanted = slash == std::string::npos
                                      ? std::string_view(name)
                                      : std::string_view(name).substr(slash + 1);
  DIR* listing = opendir(directory.c_str());
  // The folder of the name is missing: Windows says "path not found".
  if (listing == nullptr && (errno == ENOENT || errno == ENOTDIR)) return kPathNotFound;
  if (listing == nullptr) return posix::ErrorFromErrno(errno);
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    if (SameInAnyCase(entry->d_name, wanted)) {
      taken = true;
      break;
    }
  }
  const int error = taken ? 0 : errno;
  closedir(listing);
  return error == 0 ? kSuccess : posix::ErrorFromErrno(error);
}

}  // namespace tavrin::platform
