#include "fastecho/link_cover.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/failure_sites.h"

namespace tavrin {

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

}  // namespace tavrin
