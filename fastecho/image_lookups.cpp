/*
 * Builds two lookups that stand in for record reads. For area records, Begin splits the caller's
 * storage into entries and tags, and each Add fills one entry and appends its tag. For AreaStats,
 * Find only points into the image, which must stay loaded while the lookup is used.
 */
#include "fastecho/image_lookups.h"

#include <cstring>

#include "fastecho/little_endian.h"

namespace tavrin {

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
  // For 3 records the tags start at byte 36; first tags of 5 and 8 bytes put the third at offset
  // 13.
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

void AreaStatsInImage::Find(const FileImage& image, std::uint64_t first) {
  first_ = nullptr;
  count_ = 0;
  if (!image.loaded()) return;
  // A first below the image's start wraps to a huge offset, which the next test rejects.
  const std::uint64_t offset = first - image.start();
  if (offset >= image.size()) return;
  first_ = image.data() + offset;
  // Rounds down: 60 bytes left hold 2 whole AreaStats, and the 8 odd bytes are not served.
  count_ = static_cast<std::size_t>((image.size() - offset) / kAreaStatSize);
}

}  // namespace tavrin
