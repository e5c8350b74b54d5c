#ifndef TAVRIN_PLATFORM_FILE_HANDLE_H_
#define TAVRIN_PLATFORM_FILE_HANDLE_H_

#include <cstdint>

namespace tavrin::platform {

// Opaque: only the platform knows what stands behind it.
struct FileHandle {
  std::intptr_t value = -1;
};

// The locks a handle may hold of a byte of its file (TryLockFileByte).
enum class LockKind {
  // Many handles may hold one at once.
  kShared,
  // No other handle may hold any lock of the byte beside it.
  kExclusive,
};

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_HANDLE_H_
