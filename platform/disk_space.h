#ifndef TAVRIN_PLATFORM_DISK_SPACE_H_
#define TAVRIN_PLATFORM_DISK_SPACE_H_

#include <cstdint>

#include "platform/error.h"

namespace tavrin::platform {

// Free bytes on the file system that holds the working directory.
ErrorNumber QueryFreeDiskSpace(std::int64_t& bytes);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_DISK_SPACE_H_
