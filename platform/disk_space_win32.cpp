#include "platform/disk_space.h"

#include <windows.h>

#include <limits>

#include "platform/support_win32.h"

namespace tavrin::platform {

ErrorNumber QueryFreeDiskSpace(std::int64_t& bytes) {
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD totalClusters = 0;
  // No root path: the drive of the working directory.
  if (!GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters)) {
    return win32::LastErrorNumber();
  }
  // Two DWORDs always fit 64 bits; the third factor is checked, so that no
  // reported geometry can overflow the signed result.
  std::uint64_t clusterBytes = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
  constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
  if (freeClusters != 0 && clusterBytes > kMost / freeClusters) {
    bytes = std::numeric_limits<std::int64_t>::max();
  } else {
    bytes = static_cast<std::int64_t>(clusterBytes * freeClusters);
  }
  return kSuccess;
}

}  // namespace tavrin::platform
