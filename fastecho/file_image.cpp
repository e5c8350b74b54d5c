#include "fastecho/file_image.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "fastecho/file_reads.h"
#include "fastecho/headers.h"

namespace tavrin {

void FileImage::Load(platform::FileHandle file, std::uint64_t start, std::uint64_t fileSize,
                     ReadSites sites) {
  Release();
  start_ = start;
  // Checked again, since a larger size could not even be asked for on a
  // 32-bit system.
  if (fileSize > kMaxStatFileSize) return;
  const std::uint64_t size = fileSize > start ? fileSize - start : 0;
  // Unfilled: the read brings every byte of the file, or the run ends with
  // error 100.
  if (!bytes_.ObtainUnfilled(static_cast<std::size_t>(size))) return;
  size_ = static_cast<std::size_t>(size);
  if (size > 0) {
    SeekAndReadBytes(file, start, &bytes_.at(1), static_cast<std::size_t>(size),
                     ShortRead::kEndWithError, sites);
  }
  loaded_ = true;
}

void FileImage::Release() {
  bytes_.Release();
  size_ = 0;
  loaded_ = false;
}

std::size_t FileImage::Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count) const {
  assert(Covers(position));
  const std::uint64_t offset = position - start_;
  if (offset >= size()) return 0;
  const std::size_t available =
      static_cast<std::size_t>(std::min<std::uint64_t>(size() - offset, count));
  std::memcpy(buffer, data() + offset, available);
  return available;
}

}  // namespace tavrin
