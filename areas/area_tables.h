#ifndef TAVRIN_AREAS_AREA_TABLES_H_
#define TAVRIN_AREAS_AREA_TABLES_H_

#include <cstdint>
#include <string_view>

#include "platform/memory.h"

namespace tavrin {

// FastEcho keeps each area twice, as an area record in fastecho.cfg and as
// counters in fastecho.dat, in orders and counts of their own; only the
// areaNumber pairs them. These tables hold record numbers, area numbers and
// sort keys, nothing else: every other value is read again from the files.

struct ConfigAreaEntry {
  // The entry's own position, except while the zero-traffic report runs:
  // then the number of the area's AreaStat, or 0 when it has none.
  std::uint16_t recordNo;
  std::uint16_t areaNumber;
};

// No configuration area carries the statistics area's number.
inline constexpr std::uint16_t kNoConfigRecord = 0;

struct StatAreaEntry {
  std::uint16_t configRecordNo;  // or kNoConfigRecord
  std::uint16_t statRecordNo;    // stays with the entry when it moves
  std::uint16_t areaNumber;
};

using ConfigAreaTable = platform::WorkArray<ConfigAreaEntry>;
using StatAreaTable = platform::WorkArray<StatAreaEntry>;
using SortKeys = platform::WorkArray<std::int32_t>;

// The run's tables, obtained and released by the run sequence. A memory
// request that fails ends the run with error 203.
void ObtainStatAreaTable();
void ObtainConfigAreaTable();
void ObtainSortKeys();
void ReleaseConfigAreaTable();
void ReleaseSortKeys();
void ReleaseStatAreaTable();

ConfigAreaTable& TheConfigAreaTable();
StatAreaTable& TheStatAreaTable();
SortKeys& TheSortKeys();

// Traffic counters and the width of the tag column, set by BuildAreaTables
// and FindTagWidth.
struct AreaTraffic {
  std::uint16_t importAreaCount = 0;
  std::int32_t importTotal = 0;
  std::uint16_t exportAreaCount = 0;
  std::int32_t exportTotal = 0;
  std::uint8_t tagWidth = 0;
};
const AreaTraffic& TheAreaTraffic();
void SetTagWidth(std::uint8_t width);

// Bytes before the first NUL of the 52-byte tag; 52 when there is none.
std::uint8_t TagLength(std::string_view areaTag);

void FillConfigAreaTable(ConfigAreaTable& table);
void BuildAreaTables();
void MapConfigToStat();
void RestoreConfigRecordNos();
void MapStatToConfig();
std::uint8_t FindTagWidth();
void FillImportKeys();
void FillExportKeys();

// Sorts positions lo to hi of the statistics table and the keys by key,
// smallest first. The steps are fixed: they decide the order of equal keys.
void SortStatAreas(int lo, int hi);

}  // namespace tavrin

#endif  // TAVRIN_AREAS_AREA_TABLES_H_
