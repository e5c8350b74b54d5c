#ifndef TAVRIN_FASTECHO_STAT_RECORDS_H_
#define TAVRIN_FASTECHO_STAT_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "fastecho/headers.h"
#include "fastecho/little_endian.h"

namespace tavrin {

// NodeStat field offsets.
inline constexpr std::size_t kZoneOffset = 0;
inline constexpr std::size_t kNetOffset = 2;
inline constexpr std::size_t kNodeOffset = 4;
inline constexpr std::size_t kPointOffset = 6;
inline constexpr std::size_t kImportedMessagesOffset = 8;
inline constexpr std::size_t kExportedMessagesOffset = 12;
inline constexpr std::size_t kImportedBytesOffset = 28;
inline constexpr std::size_t kExportedBytesOffset = 32;

// AreaStat field offsets.
inline constexpr std::size_t kStatAreaNumberOffset = 0;
inline constexpr std::size_t kImportCountOffset = 6;
inline constexpr std::size_t kExportCountOffset = 10;
inline constexpr std::size_t kLastUpdatedYearOffset = 14;
inline constexpr std::size_t kLastUpdatedDayOffset = 16;
inline constexpr std::size_t kLastUpdatedMonthOffset = 17;

// The zero-traffic report counts days from 1980, DOS's first year.
inline constexpr std::uint16_t kFirstYear = 1980;

// A last-updated year as every AreaStat read gives it: none before 1980.
inline std::uint16_t FlooredYear(std::uint16_t year) {
  return year < kFirstYear ? kFirstYear : year;
}

// One link's traffic counters. Bytes the program does not use are carried
// unchanged through a read and a write-back.
struct NodeStat {
  std::array<std::uint8_t, kNodeStatSize> bytes{};

  std::uint16_t zone() const;
  std::uint16_t net() const;
  std::uint16_t node() const;
  std::uint16_t point() const;
  std::int32_t importedMessages() const;
  std::int32_t exportedMessages() const;
  std::int32_t importedBytes() const;
  std::int32_t exportedBytes() const;
};

// The fields of an AreaStat that the reports use, decoded, the year floor
// applied.
class AreaStatFields {
 public:
  AreaStatFields(std::uint16_t areaNumber, std::int32_t importCount, std::int32_t exportCount,
                 std::uint16_t lastUpdatedYear, std::uint8_t lastUpdatedDay,
                 std::uint8_t lastUpdatedMonth)
      : importCount_(importCount),
        exportCount_(exportCount),
        areaNumber_(areaNumber),
        lastUpdatedYear_(lastUpdatedYear),
        lastUpdatedDay_(lastUpdatedDay),
        lastUpdatedMonth_(lastUpdatedMonth) {}

  std::uint16_t areaNumber() const { return areaNumber_; }
  std::int32_t importCount() const { return importCount_; }
  std::int32_t exportCount() const { return exportCount_; }
  std::uint16_t lastUpdatedYear() const { return lastUpdatedYear_; }
  std::uint8_t lastUpdatedDay() const { return lastUpdatedDay_; }
  std::uint8_t lastUpdatedMonth() const { return lastUpdatedMonth_; }

 private:
  std::int32_t importCount_;
  std::int32_t exportCount_;
  std::uint16_t areaNumber_;
  std::uint16_t lastUpdatedYear_;
  std::uint8_t lastUpdatedDay_;
  std::uint8_t lastUpdatedMonth_;
};

// The fields of the 26 AreaStat bytes at bytes, a year below 1980 raised to
// 1980 as ReadAreaStat raises it.
inline AreaStatFields DecodeAreaStatFields(const std::uint8_t* bytes) {
  return AreaStatFields(ReadUint16LE(bytes + kStatAreaNumberOffset),
                        ReadInt32LE(bytes + kImportCountOffset),
                        ReadInt32LE(bytes + kExportCountOffset),
                        FlooredYear(ReadUint16LE(bytes + kLastUpdatedYearOffset)),
                        bytes[kLastUpdatedDayOffset], bytes[kLastUpdatedMonthOffset]);
}

// One area's traffic counters and last-updated date.
struct AreaStat {
  std::array<std::uint8_t, kAreaStatSize> bytes{};

  std::uint16_t areaNumber() const;
  std::int32_t importCount() const;
  std::int32_t exportCount() const;
  std::uint16_t lastUpdatedYear() const;
  std::uint8_t lastUpdatedDay() const;
  std::uint8_t lastUpdatedMonth() const;
};

// On the bytes of one record as it stands in the file; the bytes of the
// other fields are left as they are.
void ClearNodeStatCounters(std::uint8_t* record);
void ClearAreaStatCounters(std::uint8_t* record);
// A last-updated year below 1980 becomes 1980.
void RaiseYearToFloor(std::uint8_t* record);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STAT_RECORDS_H_
