/*
 * A failed query becomes -1, which is below kMinFreeDiskSpace and so counts as too little room.
 */
#include "run/drive_space.h"

#include "platform/disk_space.h"

namespace tavrin {

std::int64_t FreeDiskSpace() {
  std::int64_t bytes = 0;
  if (platform::QueryFreeDiskSpace(bytes) != platform::kSuccess) return -1;
  return bytes;
}

bool HasEnoughFreeSpace() { return FreeDiskSpace() >= kMinFreeDiskSpace; }

}  // namespace tavrin
