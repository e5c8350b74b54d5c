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

// pread leaves the source's own position alone; its owner seeks anyway.
ErrorNumber CopyBytes(int from, int to) {
  std::vector<std::uint8_t> buffer(kCopyChunk);
  off_t offset = 0;
  for (;;) {
    const ssize_t got =
        posix::RetryOnEintr([&] { return pread(from, buffer.data(), buffer.size(), offset); });
    if (got < 0) return posix::ErrorFromErrno(errno);
    if (got == 0) return kSuccess;
    offset += got;
    std::size_t put = 0;
    const std::size_t count = static_cast<std::size_t>(got);
    const ErrorNumber error = posix::WriteFully(to, buffer.data(), count, put);
    if (error != kSuccess) return error;
    // A device that stops taking bytes without saying why is full.
    if (put < count) return posix::ErrorFromErrno(ENOSPC);
  }
}

// Emptying the target would destroy a file the run still needs when the
// target's name is a link to it.
ErrorNumber IsProtected(int target, int source, FileHandle keep, bool& same) {
  ErrorNumber error = posix::IsSameDescriptorFile(target, source, same);
  int kept;
  if (error != kSuccess || same || !posix::DescriptorOf(keep, kept)) return error;
  return posix::IsSameDescriptorFile(target, kept, same);
}

ErrorNumber FillTarget(int from, int to) {
  struct stat source;
  if (fstat(from, &source) != 0) return posix::ErrorFromErrno(errno);
  if (posix::RetryOnEintr([&] { return ftruncate(to, 0); }) != 0)
    return posix::ErrorFromErrno(errno);
  const ErrorNumber error = CopyBytes(from, to);
  if (error != kSuccess) return error;
  // The copy is as private as the statistics file, also when it replaced an
  // older copy that anyone could read.
  if (posix::RetryOnEintr([&] { return fchmod(to, source.st_mode & 0777); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

}  // namespace

ErrorNumber CopyOpenFile(FileHandle source, std::string_view target, FileHandle keep) {
  int from;
  if (!posix::DescriptorOf(source, from)) return posix::ErrorFromErrno(EBADF);
  int to = -1;
  ErrorNumber error = posix::OpenOutputDescriptor(target, to);
  if (error != kSuccess) return error;
  bool same = false;
  error = IsProtected(to, from, keep, same);
  if (error != kSuccess || same) {
    close(to);
    return error != kSuccess ? error : kAccessDenied;
  }

  error = FillTarget(from, to);
  // Deferred write errors may only show at close.
  if (close(to) != 0 && errno != EINTR && error == kSuccess) {
    error = posix::ErrorFromErrno(errno);
  }
  // As with CopyFile, a failed copy leaves no half-written target.
  if (error != kSuccess) unlink(posix::NativeName(target).c_str());
  return error;
}

}  // namespace tavrin::platform
