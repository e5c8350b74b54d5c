#include "fastecho/statistics_file.h"

#include <cassert>
#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace tavrin {
namespace {

// How long a run waits for its turn: a run takes well under a second, even
// on the largest files of a slow drive, so ten seconds are only ever used
// up by a run that hangs, or by a lock that a system keeps after its run has
// ended; then nobody waits for ever.
constexpr std::uint32_t kTurnPollMilliseconds = 50;
constexpr int kTurnAttempts = 200;

}  // namespace

std::uint64_t NodeStatPosition(std::uint16_t index) {
  assert(index >= 1);
  return kStatHeaderSize + static_cast<std::uint64_t>(index - 1) * kNodeStatSize;
}

std::uint64_t AreaStatPosition(const StatHeader& header, std::uint16_t index) {
  assert(index >= 1);
  return kStatHeaderSize + static_cast<std::uint64_t>(header.nodeCount) * kNodeStatSize +
         static_cast<std::uint64_t>(index - 1) * kAreaStatSize;
}

bool StatisticsFile::Open(Text name) {
  name_ = std::move(name);
  return OpenFastEchoFile(name_, file_);
}

FileFault StatisticsFile::Validate() {
  size_ = FileSizeOrFail(file_, sites::kStatSize);
  if (size_ < kStatHeaderSize) return FileFault::kCorruptedDataFile;
  std::uint8_t bytes[kStatHeaderSize];
  SeekAndReadBytes(file_, 0, bytes, sizeof bytes, ShortRead::kEndWithError,
                   {sites::kStatHeaderSeek, sites::kStatHeaderRead});
  header_ = DecodeStatHeader(bytes);
  if (!StatSizeMatches(size_, header_)) return FileFault::kCountsMismatch;
  return FileFault::kNone;
}

FileFault StatisticsFile::CheckLimits() const {
  // A negative count could only come from a damaged header; it is as far out
  // of range as one above the limit.
  if (header_.areaCount > kMaxStatAreas || header_.nodeCount > kMaxStatNodes ||
      header_.areaCount < 0 || header_.nodeCount < 0) {
    return FileFault::kOutOfRange;
  }
  return FileFault::kNone;
}

void StatisticsFile::TakeTurn(bool resetting) {
  const platform::LockKind kind =
      resetting ? platform::LockKind::kExclusive : platform::LockKind::kShared;
  for (int attempt = 1;; ++attempt) {
    bool held = false;
    if (platform::TryLockFileByte(file_, kTurnLockOffset, kind, held) != platform::kSuccess) {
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

void StatisticsFile::LoadImage() {
  image_.Load(file_, kStatHeaderSize, size_, {sites::kStatImageSeek, sites::kStatImageRead});
  // nodeCount is not negative once the counts are checked; before, its
  // records would start far past the image.
  areaStatsInImage_.Find(image_, AreaStatPosition(header_, 1));
}

void StatisticsFile::ReleaseImage() {
  image_.Release();
  areaStatsInImage_.Forget();
}

void StatisticsFile::Close() {
  if (turnHeld_) {
    turnHeld_ = false;
    // The close would release it as well; a failed release costs nothing.
    (void)platform::UnlockFileByte(file_, kTurnLockOffset);
  }
  if (IsOpen(file_)) CloseAndForget(file_, sites::kStatClose);
}

bool StatisticsFile::IsStillTheValidatedFile() {
  std::uint8_t bytes[kStatHeaderSize];
  // A header cut short by another writer is a changed layout, not a fault
  // of the read.
  if (SeekAndReadBytes(file_, 0, bytes, sizeof bytes, ShortRead::kKeepTail,
                       {sites::kStatHeaderRecheckSeek, sites::kStatHeaderRecheckRead}) !=
      sizeof bytes) {
    return false;
  }
  if (!HasValidatedLayout(bytes, FileSizeOrFail(file_, sites::kStatRecheckSize))) return false;
  bool elsewhere = false;
  FailOnError(platform::NameSurelyLeadsElsewhere(file_, name_, elsewhere), sites::kResetNameCheck);
  return !elsewhere;
}

std::size_t StatisticsFile::ReadBytesAt(std::uint64_t position, std::uint8_t* buffer,
                                        std::size_t count, ShortRead rule, ReadSites sites) {
  if (image_.Covers(position)) {
    return CheckShortRead(image_.Copy(position, buffer, count), count, rule, sites.read);
  }
  return SeekAndReadBytes(file_, position, buffer, count, rule, sites);
}

void StatisticsFile::WriteBytesAt(std::uint64_t position, const std::uint8_t* bytes,
                                  std::size_t count, std::uint32_t seekSite,
                                  std::uint32_t writeSite) {
  FailOnError(platform::SeekFile(file_, position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::WriteFileBytes(file_, bytes, count, done), writeSite);
  if (done != count) FailWithRunTimeError(kShortWrite, writeSite);
}

void StatisticsFile::ReadNodeStat(std::uint16_t index, NodeStat& buffer) {
  ReadNodeStats(index, 1, buffer.bytes.data());
}

void StatisticsFile::ReadNodeStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes) {
  ReadBytesAt(NodeStatPosition(first), bytes, count * kNodeStatSize, ShortRead::kEndWithError,
              {sites::kNodeStatSeek, sites::kNodeStatRead});
}

void StatisticsFile::WriteNodeStats(std::uint16_t first, std::size_t count,
                                    const std::uint8_t* bytes) {
  WriteBytesAt(NodeStatPosition(first), bytes, count * kNodeStatSize, sites::kNodeStatWriteSeek,
               sites::kNodeStatWrite);
}

const AreaStat& StatisticsFile::ReadAreaStat(std::uint16_t index) {
  ReadBytesAt(AreaStatPosition(header_, index), areaStat_.bytes.data(), areaStat_.bytes.size(),
              ShortRead::kKeepTail, {sites::kAreaStatSeek, sites::kAreaStatRead});
  RaiseYearToFloor(areaStat_.bytes.data());
  return areaStat_;
}

void StatisticsFile::ReadAreaStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes) {
  ReadBytesAt(AreaStatPosition(header_, first), bytes, count * kAreaStatSize,
              ShortRead::kEndWithError, {sites::kAreaStatSeek, sites::kAreaStatRead});
  for (std::size_t r = 0; r < count; ++r) RaiseYearToFloor(bytes + r * kAreaStatSize);
}

void StatisticsFile::WriteAreaStats(std::uint16_t first, std::size_t count,
                                    const std::uint8_t* bytes) {
  WriteBytesAt(AreaStatPosition(header_, first), bytes, count * kAreaStatSize,
               sites::kAreaStatWriteSeek, sites::kAreaStatWrite);
}

}  // namespace tavrin
