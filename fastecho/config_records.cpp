#include "fastecho/config_records.h"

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

// Without the image: every link record read once, in turn, as the test of
// a pass-through area would read them, so that one that cannot be read ends
// the run at the same place; the current buffers are left alone.
void FastEchoFiles::CoverFromFile() {
  const std::size_t bitmapSize = BitmapSize();
  std::uint8_t record[kConfigNodeRecordSize];
  std::uint8_t bitmap[kMaxAreaBitmapSize];
  linkCover_.Begin(bitmapSize);
  for (int n = 1; n <= configHeader_.nodeCount; ++n) {
    ReadNodeRecordInto(static_cast<std::uint16_t>(n), record, bitmap);
    linkCover_.Add(bitmap);
  }
  linkCover_.End();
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
  linkCover_.Build(configImage_.data(), static_cast<std::size_t>(size), header.nodeCount,
                   header.nodeRecordSize, bitmapSize);
}

void FastEchoFiles::BuildLinkCover() {
  if (configImage_.loaded()) {
    CoverFromImage();
  } else {
    CoverFromFile();
  }
}

int FastEchoFiles::CountLinksConnectedTo(std::uint16_t areaNumber) {
  if (!linkCover_.built()) BuildLinkCover();
  return linkCover_.CountLinksConnectedTo(areaNumber);
}

}  // namespace tavrin
