#include "fastecho/image_lookups.h"

#include "fastecho/little_endian.h"

namespace tavrin {

void AreaRecordDigest::Build(FileImage& image, std::uint64_t first, int count,
                             std::size_t recordSize) {
  digest_ = nullptr;
  if (count == 0) return;
  // The validated size puts the end of the last record at the end of the
  // file; checked again, since the digest is then used without bounds.
  const std::uint64_t last = first + static_cast<std::uint64_t>(count - 1) * recordSize;
  if (last + kAreaFieldsEnd > image.size()) return;
  const std::uint8_t* record = image.data() + first;
  std::uint8_t* digest = image.room();
  firstRecord_ = record;
  digest_ = digest;
  count_ = static_cast<std::size_t>(count);
  recordSize_ = recordSize;
  for (int i = 0; i < count; ++i) {
    const AreaFields area = DecodeAreaFields(record);
    WriteUint16LE(digest, area.areaNumber());
    WriteUint16LE(digest + 2, area.areaFlags());
    WriteUint16LE(digest + 4, area.areaOptions());
    digest[6] = static_cast<std::uint8_t>(area.areaTag().size());
    digest[7] = 0;
    record += recordSize;
    digest += kAreaDigestSize;
  }
}

void AreaStatsInImage::Find(const FileImage& image, std::uint64_t first) {
  first_ = nullptr;
  count_ = 0;
  if (!image.loaded()) return;
  const std::uint64_t offset = first - image.start();
  if (offset >= image.size()) return;
  first_ = image.data() + offset;
  count_ = static_cast<std::size_t>((image.size() - offset) / kAreaStatSize);
}

}  // namespace tavrin
