#include "platform/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/support_posix.h"

namespace tavrin::platform {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

ErrorNumber CopyBytes(int from, int to) {
  std::vector<std::uint8_t> buffer(kCopyChunk);
  for (;;) {
    std::size_t got = 0;
    ErrorNumber error = posix::ReadFully(from, buffer.data(), buffer.size(), got);
    if (error != kSuccess) return error;
    if (got == 0) return kSuccess;
    std::size_t put = 0;
    error = posix::WriteFully(to, buffer.data(), got, put);
    if (error != kSuccess) return error;
    // A device that stops taking bytes without saying why is full.
    if (put < got) return posix::ErrorFromErrno(ENOSPC);
  }
}

// Truncating the target would destroy the source when both are one file.
bool IsSameFile(int from, const std::string& target) {
  struct stat source;
  struct stat existing;
  return fstat(from, &source) == 0 && stat(target.c_str(), &existing) == 0 &&
         source.st_dev == existing.st_dev && source.st_ino == existing.st_ino;
}

}  // namespace

ErrorNumber CopyFileReplacing(std::string_view source, std::string_view target) {
  int from = -1;
  ErrorNumber error = posix::OpenExistingFile(source, false, from);
  if (error != kSuccess) return error;

  const std::string targetName = posix::NativeName(target);
  if (IsSameFile(from, targetName)) {
    close(from);
    return kAccessDenied;
  }
  int to = -1;
  error = posix::CreateReplacingDescriptor(target, to);
  if (error != kSuccess) {
    close(from);
    return error;
  }

  error = CopyBytes(from, to);
  close(from);  // read only: nothing to lose
  // Deferred write errors may only show at close.
  if (close(to) != 0 && errno != EINTR && error == kSuccess) {
    error = posix::ErrorFromErrno(errno);
  }
  // As with CopyFile, a failed copy leaves no half-written target.
  if (error != kSuccess) unlink(targetName.c_str());
  return error;
}

}  // namespace tavrin::platform
