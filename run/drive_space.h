#ifndef TAVRIN_RUN_DRIVE_SPACE_H_
#define TAVRIN_RUN_DRIVE_SPACE_H_

#include <cstdint>

namespace tavrin {

// The least free space on the working directory's drive that a run starts
// with: room for the reports and the backup.
inline constexpr std::int64_t kMinFreeDiskSpace = 106496;

// Free bytes on the working directory's drive; -1 when it cannot be told.
std::int64_t FreeDiskSpace();

// Whether the drive has room for the reports and the backup; a drive whose
// free space cannot be told has none.
bool HasEnoughFreeSpace();

}  // namespace tavrin

#endif  // TAVRIN_RUN_DRIVE_SPACE_H_
