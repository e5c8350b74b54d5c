#ifndef TAVRIN_FASTECHO_HEADERS_H_
#define TAVRIN_FASTECHO_HEADERS_H_

#include <cstddef>
#include <cstdint>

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
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_HEADERS_H_
