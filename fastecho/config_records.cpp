#include "fastecho/config_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fastecho/fastecho_files.h"
#include "fastecho/file_image.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {
namespace {

ConfigAreaRecord currentAreaRecord;
std::uint8_t currentNodeRecord[kConfigNodeRecordSize];
std::uint8_t currentAreaBitmap[kMaxAreaBitmapSize];

// The records of fastecho.cfg, taken once the file is validated. Nothing
// writes the configuration file while tavrin runs, so a read served from
// here gives the bytes the file holds, without a system call per record:
// the reports read every area record several times over.
FileImage image;

std::size_t BitmapSize() { return LoadedConfigHeader().maxAreas / 8; }

// Reads up to count bytes at position and returns how many came, so that a
// short read can leave the rest of a buffer alone.
std::size_t ReadConfigBytes(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                            std::uint32_t seekSite, std::uint32_t readSite) {
  if (image.Covers(position)) return image.Copy(position, buffer, count);
  FailOnError(platform::SeekFile(ConfigFile(), position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::ReadFileBytes(ConfigFile(), buffer, count, done), readSite);
  return done;
}

// Which areas one link, and which two or more links, are connected to: one
// pass over every bitmap, of the image or of the file, answers the dead-area
// test for every area, where reading every link for every area would take
// links times areas, far too long for the largest counts a header can
// declare.
struct LinkCover {
  bool built = false;
  std::uint8_t oneOrMore[kMaxAreaBitmapSize];
  std::uint8_t twoOrMore[kMaxAreaBitmapSize];
};

LinkCover linkCover;

}  // namespace

std::string_view ConfigAreaRecord::areaTag() const {
  const char* tag = reinterpret_cast<const char*>(bytes.data() + kAreaTagOffset);
  const void* nul = std::memchr(tag, 0, kAreaTagSize);
  return std::string_view(
      tag, nul == nullptr ? kAreaTagSize
                          : static_cast<std::size_t>(static_cast<const char*>(nul) - tag));
}

std::uint16_t ConfigAreaRecord::areaNumber() const {
  return ReadUint16LE(bytes.data() + kAreaNumberOffset);
}

std::uint16_t ConfigAreaRecord::areaFlags() const {
  return ReadUint16LE(bytes.data() + kAreaFlagsOffset);
}

std::uint16_t ConfigAreaRecord::areaOptions() const {
  return ReadUint16LE(bytes.data() + kAreaOptionsOffset);
}

bool AreaBitmap::IsConnected(std::uint16_t areaNumber) const {
  const std::size_t byte = areaNumber / 8;
  if (byte >= size) return false;
  return (bytes[byte] & (0x80 >> (areaNumber % 8))) != 0;
}

void LoadConfigImage(std::uint64_t fileSize) {
  image.Load(ConfigFile(), kConfigHeaderSize + LoadedConfigHeader().extensionSize, fileSize,
             sites::kConfigImageSeek, sites::kConfigImageRead);
}

void ReadAreaRecord(std::uint16_t index) {
  std::uint8_t scratch[kConfigAreaRecordSize];
  const std::size_t done = ReadConfigBytes(AreaRecordPosition(index), scratch, sizeof scratch,
                                           sites::kAreaRecordSeek, sites::kAreaRecordRead);
  std::memcpy(currentAreaRecord.bytes.data(), scratch, done);
}

namespace {

// A link record and its bitmap into the buffers given; a record or bitmap
// that cannot be read in full ends the run.
void ReadNodeRecordInto(std::uint16_t index, std::uint8_t* record, std::uint8_t* bitmap) {
  const std::uint64_t position = NodeRecordPosition(index);
  const std::size_t done = ReadConfigBytes(position, record, kConfigNodeRecordSize,
                                           sites::kNodeRecordSeek, sites::kNodeRecordRead);
  if (done != kConfigNodeRecordSize) FailWithRunTimeError(kShortRead, sites::kNodeRecordRead);
  const std::size_t bitmapSize = BitmapSize();
  if (bitmapSize == 0) return;
  std::size_t bitmapDone = 0;
  if (image.loaded()) {
    bitmapDone = ReadConfigBytes(position + kConfigNodeRecordSize, bitmap, bitmapSize,
                                 sites::kNodeRecordSeek, sites::kAreaBitmapRead);
  } else {
    // Straight on from the record, without positioning again.
    FailOnError(platform::ReadFileBytes(ConfigFile(), bitmap, bitmapSize, bitmapDone),
                sites::kAreaBitmapRead);
  }
  if (bitmapDone != bitmapSize) FailWithRunTimeError(kShortRead, sites::kAreaBitmapRead);
}

}  // namespace

void ReadNodeRecord(std::uint16_t index) {
  ReadNodeRecordInto(index, currentNodeRecord, currentAreaBitmap);
}

namespace {

// Bitmaps that do not overlap: one pass over each, eight bytes at a time.
// The work is no more than the bytes of the link records.
void CoverSeparateBitmaps(int nodeCount, std::size_t stride, std::size_t bitmapSize) {
  const std::size_t words = bitmapSize / 8;
  for (int n = 0; n < nodeCount; ++n) {
    const std::uint8_t* bitmap =
        image.data() + kConfigNodeRecordSize + static_cast<std::size_t>(n) * stride;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t bits, one, two;
      std::memcpy(&bits, bitmap + 8 * w, 8);
      std::memcpy(&one, linkCover.oneOrMore + 8 * w, 8);
      std::memcpy(&two, linkCover.twoOrMore + 8 * w, 8);
      two |= one & bits;
      one |= bits;
      std::memcpy(linkCover.oneOrMore + 8 * w, &one, 8);
      std::memcpy(linkCover.twoOrMore + 8 * w, &two, 8);
    }
    for (std::size_t byte = 8 * words; byte < bitmapSize; ++byte) {
      linkCover.twoOrMore[byte] |= linkCover.oneOrMore[byte] & bitmap[byte];
      linkCover.oneOrMore[byte] |= bitmap[byte];
    }
  }
}

// Records shorter than their bitmaps: each bitmap byte j of link n (from 0)
// is image byte 95 + j + n * stride, so the bytes that area byte j sees are
// nodeCount consecutive members of one chain p, p + stride, p + 2 stride...
// Walking each chain backwards while keeping, per bit, the nearest two set
// members tells for every window start at once whether one or two of its
// nodeCount members have the bit. A header can declare 65535 links of 8191
// bitmap bytes in a file of a few kilobytes this way; the walk costs the
// image's bytes, not links times bitmap bytes.
void CoverOverlappingBitmaps(int nodeCount, std::size_t stride, std::size_t bitmapSize) {
  constexpr std::size_t kNone = SIZE_MAX;
  const std::size_t size = static_cast<std::size_t>(image.size());
  const std::uint8_t* bytes = image.data();
  const std::size_t window = static_cast<std::size_t>(nodeCount);
  for (std::size_t residue = 0; residue < stride && residue < size; ++residue) {
    std::size_t nearest[8];
    std::size_t second[8];
    std::fill(nearest, nearest + 8, kNone);
    std::fill(second, second + 8, kNone);
    for (std::size_t i = (size - 1 - residue) / stride + 1; i-- > 0;) {
      const std::size_t position = residue + i * stride;
      const std::uint8_t byte = bytes[position];
      for (int bit = 0; bit < 8; ++bit) {
        if ((byte & (0x80 >> bit)) == 0) continue;
        second[bit] = nearest[bit];
        nearest[bit] = i;
      }
      if (position < kConfigNodeRecordSize) continue;
      const std::size_t j = position - kConfigNodeRecordSize;
      if (j >= bitmapSize) continue;
      std::uint8_t one = 0;
      std::uint8_t two = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit);
        if (nearest[bit] != kNone && nearest[bit] - i < window) one |= mask;
        if (second[bit] != kNone && second[bit] - i < window) two |= mask;
      }
      linkCover.oneOrMore[j] = one;
      linkCover.twoOrMore[j] = two;
    }
  }
}

// Without the image: every link record read once, in turn, as the test of
// a pass-through area would read them, so that one that cannot be read ends
// the run at the same place; the current buffers are left alone.
void CoverFromFile(int nodeCount, std::size_t bitmapSize) {
  std::uint8_t record[kConfigNodeRecordSize];
  std::uint8_t bitmap[kMaxAreaBitmapSize];
  for (int n = 1; n <= nodeCount; ++n) {
    ReadNodeRecordInto(static_cast<std::uint16_t>(n), record, bitmap);
    for (std::size_t byte = 0; byte < bitmapSize; ++byte) {
      linkCover.twoOrMore[byte] |= linkCover.oneOrMore[byte] & bitmap[byte];
      linkCover.oneOrMore[byte] |= bitmap[byte];
    }
  }
}

void CoverFromImage(const ConfigHeader& header, std::size_t bitmapSize) {
  const std::uint64_t size = image.size();
  const auto recordEnd = [&](int n) {
    return std::uint64_t{header.nodeRecordSize} * static_cast<std::uint64_t>(n - 1) +
           kConfigNodeRecordSize + bitmapSize;
  };
  // Records lie at increasing positions: when the last one is whole, all are;
  // otherwise the run ends at the first one that is not, as reading them in
  // turn would end it.
  if (header.nodeCount > 0 && recordEnd(header.nodeCount) > size) {
    for (int n = 1; n <= header.nodeCount; ++n) {
      if (recordEnd(n) - bitmapSize > size) {
        FailWithRunTimeError(kShortRead, sites::kNodeRecordRead);
      }
      if (recordEnd(n) > size) FailWithRunTimeError(kShortRead, sites::kAreaBitmapRead);
    }
  }
  if (header.nodeCount == 0 || bitmapSize == 0) return;
  const std::size_t stride = header.nodeRecordSize;
  if (stride >= bitmapSize) {
    CoverSeparateBitmaps(header.nodeCount, stride, bitmapSize);
  } else if (stride > 0) {
    CoverOverlappingBitmaps(header.nodeCount, stride, bitmapSize);
  } else {
    // Records of size 0: every link reads the same bitmap.
    const std::uint8_t* bitmap = image.data() + kConfigNodeRecordSize;
    std::memcpy(linkCover.oneOrMore, bitmap, bitmapSize);
    if (header.nodeCount >= 2) std::memcpy(linkCover.twoOrMore, bitmap, bitmapSize);
  }
}

void EnsureLinkCover() {
  if (linkCover.built) return;
  const ConfigHeader& header = LoadedConfigHeader();
  const std::size_t bitmapSize = BitmapSize();
  std::memset(linkCover.oneOrMore, 0, bitmapSize);
  std::memset(linkCover.twoOrMore, 0, bitmapSize);
  if (image.loaded()) {
    CoverFromImage(header, bitmapSize);
  } else {
    CoverFromFile(header.nodeCount, bitmapSize);
  }
  linkCover.built = true;
}

}  // namespace

int CountLinksConnectedTo(std::uint16_t areaNumber) {
  EnsureLinkCover();
  const std::size_t byte = areaNumber / 8;
  if (byte >= BitmapSize()) return 0;
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (areaNumber % 8));
  if ((linkCover.twoOrMore[byte] & mask) != 0) return 2;
  return (linkCover.oneOrMore[byte] & mask) != 0 ? 1 : 0;
}

const ConfigAreaRecord& CurrentAreaRecord() { return currentAreaRecord; }

AreaBitmap CurrentAreaBitmap() { return AreaBitmap{currentAreaBitmap, BitmapSize()}; }

void ClearConfigRecordBuffers() {
  image.Release();
  linkCover.built = false;
  currentAreaRecord = ConfigAreaRecord{};
  std::memset(currentNodeRecord, 0, sizeof currentNodeRecord);
  std::memset(currentAreaBitmap, 0, sizeof currentAreaBitmap);
}

}  // namespace tavrin
