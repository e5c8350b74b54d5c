#include "fastecho/config_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/file_reads.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"

namespace tavrin {
namespace {

ConfigHeader DecodeConfigHeader(const std::uint8_t* bytes) {
  ConfigHeader header;
  header.revision = ReadUint16LE(bytes + kRevisionOffset);
  header.nodeCount = ReadUint16LE(bytes + kConfigNodeCountOffset);
  header.areaCount = ReadUint16LE(bytes + kConfigAreaCountOffset);
  header.areaRecordSize = ReadUint16LE(bytes + kAreaRecordSizeOffset);
  header.maxAreas = ReadUint16LE(bytes + kMaxAreasOffset);
  header.nodeRecordSize = ReadUint16LE(bytes + kNodeRecordSizeOffset);
  header.extensionSize = ReadUint32LE(bytes + kExtensionSizeOffset);
  return header;
}

std::uint64_t ExpectedConfigSize(const ConfigHeader& header) {
  return kConfigHeaderSize + std::uint64_t{header.nodeCount} * header.nodeRecordSize +
         std::uint64_t{header.areaCount} * header.areaRecordSize + header.extensionSize;
}

std::uint64_t RecordsStart(const ConfigHeader& header) {
  return kConfigHeaderSize + header.extensionSize;
}

// A file from a position to its end, read in turn through one buffer of
// 64 KiB that any record fits in, every byte of it. A read that fails or
// brings fewer bytes than asked for ends the run at sites; without the
// memory for the buffer, the run ends with error 203 at memorySite before
// anything is read.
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

std::uint64_t NodeRecordPosition(const ConfigHeader& header, std::uint16_t index) {
  assert(index >= 1);
  return RecordsStart(header) + static_cast<std::uint64_t>(index - 1) * header.nodeRecordSize;
}

std::uint64_t AreaRecordPosition(const ConfigHeader& header, std::uint16_t index) {
  assert(index >= 1);
  return RecordsStart(header) + std::uint64_t{header.nodeCount} * header.nodeRecordSize +
         static_cast<std::uint64_t>(index - 1) * header.areaRecordSize;
}

bool ConfigFile::Open(Text name) {
  name_ = std::move(name);
  return OpenFastEchoFile(name_, file_);
}

FileFault ConfigFile::Validate() {
  size_ = FileSizeOrFail(file_, sites::kConfigSize);
  if (size_ < kConfigHeaderSize) return FileFault::kCorruptedConfigFile;
  // Not on the stack, of which a run may be given as little as 128 KiB.
  constexpr std::size_t kHeaderBytes = kConfigHeaderSize;
  platform::WorkArray<std::uint8_t> bytes;
  ObtainUnfilledOrFail(bytes, kHeaderBytes, sites::kConfigHeaderMemory);
  SeekAndReadBytes(file_, 0, &bytes.at(1), kHeaderBytes, ShortRead::kEndWithError,
                   {sites::kConfigHeaderSeek, sites::kConfigHeaderRead});
  header_ = DecodeConfigHeader(&bytes.at(1));
  if (size_ != ExpectedConfigSize(header_)) return FileFault::kWrongConfigContents;
  if (header_.revision != kConfigRevision) return FileFault::kRevisionMismatch;
  return FileFault::kNone;
}

void ConfigFile::Close() {
  if (IsOpen(file_)) CloseAndForget(file_, sites::kConfigClose);
}

const ConfigAreaRecord& ConfigFile::ReadAreaRecord(std::uint16_t index) {
  SeekAndReadBytes(file_, AreaRecordPosition(header_, index), areaRecord_.bytes.data(),
                   areaRecord_.bytes.size(), ShortRead::kKeepTail,
                   {sites::kAreaRecordSeek, sites::kAreaRecordRead});
  return areaRecord_;
}

bool ConfigFile::RecordsCanBeCopied() const {
  // With shorter records a read brings bytes of the next record, or keeps an
  // earlier one's, which only reading the record from the file gives.
  return size_ <= kMaxCopiedConfigSize && header_.areaRecordSize >= kAreaFieldsEnd &&
         header_.nodeRecordSize >= kConfigNodeRecordSize + BitmapSize();
}

void ConfigFile::LoadRecords() {
  linkCover_.Forget();
  areaDigest_.Forget();
  if (RecordsCanBeCopied()) CopyRecords();
}

void ConfigFile::CopyRecords() {
  // Unfilled: every byte of it that is read is written first, and the
  // pages past the last tag are never touched. Zeroed, they would all be:
  // the C library clears a block it carves from memory it has had before.
  if (!copy_.ObtainUnfilled(AreaRecordDigest::CopySize(header_.areaCount))) return;
  linkCover_.Begin(BitmapSize());
  // Released when the records are read: only the copy stays.
  RecordStream stream(file_, RecordsStart(header_), size_ - RecordsStart(header_),
                      {sites::kConfigCopySeek, sites::kConfigCopyRead}, sites::kConfigStreamMemory);
  for (int n = 0; n < header_.nodeCount; ++n) {
    linkCover_.Add(stream.Take(header_.nodeRecordSize) + kConfigNodeRecordSize);
  }
  linkCover_.End();
  areaDigest_.Begin(copy_.count() == 0 ? nullptr : &copy_.at(1), header_.areaCount);
  for (int i = 0; i < header_.areaCount; ++i) areaDigest_.Add(stream.Take(header_.areaRecordSize));
  areaDigest_.End();
}

// Every link record read once, in turn, as the test of a pass-through area
// would read them, so that one that cannot be read ends the run at the same
// place. The bitmap follows its record straight on, without positioning
// again; where it runs on into the next records, those bytes are its own.
void ConfigFile::CoverFromFile() {
  const std::size_t bitmapSize = BitmapSize();
  std::uint8_t record[kConfigNodeRecordSize];
  // Every byte is read before it is used: a bitmap read short ends the run.
  platform::WorkArray<std::uint8_t> bitmap;
  ObtainUnfilledOrFail(bitmap, bitmapSize, sites::kCoverBitmapMemory);
  std::uint8_t* const bytes = bitmapSize == 0 ? nullptr : &bitmap.at(1);
  linkCover_.Begin(bitmapSize);
  for (int n = 1; n <= header_.nodeCount; ++n) {
    SeekAndReadBytes(file_, NodeRecordPosition(header_, static_cast<std::uint16_t>(n)), record,
                     kConfigNodeRecordSize, ShortRead::kEndWithError,
                     {sites::kNodeRecordSeek, sites::kNodeRecordRead});
    if (bitmapSize == 0) continue;
    ReadBytes(file_, bytes, bitmapSize, ShortRead::kEndWithError, sites::kAreaBitmapRead);
    linkCover_.Add(bytes);
  }
  linkCover_.End();
}

int ConfigFile::CountLinksConnectedTo(std::uint16_t areaNumber) {
  if (!linkCover_.built()) CoverFromFile();
  return linkCover_.CountLinksConnectedTo(areaNumber);
}

}  // namespace tavrin
