#include "fastecho/config_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/file_image.h"
#include "fastecho/file_reads.h"
#include "fastecho/image_lookups.h"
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
  // Without the image, the copy has every field a read of the record
  // brings.
  if (!configImage_.loaded() && areaDigest_.Holds(index)) {
    areaDigest_.Restore(index, areaRecord_);
    return areaRecord_;
  }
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
  // The largest bitmap, so that one request serves any header.
  if (areaBitmap_.count() == 0) {
    ObtainOrFail(areaBitmap_, kMaxAreaBitmapSize, sites::kNodeBitmapMemory);
  }
  ReadNodeRecordInto(index, nodeRecord_, &areaBitmap_.at(1));
  return currentAreaBitmap();
}

namespace {

// A file from a position to its end, read in turn through one buffer of
// 64 KiB that any record fits in, every byte of it. A read that fails or
// brings fewer bytes than asked for ends the run at sites, as the one read
// of an image does; without the memory for the buffer, the run ends with
// error 203 at memorySite before anything is read.
class RecordStream {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  RecordStream(platform::FileHandle file, std::uint64_t start, std::uint64_t size, ReadSites sites,
               std::uint32_t memorySite)
      : file_(file), left_(size), readSite_(sites.read) {
    ObtainUnfilledOrFail(bufferMemory_, kBufferSize, memorySite);
    buffer_ = &bufferMemory_.at(1);
    FailOnError(platform::SeekFile(file, start), sites.seek);
  }

  // The next count bytes, count at most kBufferSize.
  const std::uint8_t* Take(std::size_t count) {
    if (end_ - begin_ < count) Refill();
    // Only a file shorter than validated; its last read has ended the run.
    if (end_ - begin_ < count) FailWithRunTimeError(kShortRead, readSite_);
    const std::uint8_t* bytes = buffer_ + begin_;
    begin_ += count;
    return bytes;
  }

 private:
  void Refill() {
    const std::size_t kept = end_ - begin_;
    std::memmove(buffer_, buffer_ + begin_, kept);
    begin_ = 0;
    end_ = kept;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize - kept, left_));
    if (count == 0) return;
    ReadBytes(file_, buffer_ + end_, count, ShortRead::kEndWithError, readSite_);
    end_ += count;
    left_ -= count;
  }

  platform::FileHandle file_;
  std::uint64_t left_;
  std::uint32_t readSite_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  platform::WorkArray<std::uint8_t> bufferMemory_;
  std::uint8_t* buffer_ = nullptr;
};

}  // namespace

bool FastEchoFiles::ConfigRecordsCanBeCopied() const {
  // With shorter records a read brings bytes of the next record, or keeps an
  // earlier one's, which only the image gives as the file does.
  return configSize_ <= kMaxImageFileSize && configHeader_.areaRecordSize >= kAreaFieldsEnd &&
         configHeader_.nodeRecordSize >= kConfigNodeRecordSize + BitmapSize();
}

void FastEchoFiles::CopyConfigRecords() {
  const ConfigHeader& header = configHeader_;
  // Zeroed by the system, which touches only the pages the tags reach.
  if (!configCopy_.Obtain(AreaRecordDigest::CopySize(header.areaCount))) return;
  linkCover_.Begin(BitmapSize());
  // Released when the records are read: only the copy stays.
  RecordStream stream(configFile_, kConfigHeaderSize + header.extensionSize,
                      configSize_ - kConfigHeaderSize - header.extensionSize,
                      {sites::kConfigImageSeek, sites::kConfigImageRead},
                      sites::kConfigStreamMemory);
  for (int n = 0; n < header.nodeCount; ++n) {
    linkCover_.Add(stream.Take(header.nodeRecordSize) + kConfigNodeRecordSize);
  }
  linkCover_.End();
  areaDigest_.Begin(configCopy_.count() == 0 ? nullptr : &configCopy_.at(1), header.areaCount);
  for (int i = 0; i < header.areaCount; ++i) areaDigest_.Add(stream.Take(header.areaRecordSize));
  areaDigest_.End();
}

// Without the image: every link record read once, in turn, as the test of
// a pass-through area would read them, so that one that cannot be read ends
// the run at the same place; the current buffers are left alone.
void FastEchoFiles::CoverFromFile() {
  const std::size_t bitmapSize = BitmapSize();
  std::uint8_t record[kConfigNodeRecordSize];
  // Every byte is read before it is used: a bitmap read short ends the run.
  platform::WorkArray<std::uint8_t> bitmap;
  ObtainUnfilledOrFail(bitmap, bitmapSize, sites::kCoverBitmapMemory);
  std::uint8_t* const bytes = bitmapSize == 0 ? nullptr : &bitmap.at(1);
  linkCover_.Begin(bitmapSize);
  for (int n = 1; n <= configHeader_.nodeCount; ++n) {
    ReadNodeRecordInto(static_cast<std::uint16_t>(n), record, bytes);
    linkCover_.Add(bytes);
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
