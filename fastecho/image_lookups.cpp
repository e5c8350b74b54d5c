#include "fastecho/image_lookups.h"

#include <cstring>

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
  tags_ = record + kAreaTagOffset;
  digest_ = digest;
  count_ = static_cast<std::size_t>(count);
  // The image is at most 16 MiB: every offset fits in 32 bits.
  for (std::size_t i = 0; i < count_; ++i) {
    Write(digest, DecodeAreaFields(record), i * recordSize);
    record += recordSize;
    digest += kAreaDigestSize;
  }
}

void AreaRecordDigest::Write(std::uint8_t* digest, const AreaFields& area, std::size_t offset) {
  WriteUint16LE(digest + kDigestNumberOffset, area.areaNumber());
  WriteUint16LE(digest + kDigestFlagsOffset, area.areaFlags());
  WriteUint16LE(digest + kDigestOptionsOffset, area.areaOptions());
  digest[kDigestTagLengthOffset] = static_cast<std::uint8_t>(area.areaTag().size());
  digest[kDigestTagLengthOffset + 1] = 0;
  WriteUint32LE(digest + kDigestTagOffsetOffset, static_cast<std::uint32_t>(offset));
}

void AreaRecordDigest::Begin(std::uint8_t* storage, int count) {
  digest_ = nullptr;
  count_ = static_cast<std::size_t>(count);
  // The entries first, then the tags one after the other, each as long as
  // it is: the pages of the storage that no tag reaches are never touched.
  firstEntry_ = storage;
  nextEntry_ = storage;
  tagsEnd_ = storage + count_ * kAreaDigestSize;
  tags_ = tagsEnd_;
}

void AreaRecordDigest::Add(const std::uint8_t* record) {
  const AreaFields area = DecodeAreaFields(record);
  const std::string_view tag = area.areaTag();
  Write(nextEntry_, area, static_cast<std::size_t>(tagsEnd_ - tags_));
  nextEntry_ += kAreaDigestSize;
  if (!tag.empty()) std::memcpy(tagsEnd_, tag.data(), tag.size());
  tagsEnd_ += tag.size();
}

void AreaRecordDigest::Restore(std::uint16_t index, ConfigAreaRecord& record) const {
  const AreaFields area = Fields(index);
  record.bytes.fill(0);
  const std::string_view tag = area.areaTag();
  if (!tag.empty()) std::memcpy(record.bytes.data() + kAreaTagOffset, tag.data(), tag.size());
  WriteUint16LE(record.bytes.data() + kAreaNumberOffset, area.areaNumber());
  WriteUint16LE(record.bytes.data() + kAreaFlagsOffset, area.areaFlags());
  WriteUint16LE(record.bytes.data() + kAreaOptionsOffset, area.areaOptions());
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
