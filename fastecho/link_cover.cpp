#include "fastecho/link_cover.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/failure_sites.h"

namespace tavrin {

void LinkCover::Build(const std::uint8_t* records, std::size_t size, int nodeCount,
                      std::size_t stride, std::size_t bitmapSize) {
  Begin(bitmapSize);
  if (nodeCount > 0 && bitmapSize > 0) {
    if (stride >= bitmapSize) {
      CoverSeparateBitmaps(records, nodeCount, stride);
    } else if (stride > 0) {
      CoverOverlappingBitmaps(records, size, nodeCount, stride);
    } else {
      // Records of size 0: every link reads the same bitmap.
      const std::uint8_t* bitmap = records + kConfigNodeRecordSize;
      std::memcpy(oneOrMore(), bitmap, bitmapSize);
      if (nodeCount >= 2) std::memcpy(twoOrMore(), bitmap, bitmapSize);
    }
  }
  End();
}

void LinkCover::Begin(std::size_t bitmapSize) {
  built_ = false;
  bitmapSize_ = bitmapSize;
  // Zeroed by the system: no area has a link yet.
  ObtainOrFail(bits_, 2 * bitmapSize, sites::kLinkCoverMemory);
}

// Eight bytes at a time: the compiler cannot tell the bitmap from the
// cover's own bytes, and would go byte by byte.
void LinkCover::Add(const std::uint8_t* bitmap) {
  std::uint8_t* const coveredOnce = oneOrMore();
  std::uint8_t* const coveredTwice = twoOrMore();
  const std::size_t words = bitmapSize_ / 8;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t bits, one, two;
    std::memcpy(&bits, bitmap + 8 * w, 8);
    std::memcpy(&one, coveredOnce + 8 * w, 8);
    std::memcpy(&two, coveredTwice + 8 * w, 8);
    two |= one & bits;
    one |= bits;
    std::memcpy(coveredOnce + 8 * w, &one, 8);
    std::memcpy(coveredTwice + 8 * w, &two, 8);
  }
  for (std::size_t byte = 8 * words; byte < bitmapSize_; ++byte) {
    coveredTwice[byte] |= coveredOnce[byte] & bitmap[byte];
    coveredOnce[byte] |= bitmap[byte];
  }
}

int LinkCover::CountLinksConnectedTo(std::uint16_t areaNumber) const {
  const std::size_t byte = areaNumber / 8;
  if (byte >= bitmapSize_) return 0;
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (areaNumber % 8));
  if ((twoOrMore()[byte] & mask) != 0) return 2;
  return (oneOrMore()[byte] & mask) != 0 ? 1 : 0;
}

// Bitmaps that do not overlap: one pass over each. The work is no more than
// the bytes of the link records.
void LinkCover::CoverSeparateBitmaps(const std::uint8_t* records, int nodeCount,
                                     std::size_t stride) {
  for (int n = 0; n < nodeCount; ++n) {
    Add(records + kConfigNodeRecordSize + static_cast<std::size_t>(n) * stride);
  }
}

// Records shorter than their bitmaps: each bitmap byte j of link n (from 0)
// is byte 95 + j + n * stride, so the bytes that area byte j sees are
// nodeCount consecutive members of one chain p, p + stride, p + 2 stride...
// Walking each chain backwards while keeping, per bit, the nearest two set
// members tells for every window start at once whether one or two of its
// nodeCount members have the bit. A header can declare 65535 links of 8191
// bitmap bytes in a file of a few kilobytes this way; the walk costs the
// bytes, not links times bitmap bytes.
void LinkCover::CoverOverlappingBitmaps(const std::uint8_t* records, std::size_t size,
                                        int nodeCount, std::size_t stride) {
  constexpr std::size_t kNone = SIZE_MAX;
  const std::size_t window = static_cast<std::size_t>(nodeCount);
  std::uint8_t* const coveredOnce = oneOrMore();
  std::uint8_t* const coveredTwice = twoOrMore();
  for (std::size_t residue = 0; residue < stride && residue < size; ++residue) {
    std::size_t nearest[8];
    std::size_t second[8];
    std::fill(nearest, nearest + 8, kNone);
    std::fill(second, second + 8, kNone);
    for (std::size_t i = (size - 1 - residue) / stride + 1; i-- > 0;) {
      const std::size_t position = residue + i * stride;
      const std::uint8_t byte = records[position];
      for (int bit = 0; bit < 8; ++bit) {
        if ((byte & (0x80 >> bit)) == 0) continue;
        second[bit] = nearest[bit];
        nearest[bit] = i;
      }
      if (position < kConfigNodeRecordSize) continue;
      const std::size_t j = position - kConfigNodeRecordSize;
      if (j >= bitmapSize_) continue;
      std::uint8_t one = 0;
      std::uint8_t two = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit);
        if (nearest[bit] != kNone && nearest[bit] - i < window) one |= mask;
        if (second[bit] != kNone && second[bit] - i < window) two |= mask;
      }
      coveredOnce[j] = one;
      coveredTwice[j] = two;
    }
  }
}

}  // namespace tavrin
