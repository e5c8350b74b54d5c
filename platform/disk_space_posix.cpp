#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/support_posix.h"

namespace tavrin::platform {

ErrorNumber QueryFreeDiskSpace(std::int64_t& bytes) {
  bytes = -1;
  struct statvfs info;
  if (statvfs(".", &info) != 0) return posix::ErrorFromErrno(errno);
  // f_bavail, not f_bfree: what an ordinary user may still write, as
  // Windows reports it.
  const std::uint64_t blocks = info.f_bavail;
  const std::uint64_t blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (blockSize != 0 && blocks > kMax / blockSize) {
    bytes = std::numeric_limits<std::int64_t>::max();
  } else {
    bytes = static_cast<std::int64_t>(blocks * blockSize);
  }
  return kSuccess;
}

}  // namespace tavrin::platform
