/*
 * Decodes and edits the raw link and area records of fastecho.dat and moves them between the file
 * and the caller's buffers. Reads pass through ReadStatBytes, which takes them from the in-memory
 * image where that covers the position and from the open file otherwise. Writes go straight to the
 * file and leave the image as it was, so ReleaseStatImage must come before any read that has to
 * see the file's present bytes.
 */
#include "fastecho/stat_records.h"

#include <cstring>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/file_reads.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"

namespace tavrin {

std::uint16_t NodeStat::zone() const { return ReadUint16LE(bytes.data() + kZoneOffset); }
std::uint16_t NodeStat::net() const { return ReadUint16LE(bytes.data() + kNetOffset); }
std::uint16_t NodeStat::node() const { return ReadUint16LE(bytes.data() + kNodeOffset); }
std::uint16_t NodeStat::point() const { return ReadUint16LE(bytes.data() + kPointOffset); }

std::int32_t NodeStat::importedMessages() const {
  return ReadInt32LE(bytes.data() + kImportedMessagesOffset);
}
std::int32_t NodeStat::exportedMessages() const {
  return ReadInt32LE(bytes.data() + kExportedMessagesOffset);
}
std::int32_t NodeStat::importedBytes() const {
  return ReadInt32LE(bytes.data() + kImportedBytesOffset);
}
std::int32_t NodeStat::exportedBytes() const {
  return ReadInt32LE(bytes.data() + kExportedBytesOffset);
}

std::uint16_t AreaStat::areaNumber() const {
  return ReadUint16LE(bytes.data() + kStatAreaNumberOffset);
}
std::int32_t AreaStat::importCount() const {
  return ReadInt32LE(bytes.data() + kImportCountOffset);
}
std::int32_t AreaStat::exportCount() const {
  return ReadInt32LE(bytes.data() + kExportCountOffset);
}
// Applies no floor itself: the year is at least 1980 only once RaiseYearToFloor has run on these
// bytes, as ReadAreaStat does.
std::uint16_t AreaStat::lastUpdatedYear() const {
  return ReadUint16LE(bytes.data() + kLastUpdatedYearOffset);
}
std::uint8_t AreaStat::lastUpdatedDay() const { return bytes[kLastUpdatedDayOffset]; }
std::uint8_t AreaStat::lastUpdatedMonth() const { return bytes[kLastUpdatedMonthOffset]; }

// The counters lie in two groups, bytes 8 to 15 and 28 to 35; one fill across both would destroy
// the 12 bytes between them.
void ClearNodeStatCounters(std::uint8_t* record) {
  WriteUint32LE(record + kImportedMessagesOffset, 0);
  WriteUint32LE(record + kExportedMessagesOffset, 0);
  WriteUint32LE(record + kImportedBytesOffset, 0);
  WriteUint32LE(record + kExportedBytesOffset, 0);
}

void ClearAreaStatCounters(std::uint8_t* record) {
  WriteUint32LE(record + kImportCountOffset, 0);
  WriteUint32LE(record + kExportCountOffset, 0);
}

// A stored year of 0 becomes 1980, bytes BC 07; a year of 1995 is written back unchanged.
void RaiseYearToFloor(std::uint8_t* record) {
  WriteUint16LE(record + kLastUpdatedYearOffset,
                FlooredYear(ReadUint16LE(record + kLastUpdatedYearOffset)));
}

std::size_t FastEchoFiles::ReadStatBytes(std::uint64_t position, std::uint8_t* buffer,
                                         std::size_t count, ShortRead rule, ReadSites sites) {
  // Only the start position is tested, so a copy may run past the image's end; it then falls under
  // the same short-read rule as a file read.
  if (statImage_.Covers(position)) {
    return CheckShortRead(statImage_.Copy(position, buffer, count), count, rule, sites.read);
  }
  return SeekAndReadBytes(statFile_, position, buffer, count, rule, sites);
}

void FastEchoFiles::WriteStatBytes(std::uint64_t position, const std::uint8_t* bytes,
                                   std::size_t count, std::uint32_t seekSite,
                                   std::uint32_t writeSite) {
  FailOnError(platform::SeekFile(statFile_, position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::WriteFileBytes(statFile_, bytes, count, done), writeSite);
  // A write can succeed and still store fewer bytes than asked, which must count as a failure too.
  if (done != count) FailWithRunTimeError(kShortWrite, writeSite);
}

void FastEchoFiles::ReadNodeStat(std::uint16_t index, NodeStat& buffer) {
  ReadNodeStats(index, 1, buffer.bytes.data());
}

void FastEchoFiles::ReadNodeStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes) {
  ReadStatBytes(NodeStatPosition(first), bytes, count * kNodeStatSize, ShortRead::kEndWithError,
                {sites::kNodeStatSeek, sites::kNodeStatRead});
}

void FastEchoFiles::WriteNodeStats(std::uint16_t first, std::size_t count,
                                   const std::uint8_t* bytes) {
  WriteStatBytes(NodeStatPosition(first), bytes, count * kNodeStatSize, sites::kNodeStatWriteSeek,
                 sites::kNodeStatWrite);
}

// False means the record came short: with 10 of 26 bytes read, bytes 10 to 25 still belong to the
// record read before.
bool FastEchoFiles::ReadAreaStat(std::uint16_t index) {
  const std::size_t done =
      ReadStatBytes(AreaStatPosition(index), areaStat_.bytes.data(), areaStat_.bytes.size(),
                    ShortRead::kKeepTail, {sites::kAreaStatSeek, sites::kAreaStatRead});
  RaiseYearToFloor(areaStat_.bytes.data());
  return done == areaStat_.bytes.size();
}

void FastEchoFiles::ReadAreaStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes) {
  ReadStatBytes(AreaStatPosition(first), bytes, count * kAreaStatSize, ShortRead::kEndWithError,
                {sites::kAreaStatSeek, sites::kAreaStatRead});
  // ResetInChunks writes these same bytes back, so a raised year also reaches the file.
  for (std::size_t r = 0; r < count; ++r) RaiseYearToFloor(bytes + r * kAreaStatSize);
}

void FastEchoFiles::WriteAreaStats(std::uint16_t first, std::size_t count,
                                   const std::uint8_t* bytes) {
  WriteStatBytes(AreaStatPosition(first), bytes, count * kAreaStatSize, sites::kAreaStatWriteSeek,
                 sites::kAreaStatWrite);
}

void FastEchoFiles::ReleaseStatImage() {
  statImage_.Release();
  // The lookup points into the image's bytes and must not outlive them.
  areaStatsInImage_.Forget();
}

// Overwrites the shared areaStat_, and a short read is not reported to the caller.
AreaStatFields FastEchoFiles::ReadAreaStatFields(std::uint16_t index) {
  ReadAreaStat(index);
  return DecodeAreaStatFields(areaStat_.bytes.data());
}

}  // namespace tavrin
