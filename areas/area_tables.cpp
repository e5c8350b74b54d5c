#include "areas/area_tables.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {
namespace {

ConfigAreaTable configAreaTable;
StatAreaTable statAreaTable;
SortKeys sortKeys;
AreaTraffic areaTraffic;

// For every area number, the position of the first table entry that carries
// it, 0 for none: what a straight search from position 1 would find, in one
// pass instead of one search per entry. Fixed, so it needs no memory request.
std::uint16_t firstPosition[65536];

template <typename Table>
void IndexFirstPositions(const Table& table) {
  std::memset(firstPosition, 0, sizeof firstPosition);
  for (std::size_t position = table.count(); position >= 1; --position) {
    firstPosition[table.at(position).areaNumber] = static_cast<std::uint16_t>(position);
  }
}

// Counters add in 32 bits and wrap around like FastEcho's own.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

int StatAreaCount() { return LoadedStatHeader().areaCount; }

template <typename Table>
void ObtainTable(Table& table, std::size_t count, std::uint32_t site) {
  if (!table.Obtain(count)) FailWithRunTimeError(kOutOfMemory, site);
}

void FillKeys(std::int32_t (AreaStat::*count)() const) {
  for (int i = 1; i <= StatAreaCount(); ++i) {
    ReadAreaStat(statAreaTable.at(i).statRecordNo);
    sortKeys.at(i) = (CurrentAreaStat().*count)();
  }
}

}  // namespace

void ObtainStatAreaTable() {
  ObtainTable(statAreaTable, static_cast<std::size_t>(StatAreaCount()),
              sites::kStatAreaTableMemory);
}

void ObtainConfigAreaTable() {
  ObtainTable(configAreaTable, LoadedConfigHeader().areaCount,
              sites::kConfigAreaTableMemory);
}

void ObtainSortKeys() {
  ObtainTable(sortKeys, static_cast<std::size_t>(StatAreaCount()),
              sites::kSortKeysMemory);
}

void ReleaseConfigAreaTable() { configAreaTable.Release(); }
void ReleaseSortKeys() { sortKeys.Release(); }
void ReleaseStatAreaTable() { statAreaTable.Release(); }

ConfigAreaTable& TheConfigAreaTable() { return configAreaTable; }
StatAreaTable& TheStatAreaTable() { return statAreaTable; }
SortKeys& TheSortKeys() { return sortKeys; }

const AreaTraffic& TheAreaTraffic() { return areaTraffic; }
void SetTagWidth(std::uint8_t width) { areaTraffic.tagWidth = width; }

std::uint8_t TagLength(std::string_view areaTag) {
  return static_cast<std::uint8_t>(std::min(areaTag.size(), kAreaTagSize));
}

void FillConfigAreaTable(ConfigAreaTable& table) {
  const int count = LoadedConfigHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    ReadAreaRecord(static_cast<std::uint16_t>(i));
    table.at(i) = ConfigAreaEntry{static_cast<std::uint16_t>(i),
                                  CurrentAreaRecord().areaNumber()};
  }
}

void BuildAreaTables() {
  areaTraffic = AreaTraffic{};
  FillConfigAreaTable(configAreaTable);
  for (int i = 1; i <= StatAreaCount(); ++i) {
    const std::uint16_t recordNo = static_cast<std::uint16_t>(i);
    ReadAreaStat(recordNo);
    const AreaStat& stat = CurrentAreaStat();
    statAreaTable.at(i) = StatAreaEntry{kNoConfigRecord, recordNo, stat.areaNumber()};
    if (stat.importCount() > 0) {
      ++areaTraffic.importAreaCount;
      areaTraffic.importTotal = WrappingAdd(areaTraffic.importTotal, stat.importCount());
    }
    if (stat.exportCount() > 0) {
      ++areaTraffic.exportAreaCount;
      areaTraffic.exportTotal = WrappingAdd(areaTraffic.exportTotal, stat.exportCount());
    }
  }
}

void MapConfigToStat() {
  IndexFirstPositions(statAreaTable);
  for (std::size_t i = 1; i <= configAreaTable.count(); ++i) {
    ConfigAreaEntry& entry = configAreaTable.at(i);
    const std::uint16_t s = firstPosition[entry.areaNumber];
    entry.recordNo = s == 0 ? 0 : statAreaTable.at(s).statRecordNo;
  }
}

void RestoreConfigRecordNos() {
  for (std::size_t i = 1; i <= configAreaTable.count(); ++i) {
    configAreaTable.at(i).recordNo = static_cast<std::uint16_t>(i);
  }
}

void MapStatToConfig() {
  IndexFirstPositions(configAreaTable);
  for (std::size_t s = 1; s <= statAreaTable.count(); ++s) {
    StatAreaEntry& entry = statAreaTable.at(s);
    const std::uint16_t i = firstPosition[entry.areaNumber];
    entry.configRecordNo = i == 0 ? kNoConfigRecord : configAreaTable.at(i).recordNo;
  }
}

std::uint8_t FindTagWidth() {
  std::uint8_t best = 0;
  for (std::size_t s = 1; s <= statAreaTable.count(); ++s) {
    const StatAreaEntry& entry = statAreaTable.at(s);
    ReadAreaStat(entry.statRecordNo);
    const AreaStat& stat = CurrentAreaStat();
    if (WrappingAdd(stat.importCount(), stat.exportCount()) <= 0) continue;
    // Reading record 0 would read some other record's bytes.
    if (entry.configRecordNo == kNoConfigRecord) continue;
    ReadAreaRecord(entry.configRecordNo);
    best = std::max(best, TagLength(CurrentAreaRecord().areaTag()));
  }
  return best;
}

void FillImportKeys() { FillKeys(&AreaStat::importCount); }
void FillExportKeys() { FillKeys(&AreaStat::exportCount); }

void SortStatAreas(int lo, int hi) {
  if (lo > hi) return;
  const std::int32_t x = sortKeys.at(static_cast<std::size_t>((lo + hi) / 2));
  int i = lo;
  int j = hi;
  do {
    while (sortKeys.at(i) < x) ++i;
    while (x < sortKeys.at(j)) --j;
    if (i <= j) {
      std::swap(statAreaTable.at(i), statAreaTable.at(j));
      std::swap(sortKeys.at(i), sortKeys.at(j));
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) SortStatAreas(lo, j);
  if (i < hi) SortStatAreas(i, hi);
}

}  // namespace tavrin
