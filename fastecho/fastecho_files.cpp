#include "fastecho/fastecho_files.h"

#include <cassert>
#include <string>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/text_helpers.h"
#include "fastecho/little_endian.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace tavrin {
namespace {

bool IsOpen(platform::FileHandle file) { return file.value != -1; }

// How long a run waits for its turn: a run takes well under a second, even
// on the largest files of a slow drive, so ten seconds are only ever used
// up by a run that hangs, or by a lock that a system keeps after its run has
// ended; then nobody waits for ever.
constexpr std::uint32_t kTurnPollMilliseconds = 50;
constexpr int kTurnAttempts = 200;

std::uint64_t FileSize(platform::FileHandle file, std::uint32_t site) {
  std::uint64_t size = 0;
  FailOnError(platform::QueryFileSize(file, size), site);
  return size;
}

// Closes file and forgets it, so that a later Close leaves it alone.
void CloseAndForget(platform::FileHandle& file, std::uint32_t site) {
  const platform::FileHandle closing = file;
  file = platform::FileHandle{};
  FailOnError(platform::CloseFileHandle(closing), site);
}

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

// Negative counts cannot match a file size, except through a damaged header
// whose products happen to cancel; signed 64-bit keeps that comparison honest.
bool StatSizeMatches(std::uint64_t size, const StatHeader& header) {
  const std::int64_t expected =
      std::int64_t{64} + std::int64_t{header.nodeCount} * 36 + std::int64_t{header.areaCount} * 26;
  return expected >= 0 && static_cast<std::uint64_t>(expected) == size;
}

}  // namespace

FileFault FastEchoFiles::Open(std::string_view fastEchoDir) {
  configName_ = Concat(fastEchoDir, "fastecho.cfg");
  statName_ = Concat(fastEchoDir, "fastecho.dat");

  if (platform::OpenSharedFile(configName_, configFile_) != platform::kSuccess) {
    configFile_ = platform::FileHandle{};
    return FileFault::kConfigFileNotFound;
  }
  if (platform::OpenSharedFile(statName_, statFile_) != platform::kSuccess) {
    statFile_ = platform::FileHandle{};
    CloseAndForget(configFile_, sites::kConfigClose);
    return FileFault::kDataFileNotFound;
  }

  configSize_ = FileSize(configFile_, sites::kConfigSize);
  if (configSize_ < kConfigHeaderSize) return FileFault::kCorruptedConfigFile;
  // Not on the stack, of which a run may be given as little as 128 KiB.
  constexpr std::size_t kHeaderBytes = kConfigHeaderSize;
  platform::WorkArray<std::uint8_t> configBytes;
  ObtainUnfilledOrFail(configBytes, kHeaderBytes, sites::kConfigHeaderMemory);
  SeekAndReadBytes(configFile_, 0, &configBytes.at(1), kHeaderBytes, ShortRead::kEndWithError,
                   {sites::kConfigHeaderSeek, sites::kConfigHeaderRead});
  configHeader_ = DecodeConfigHeader(&configBytes.at(1));
  if (configSize_ != ExpectedConfigSize(configHeader_)) return FileFault::kWrongConfigContents;
  if (configHeader_.revision != kConfigRevision) return FileFault::kRevisionMismatch;

  statSize_ = FileSize(statFile_, sites::kStatSize);
  if (statSize_ < kStatHeaderSize) return FileFault::kCorruptedDataFile;
  std::uint8_t statBytes[kStatHeaderSize];
  SeekAndReadBytes(statFile_, 0, statBytes, sizeof statBytes, ShortRead::kEndWithError,
                   {sites::kStatHeaderSeek, sites::kStatHeaderRead});
  statHeader_.nodeCount = ReadInt16LE(statBytes + kStatNodeCountOffset);
  statHeader_.areaCount = ReadInt16LE(statBytes + kStatAreaCountOffset);
  if (!StatSizeMatches(statSize_, statHeader_)) return FileFault::kCountsMismatch;
  return FileFault::kNone;
}

FileFault FastEchoFiles::CheckLimits() const {
  // A negative count could only come from a damaged header; it is as far out
  // of range as one above the limit.
  if (statHeader_.areaCount > kMaxStatAreas || statHeader_.nodeCount > kMaxStatNodes ||
      statHeader_.areaCount < 0 || statHeader_.nodeCount < 0) {
    return FileFault::kOutOfRange;
  }
  return FileFault::kNone;
}

void FastEchoFiles::LoadImages() {
  linkCover_.Forget();
  areaDigest_.Forget();
  // Either the copy or the image, never both: without the memory for the
  // copy, which is smaller, records are read one by one.
  if (ConfigRecordsCanBeCopied()) {
    CopyConfigRecords();
  } else {
    LoadConfigImage();
  }
  statImage_.Load(statFile_, kStatHeaderSize, statSize_,
                  {sites::kStatImageSeek, sites::kStatImageRead});
  // nodeCount is not negative once the counts are checked; before, its
  // records would start far past the image.
  areaStatsInImage_.Find(statImage_, AreaStatPosition(1));
}

void FastEchoFiles::LoadConfigImage() {
  const bool digest = configHeader_.areaRecordSize >= kAreaFieldsEnd;
  configImage_.Load(configFile_, kConfigHeaderSize + configHeader_.extensionSize, configSize_,
                    {sites::kConfigImageSeek, sites::kConfigImageRead},
                    digest ? std::size_t{configHeader_.areaCount} * kAreaDigestSize : 0);
  if (digest && configImage_.loaded()) {
    areaDigest_.Build(configImage_, AreaRecordPosition(1) - configImage_.start(),
                      configHeader_.areaCount, configHeader_.areaRecordSize);
  }
}

bool FastEchoFiles::StatLayoutUnchanged() {
  std::uint8_t bytes[kStatHeaderSize];
  // A header cut short by another writer is a changed layout, not a fault
  // of the read.
  if (SeekAndReadBytes(statFile_, 0, bytes, sizeof bytes, ShortRead::kKeepTail,
                       {sites::kStatHeaderRecheckSeek, sites::kStatHeaderRecheckRead}) !=
      sizeof bytes) {
    return false;
  }
  // The other header bytes may change as FastEcho works; only the counts
  // place the records.
  StatHeader now;
  now.nodeCount = ReadInt16LE(bytes + kStatNodeCountOffset);
  now.areaCount = ReadInt16LE(bytes + kStatAreaCountOffset);
  const std::uint64_t size = FileSize(statFile_, sites::kStatRecheckSize);
  return now.nodeCount == statHeader_.nodeCount && now.areaCount == statHeader_.areaCount &&
         StatSizeMatches(size, statHeader_);
}

bool FastEchoFiles::StatNameLeadsToOpenFile() const {
  bool elsewhere = false;
  FailOnError(platform::NameSurelyLeadsElsewhere(statFile_, statName_, elsewhere),
              sites::kResetNameCheck);
  return !elsewhere;
}

bool FastEchoFiles::ConfigIsStatFile(std::uint32_t site) const {
  bool one = false;
  FailOnError(platform::AreSurelyOneFile(configFile_, statFile_, one), site);
  return one;
}

void FastEchoFiles::TakeTurn(bool resetting) {
  const platform::LockKind kind =
      resetting ? platform::LockKind::kExclusive : platform::LockKind::kShared;
  for (int attempt = 1;; ++attempt) {
    bool held = false;
    if (platform::TryLockFileByte(statFile_, kTurnLockOffset, kind, held) != platform::kSuccess) {
      return;
    }
    if (held) {
      turnHeld_ = true;
      return;
    }
    if (attempt == kTurnAttempts) return;
    platform::PauseMilliseconds(kTurnPollMilliseconds);
  }
}

void FastEchoFiles::Close() {
  if (IsOpen(configFile_)) CloseAndForget(configFile_, sites::kConfigClose);
  if (turnHeld_) {
    turnHeld_ = false;
    // The close would release it as well; a failed release costs nothing.
    (void)platform::UnlockFileByte(statFile_, kTurnLockOffset);
  }
  if (IsOpen(statFile_)) CloseAndForget(statFile_, sites::kStatClose);
}

std::uint64_t FastEchoFiles::NodeRecordPosition(std::uint16_t index) const {
  assert(index >= 1);
  return kConfigHeaderSize + configHeader_.extensionSize +
         static_cast<std::uint64_t>(index - 1) * configHeader_.nodeRecordSize;
}

std::uint64_t FastEchoFiles::AreaRecordPosition(std::uint16_t index) const {
  assert(index >= 1);
  return kConfigHeaderSize + configHeader_.extensionSize +
         std::uint64_t{configHeader_.nodeCount} * configHeader_.nodeRecordSize +
         static_cast<std::uint64_t>(index - 1) * configHeader_.areaRecordSize;
}

std::uint64_t FastEchoFiles::NodeStatPosition(std::uint16_t index) const {
  assert(index >= 1);
  return kStatHeaderSize + static_cast<std::uint64_t>(index - 1) * kNodeStatSize;
}

std::uint64_t FastEchoFiles::AreaStatPosition(std::uint16_t index) const {
  assert(index >= 1);
  // nodeCount is never negative once the files are open.
  return kStatHeaderSize + static_cast<std::uint64_t>(statHeader_.nodeCount) * kNodeStatSize +
         static_cast<std::uint64_t>(index - 1) * kAreaStatSize;
}

}  // namespace tavrin
