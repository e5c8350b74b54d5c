#include "fastecho/stat_records.h"

#include <cstring>

#include "fastecho/file_image.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {
namespace {

AreaStat currentAreaStat;

// The records of fastecho.dat as they were when the files were opened, for
// the reports, which read every AreaStat several times over. The reset drops
// it first: FastEcho may have written the file since, and what is written
// back must be what the file holds.
FileImage image;

std::size_t ReadStatBytes(std::uint64_t position, std::uint8_t* bytes,
                          std::size_t count, std::uint32_t seekSite,
                          std::uint32_t readSite) {
  if (image.Covers(position)) return image.Copy(position, bytes, count);
  FailOnError(platform::SeekFile(StatFile(), position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::ReadFileBytes(StatFile(), bytes, count, done), readSite);
  return done;
}

void WriteStatBytes(std::uint64_t position, const std::uint8_t* bytes,
                    std::size_t count, std::uint32_t seekSite,
                    std::uint32_t writeSite) {
  FailOnError(platform::SeekFile(StatFile(), position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::WriteFileBytes(StatFile(), bytes, count, done), writeSite);
  if (done != count) FailWithRunTimeError(kShortWrite, writeSite);
}

}  // namespace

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

void NodeStat::ClearCounters() {
  WriteUint32LE(bytes.data() + kImportedMessagesOffset, 0);
  WriteUint32LE(bytes.data() + kExportedMessagesOffset, 0);
  WriteUint32LE(bytes.data() + kImportedBytesOffset, 0);
  WriteUint32LE(bytes.data() + kExportedBytesOffset, 0);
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
std::uint16_t AreaStat::lastUpdatedYear() const {
  return ReadUint16LE(bytes.data() + kLastUpdatedYearOffset);
}
std::uint8_t AreaStat::lastUpdatedDay() const { return bytes[kLastUpdatedDayOffset]; }
std::uint8_t AreaStat::lastUpdatedMonth() const { return bytes[kLastUpdatedMonthOffset]; }

void AreaStat::ClearCounters() {
  WriteUint32LE(bytes.data() + kImportCountOffset, 0);
  WriteUint32LE(bytes.data() + kExportCountOffset, 0);
}

void ReadNodeStat(std::uint16_t index, NodeStat& buffer) {
  const std::size_t done =
      ReadStatBytes(NodeStatPosition(index), buffer.bytes.data(), buffer.bytes.size(),
                    sites::kNodeStatSeek, sites::kNodeStatRead);
  if (done != buffer.bytes.size()) FailWithRunTimeError(kShortRead, sites::kNodeStatRead);
}

void WriteNodeStat(std::uint16_t index, const NodeStat& buffer) {
  WriteStatBytes(NodeStatPosition(index), buffer.bytes.data(), buffer.bytes.size(),
                 sites::kNodeStatWriteSeek, sites::kNodeStatWrite);
}

bool ReadAreaStat(std::uint16_t index) {
  std::uint8_t scratch[kAreaStatSize];
  const std::size_t done = ReadStatBytes(AreaStatPosition(index), scratch, sizeof scratch,
                                         sites::kAreaStatSeek, sites::kAreaStatRead);
  std::memcpy(currentAreaStat.bytes.data(), scratch, done);
  if (currentAreaStat.lastUpdatedYear() < kFirstYear) {
    WriteUint16LE(currentAreaStat.bytes.data() + kLastUpdatedYearOffset, kFirstYear);
  }
  return done == sizeof scratch;
}

void WriteAreaStat(std::uint16_t index) {
  WriteStatBytes(AreaStatPosition(index), currentAreaStat.bytes.data(),
                 currentAreaStat.bytes.size(), sites::kAreaStatWriteSeek,
                 sites::kAreaStatWrite);
}

AreaStat& CurrentAreaStat() { return currentAreaStat; }

void LoadStatImage(std::uint64_t fileSize) {
  image.Load(StatFile(), kStatHeaderSize, fileSize, sites::kStatImageSeek,
             sites::kStatImageRead);
}

void ReleaseStatImage() { image.Release(); }

void ClearStatRecordBuffers() {
  image.Release();
  currentAreaStat = AreaStat{};
}

}  // namespace tavrin
