#ifndef TAVRIN_FASTECHO_IMAGE_LOOKUPS_H_
#define TAVRIN_FASTECHO_IMAGE_LOOKUPS_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fastecho/config_records.h"
#include "fastecho/file_image.h"
#include "fastecho/little_endian.h"
#include "fastecho/stat_records.h"

namespace tavrin {

// Record fields taken straight from the fast paths of the FastEcho files,
// for the reports, which look every area up several times over: the digest
// of the compact copy of fastecho.cfg, and the image of fastecho.dat. No
// copy into a record buffer, and for the area records no search for the
// tag's end.

// One area's entry in the digest of the area records: number, flags and
// options as in the record, the tag's length, and where the tag lies.
inline constexpr std::size_t kDigestNumberOffset = 0;
inline constexpr std::size_t kDigestFlagsOffset = 2;
inline constexpr std::size_t kDigestOptionsOffset = 4;
inline constexpr std::size_t kDigestTagLengthOffset = 6;  // one byte, and one kept 0
inline constexpr std::size_t kDigestTagOffsetOffset = 8;  // 32 bits
inline constexpr std::size_t kAreaDigestSize = 12;

// The digest of the area records of fastecho.cfg, each field as
// ReadAreaRecord brings it, taken while the file is read through a buffer,
// with copies of the tags beside it.
class AreaRecordDigest {
 public:
  // Bytes of storage for a digest of count records taken while reading.
  static std::size_t CopySize(int count) {
    return static_cast<std::size_t>(count) * (kAreaDigestSize + kAreaTagSize);
  }
  void Forget() { digest_ = nullptr; }

  // The digest of count records handed over one at a time, each of at least
  // kAreaFieldsEnd bytes, into storage of CopySize(count) bytes: Begin, one
  // Add per record in turn, End. Holds none until End.
  void Begin(std::uint8_t* storage, int count);
  void Add(const std::uint8_t* record);
  void End() { digest_ = firstEntry_; }

  // Whether area record index (from 1) is digested.
  bool Holds(std::uint16_t index) const {
    return digest_ != nullptr && static_cast<std::size_t>(index) - 1 < count_;
  }
  // The fields of area record index, which Holds; the tag lies in the copy.
  AreaFields Fields(std::uint16_t index) const {
    assert(Holds(index));
    const std::size_t i = static_cast<std::size_t>(index) - 1;
    const std::uint8_t* digest = digest_ + i * kAreaDigestSize;
    const std::uint8_t* tag = tags_ + ReadUint32LE(digest + kDigestTagOffsetOffset);
    return AreaFields(
        std::string_view(reinterpret_cast<const char*>(tag), digest[kDigestTagLengthOffset]),
        ReadUint16LE(digest + kDigestNumberOffset), ReadUint16LE(digest + kDigestFlagsOffset),
        ReadUint16LE(digest + kDigestOptionsOffset));
  }

 private:
  // One record's entry at digest, its tag at offset from tags_.
  static void Write(std::uint8_t* digest, const AreaFields& area, std::size_t offset);

  // nullptr for none.
  const std::uint8_t* digest_ = nullptr;
  // Where the tags' offsets count from.
  const std::uint8_t* tags_ = nullptr;
  std::size_t count_ = 0;
  // While records are added: the first and the next entry, the tags' end.
  const std::uint8_t* firstEntry_ = nullptr;
  std::uint8_t* nextEntry_ = nullptr;
  std::uint8_t* tagsEnd_ = nullptr;
};

// The AreaStats the image of fastecho.dat holds whole. The image is the
// validated file, in which every AreaStat from 1 to the count is whole:
// none of them comes short and keeps another's tail. Only an index past
// the count could, and that one is read as ever.
class AreaStatsInImage {
 public:
  // Finds AreaStat 1 at file position first in image, loaded or not.
  void Find(const FileImage& image, std::uint64_t first);
  void Forget() { count_ = 0; }

  // Whether AreaStat index (from 1) is in the image.
  bool Holds(std::uint16_t index) const { return static_cast<std::size_t>(index) - 1 < count_; }
  // The fields of AreaStat index, which Holds, the year floor applied.
  AreaStatFields Fields(std::uint16_t index) const {
    assert(Holds(index));
    return DecodeAreaStatFields(first_ + (static_cast<std::size_t>(index) - 1) * kAreaStatSize);
  }

 private:
  const std::uint8_t* first_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_IMAGE_LOOKUPS_H_
