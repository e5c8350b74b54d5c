#ifndef TAVRIN_FASTECHO_HEADERS_H_
#define TAVRIN_FASTECHO_HEADERS_H_

#include <cstddef>
#include <cstdint>

#include "fastecho/little_endian.h"

namespace tavrin {

inline constexpr std::uint64_t kConfigHeaderSize = 4644;
inline constexpr std::uint64_t kStatHeaderSize = 64;
inline constexpr std::uint64_t kNodeStatSize = 36;
inline constexpr std::uint64_t kAreaStatSize = 26;

// ConfigHeader field offsets.
inline constexpr std::size_t kRevisionOffset = 0;
inline constexpr std::size_t kConfigNodeCountOffset = 6;
inline constexpr std::size_t kConfigAreaCountOffset = 8;
inline constexpr std::size_t kAreaRecordSizeOffset = 4630;
inline constexpr std::size_t kMaxAreasOffset = 4634;
inline constexpr std::size_t kNodeRecordSizeOffset = 4638;
inline constexpr std::size_t kExtensionSizeOffset = 4640;

// StatHeader field offsets.
inline constexpr std::size_t kStatNodeCountOffset = 16;
inline constexpr std::size_t kStatAreaCountOffset = 18;

inline constexpr std::uint16_t kConfigRevision = 6;
inline constexpr std::int16_t kMaxStatAreas = 4096;
inline constexpr std::int16_t kMaxStatNodes = 1024;
// The largest fastecho.dat within the limits: 143,424 bytes.
inline constexpr std::uint64_t kMaxStatFileSize =
    kStatHeaderSize + kMaxStatNodes * kNodeStatSize + kMaxStatAreas * kAreaStatSize;

// The fields of fastecho.cfg's header that the program uses.
struct ConfigHeader {
  std::uint16_t revision = 0;
  std::uint16_t nodeCount = 0;
  std::uint16_t areaCount = 0;
  std::uint16_t areaRecordSize = 0;
  std::uint16_t maxAreas = 0;
  std::uint16_t nodeRecordSize = 0;
  std::uint32_t extensionSize = 0;
};

// The fields of fastecho.dat's header. Both counts are signed in the file;
// once the files are open they lie between 0 and their limits.
struct StatHeader {
  std::int16_t nodeCount = 0;
  std::int16_t areaCount = 0;

  bool operator==(const StatHeader&) const = default;
};

// The counts of the kStatHeaderSize bytes at bytes. The other header bytes
// may change as FastEcho works; only the counts place the records.
inline StatHeader DecodeStatHeader(const std::uint8_t* bytes) {
  return StatHeader{ReadInt16LE(bytes + kStatNodeCountOffset),
                    ReadInt16LE(bytes + kStatAreaCountOffset)};
}

// Whether size is that of a fastecho.dat with header's counts: the header,
// then every NodeStat, then every AreaStat. Negative counts cannot match a
// file size, except through a damaged header whose products happen to
// cancel; signed 64-bit keeps that comparison honest.
inline bool StatSizeMatches(std::uint64_t size, const StatHeader& header) {
  const std::int64_t expected = std::int64_t{kStatHeaderSize} +
                                std::int64_t{header.nodeCount} * std::int64_t{kNodeStatSize} +
                                std::int64_t{header.areaCount} * std::int64_t{kAreaStatSize};
  return expected >= 0 && static_cast<std::uint64_t>(expected) == size;
}

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_HEADERS_H_
