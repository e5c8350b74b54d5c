#ifndef TAVRIN_PLATFORM_FILE_IDENTITY_H_
#define TAVRIN_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>

namespace tavrin::platform {

// What two files' numbers say about them.
enum class Identity {
  kSame,
  kOther,
  // A number is missing on one side: some file systems (network, WebDAV,
  // virtual-machine drives) give 0 for every file, and then two files
  // cannot be told apart.
  kUnknown,
};

// A file as the operating system numbers it: the volume (device, or volume
// serial number) and the file's number on it (inode, or file index). 0 for
// a number the file system does not give.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

// The one rule of both builds.
constexpr Identity CompareFileIds(const FileId& a, const FileId& b) {
  if (a.volume == 0 || a.index == 0 || b.volume == 0 || b.index == 0) return Identity::kUnknown;
  return a.volume == b.volume && a.index == b.index ? Identity::kSame : Identity::kOther;
}

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_IDENTITY_H_
