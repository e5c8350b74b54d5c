/*
 * Decodes and edits statistics records in their raw file bytes: each getter assembles its value
 * anew from the record's array, so an edit to the bytes shows at the next call and unread bytes
 * survive a write-back.
 */
#include "fastecho/stat_records.h"

#include "fastecho/little_endian.h"

namespace tavrin {

std::uint16_t NodeStat::zone() const { return ReadUint16LE(bytes.data() + kZoneOffset); }
std::uint16_t NodeStat::net() const { return ReadUint16LE(bytes.data() + kNetOffset); }
std::uint16_t NodeStat::node() const { return ReadUint16LE(bytes.data() + kNodeOffset); }
std::uint16_t NodeStat::point() const { return ReadUint16LE(bytes.data() + kPointOffset); }

// Signed: stored bytes FF FF FF FF read as -1.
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
// Offset 6 is no multiple of four, so a cast to an int32 pointer could be misaligned.
std::int32_t AreaStat::importCount() const {
  return ReadInt32LE(bytes.data() + kImportCountOffset);
}
std::int32_t AreaStat::exportCount() const {
  return ReadInt32LE(bytes.data() + kExportCountOffset);
}
// Applies no floor itself; it relies on RaiseYearToFloor having run on the bytes.
std::uint16_t AreaStat::lastUpdatedYear() const {
  return ReadUint16LE(bytes.data() + kLastUpdatedYearOffset);
}
std::uint8_t AreaStat::lastUpdatedDay() const { return bytes[kLastUpdatedDayOffset]; }
std::uint8_t AreaStat::lastUpdatedMonth() const { return bytes[kLastUpdatedMonthOffset]; }

// The address and bytes 16 to 27 stay, since the reset writes whole records back.
void ClearNodeStatCounters(std::uint8_t* record) {
  WriteUint32LE(record + kImportedMessagesOffset, 0);
  WriteUint32LE(record + kExportedMessagesOffset, 0);
  WriteUint32LE(record + kImportedBytesOffset, 0);
  WriteUint32LE(record + kExportedBytesOffset, 0);
}

// The last-updated date is kept.
void ClearAreaStatCounters(std::uint8_t* record) {
  WriteUint32LE(record + kImportCountOffset, 0);
  WriteUint32LE(record + kExportCountOffset, 0);
}

// A stored 0 becomes 1980, 1995 stays; the reset writes the raised year to the file.
void RaiseYearToFloor(std::uint8_t* record) {
  WriteUint16LE(record + kLastUpdatedYearOffset,
                FlooredYear(ReadUint16LE(record + kLastUpdatedYearOffset)));
}

}  // namespace tavrin
