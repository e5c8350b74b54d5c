#include "fastecho/config_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/file_image.h"
#include "fastecho/file_reads.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"

namespace tavrin {

AreaFields DecodeAreaFields(const std::uint8_t* bytes) {
  const char* tag = reinterpret_cast<const char*>(bytes + kAreaTagOffset);
  const void* nul = std::memchr(tag, 0, kAreaTagSize);
  const std::size_t tagLength =
      nul == nullptr ? kAreaTagSize : static_cast<std::size_t>(static_cast<const char*>(nul) - tag);
  return AreaFields(std::string_view(tag, tagLength), ReadUint16LE(bytes + kAreaNumberOffset),
                    ReadUint16LE(bytes + kAreaFlagsOffset),
                    ReadUint16LE(bytes + kAreaOptionsOffset));
}

bool AreaBitmap::IsConnected(std::uint16_t areaNumber) const {
  const std::size_t byte = areaNumber / 8;
  if (byte >= size) return false;
  return (bytes[byte] & (0x80 >> (areaNumber % 8))) != 0;
}

std::size_t FastEchoFiles::ReadConfigBytes(std::uint64_t position, std::uint8_t* buffer,
                                           std::size_t count, ShortRead rule, ReadSites sites) {
  if (configImage_.Covers(position)) {
    return CheckShortRead(configImage_.Copy(position, buffer, count), count, rule, sites.read);
  }
  return SeekAndReadBytes(configFile_, position, buffer, count, rule, sites);
}

const ConfigAreaRecord& FastEchoFiles::ReadAreaRecord(std::uint16_t index) {
  ReadConfigBytes(AreaRecordPosition(index), areaRecord_.bytes.data(), areaRecord_.bytes.size(),
                  ShortRead::kKeepTail, {sites::kAreaRecordSeek, sites::kAreaRecordRead});
  return areaRecord_;
}

void FastEchoFiles::DigestAreaRecords() {
  const int count = configHeader_.areaCount;
  if (count == 0) return;
  // The validated size puts the end of the last record at the end of the
  // file; checked again, since the digest is then used without bounds.
  const std::uint64_t first = AreaRecordPosition(1) - configImage_.start();
  const std::uint64_t last =
      first + static_cast<std::uint64_t>(count - 1) * configHeader_.areaRecordSize;
  if (last + kAreaFieldsEnd > configImage_.size()) return;
  const std::uint8_t* record = configImage_.data() + first;
  std::uint8_t* digest = configImage_.room();
  firstAreaRecord_ = record;
  areaDigest_ = digest;
  for (int i = 0; i < count; ++i) {
    const AreaFields area = DecodeAreaFields(record);
    WriteUint16LE(digest, area.areaNumber());
    WriteUint16LE(digest + 2, area.areaFlags());
    WriteUint16LE(digest + 4, area.areaOptions());
    digest[6] = static_cast<std::uint8_t>(area.areaTag().size());
    digest[7] = 0;
    record += configHeader_.areaRecordSize;
    digest += kAreaDigestSize;
  }
}

void FastEchoFiles::ReadNodeRecordInto(std::uint16_t index, std::uint8_t* record,
                                       std::uint8_t* bitmap) {
  const std::uint64_t position = NodeRecordPosition(index);
  ReadConfigBytes(position, record, kConfigNodeRecordSize, ShortRead::kEndWithError,
                  {sites::kNodeRecordSeek, sites::kNodeRecordRead});
  const std::size_t bitmapSize = BitmapSize();
  if (bitmapSize == 0) return;
  if (configImage_.loaded()) {
    ReadConfigBytes(position + kConfigNodeRecordSize, bitmap, bitmapSize, ShortRead::kEndWithError,
                    {sites::kNodeRecordSeek, sites::kAreaBitmapRead});
  } else {
    // Straight on from the record, without positioning again.
    ReadBytes(configFile_, bitmap, bitmapSize, ShortRead::kEndWithError, sites::kAreaBitmapRead);
  }
}

AreaBitmap FastEchoFiles::ReadNodeRecord(std::uint16_t index) {
  ReadNodeRecordInto(index, nodeRecord_, areaBitmap_);
  return currentAreaBitmap();
}

namespace {

struct CoverBits {
  std::uint8_t* oneOrMore;
  std::uint8_t* twoOrMore;
};

// Bitmaps that do not overlap: one pass over each, eight bytes at a time.
// The work is no more than the bytes of the link records.
void CoverSeparateBitmaps(const FileImage& image, CoverBits cover, int nodeCount,
                          std::size_t stride, std::size_t bitmapSize) {
  const std::size_t words = bitmapSize / 8;
  for (int n = 0; n < nodeCount; ++n) {
    const std::uint8_t* bitmap =
        image.data() + kConfigNodeRecordSize + static_cast<std::size_t>(n) * stride;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t bits, one, two;
      std::memcpy(&bits, bitmap + 8 * w, 8);
      std::memcpy(&one, cover.oneOrMore + 8 * w, 8);
      std::memcpy(&two, cover.twoOrMore + 8 * w, 8);
      two |= one & bits;
      one |= bits;
      std::memcpy(cover.oneOrMore + 8 * w, &one, 8);
      std::memcpy(cover.twoOrMore + 8 * w, &two, 8);
    }
    for (std::size_t byte = 8 * words; byte < bitmapSize; ++byte) {
      cover.twoOrMore[byte] |= cover.oneOrMore[byte] & bitmap[byte];
      cover.oneOrMore[byte] |= bitmap[byte];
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
void CoverOverlappingBitmaps(const FileImage& image, CoverBits cover, int nodeCount,
                             std::size_t stride, std::size_t bitmapSize) {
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
      cover.oneOrMore[j] = one;
      cover.twoOrMore[j] = two;
    }
  }
}

}  // namespace

// Without the image: every link record read once, in turn, as the test of
// a pass-through area would read them, so that one that cannot be read ends
// the run at the same place; the current buffers are left alone.
void FastEchoFiles::CoverFromFile() {
  const std::size_t bitmapSize = BitmapSize();
  std::uint8_t record[kConfigNodeRecordSize];
  std::uint8_t bitmap[kMaxAreaBitmapSize];
  for (int n = 1; n <= configHeader_.nodeCount; ++n) {
    ReadNodeRecordInto(static_cast<std::uint16_t>(n), record, bitmap);
    for (std::size_t byte = 0; byte < bitmapSize; ++byte) {
      linkCover_.twoOrMore[byte] |= linkCover_.oneOrMore[byte] & bitmap[byte];
      linkCover_.oneOrMore[byte] |= bitmap[byte];
    }
  }
}

void FastEchoFiles::CoverFromImage() {
  const ConfigHeader& header = configHeader_;
  const std::size_t bitmapSize = BitmapSize();
  const std::uint64_t size = configImage_.size();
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
  const CoverBits cover{linkCover_.oneOrMore, linkCover_.twoOrMore};
  const std::size_t stride = header.nodeRecordSize;
  if (stride >= bitmapSize) {
    CoverSeparateBitmaps(configImage_, cover, header.nodeCount, stride, bitmapSize);
  } else if (stride > 0) {
    CoverOverlappingBitmaps(configImage_, cover, header.nodeCount, stride, bitmapSize);
  } else {
    // Records of size 0: every link reads the same bitmap.
    const std::uint8_t* bitmap = configImage_.data() + kConfigNodeRecordSize;
    std::memcpy(cover.oneOrMore, bitmap, bitmapSize);
    if (header.nodeCount >= 2) std::memcpy(cover.twoOrMore, bitmap, bitmapSize);
  }
}

void FastEchoFiles::BuildLinkCover() {
  const std::size_t bitmapSize = BitmapSize();
  std::memset(linkCover_.oneOrMore, 0, bitmapSize);
  std::memset(linkCover_.twoOrMore, 0, bitmapSize);
  if (configImage_.loaded()) {
    CoverFromImage();
  } else {
    CoverFromFile();
  }
  linkCover_.built = true;
}

int FastEchoFiles::CountLinksConnectedTo(std::uint16_t areaNumber) {
  if (!linkCover_.built) BuildLinkCover();
  const std::size_t byte = areaNumber / 8;
  if (byte >= BitmapSize()) return 0;
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (areaNumber % 8));
  if ((linkCover_.twoOrMore[byte] & mask) != 0) return 2;
  return (linkCover_.oneOrMore[byte] & mask) != 0 ? 1 : 0;
}

}  // namespace tavrin
