/*
 * Fills one table of the statistics areas and one of the configuration areas, pairs them by area
 * number, counts the traffic and sorts the statistics table by import or export count.
 * BuildAreaTables comes first and leaves a position map that RankAreas uses once more and then
 * releases. From there on the two sorts share the same entries, keys and items, so each sort
 * replaces the result of the one before. Table positions count from 1, which leaves 0 free to mean
 * no match. ReleaseAreaTables ends the sequence.
 */
#include "areas/area_tables.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/partition_sort.h"
#include "fastecho/config_records.h"
#include "fastecho/headers.h"
#include "fastecho/stat_records.h"

namespace tavrin {
namespace {

// Into a map of zeros.
template <typename Table>
void IndexFirstPositions(const Table& table, platform::WorkArray<std::uint16_t>& firstPosition) {
  // Walking down from the last position lets an earlier entry overwrite a later one with the same
  // number. For area numbers 7, 9, 7 the map's entry 8 first gets 3 and ends as 1.
  for (std::size_t position = table.count(); position >= 1; --position) {
    firstPosition.at(std::size_t{table.at(position).areaNumber} + 1) =
        static_cast<std::uint16_t>(position);
  }
}

// The map back to zeros.
template <typename Table>
void ClearFirstPositions(const Table& table, platform::WorkArray<std::uint16_t>& firstPosition) {
  // Visits just the entries this table can have set, so the table must still carry the numbers it
  // was indexed with; their order does not matter.
  for (std::size_t position = 1; position <= table.count(); ++position) {
    firstPosition.at(std::size_t{table.at(position).areaNumber} + 1) = 0;
  }
}

// Entries for area numbers 0 to the highest either table carries: on most
// systems a few KiB, where every number there can be would take 128 KiB,
// each of its pages faulted in and zeroed for a handful of areas.
std::size_t AreaNumberMapSize(const AreaTables& tables) {
  std::uint16_t highest = 0;
  for (std::size_t s = 1; s <= tables.statAreas.count(); ++s) {
    highest = std::max(highest, tables.statAreas.at(s).areaNumber);
  }
  for (std::size_t i = 1; i <= tables.configAreas.count(); ++i) {
    highest = std::max(highest, tables.configAreas.at(i).areaNumber);
  }
  // Area number n lives at entry n + 1, so number 0 needs an entry too, and two empty tables still
  // give a map of one. The highest number, 65535, gives 65536 entries, which 16 bits could not
  // hold.
  return std::size_t{highest} + 1;
}

// Counters add in 32 bits and wrap around like FastEcho's own.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  // The sum is formed unsigned because signed overflow is undefined: 2147483647 + 1 comes out as
  // -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Until the first sort an entry's position equals its record number. The configuration number
// stays kNoConfigRecord until MapStatToConfig sets it.
void FillStatAreaTable(FastEchoFiles& files, AreaTables& tables) {
  AreaTraffic& traffic = tables.traffic;
  for (int i = 1; i <= files.stat.header().areaCount; ++i) {
    const std::uint16_t recordNo = static_cast<std::uint16_t>(i);
    const AreaStatFields stat = files.stat.LookUpAreaStat(recordNo);
    tables.statAreas.at(i) = StatAreaEntry{kNoConfigRecord, recordNo, stat.areaNumber()};
    // A count of zero or less adds to neither figure, so importAreaCount is the number of entries
    // whose import count is positive. The ranking reports rely on this to know how many places to
    // list from the top.
    if (stat.importCount() > 0) {
      ++traffic.importAreaCount;
      traffic.importTotal = WrappingAdd(traffic.importTotal, stat.importCount());
    }
    if (stat.exportCount() > 0) {
      ++traffic.exportAreaCount;
      traffic.exportTotal = WrappingAdd(traffic.exportTotal, stat.exportCount());
    }
  }
}

// Goes through statRecordNo and not the position, because an earlier sort may have moved the
// entries. Each key ends up at the position of its entry.
void FillKeys(FastEchoFiles& files, AreaTables& tables,
              std::int32_t (AreaStatFields::*count)() const) {
  for (int i = 1; i <= files.stat.header().areaCount; ++i) {
    tables.sortKeys.at(i) =
        (files.stat.LookUpAreaStat(tables.statAreas.at(i).statRecordNo).*count)();
  }
}

}  // namespace

std::uint8_t TagLength(std::string_view areaTag) {
  return static_cast<std::uint8_t>(std::min(areaTag.size(), kAreaTagSize));
}

void ObtainConfigAreaTable(FastEchoFiles& files, ConfigAreaTable& table, std::uint32_t site) {
  const int count = files.config.header().areaCount;
  // The caller owns the memory and has to release the table itself.
  ObtainOrFail(table, static_cast<std::size_t>(count), site);
  for (int i = 1; i <= count; ++i) {
    const std::uint16_t recordNo = static_cast<std::uint16_t>(i);
    table.at(i) = ConfigAreaEntry{recordNo, files.config.LookUpAreaRecord(recordNo).areaNumber(),
                                  kNoStatRecord};
  }
}

PairedAreas BuildAreaTables(FastEchoFiles& files, AreaTables& tables) {
  // The totals are added up in place, so they have to start from zero.
  tables.traffic = AreaTraffic{};
  ObtainOrFail(tables.statAreas, static_cast<std::size_t>(files.stat.header().areaCount),
               sites::kStatAreaTableMemory);
  ObtainConfigAreaTable(files, tables.configAreas, sites::kConfigAreaTableMemory);
  // Both tables must be filled before the map is obtained, since its size comes from the area
  // numbers in them.
  FillStatAreaTable(files, tables);
  // Failing, it ends the run as the step's other requests do.
  ObtainOrFail(tables.firstPosition, AreaNumberMapSize(tables), sites::kAreaTablesBuildMemory);
  MapConfigToStat(tables);
  return PairedAreas(tables);
}

// Expects the map zeroed and leaves the statistics positions in it, which MapStatToConfig then
// clears.
void MapConfigToStat(AreaTables& tables) {
  IndexFirstPositions(tables.statAreas, tables.firstPosition);
  for (std::size_t i = 1; i <= tables.configAreas.count(); ++i) {
    ConfigAreaEntry& entry = tables.configAreas.at(i);
    const std::uint16_t s = tables.firstPosition.at(std::size_t{entry.areaNumber} + 1);
    entry.statRecordNo = s == 0 ? kNoStatRecord : tables.statAreas.at(s).statRecordNo;
  }
}

void MapStatToConfig(AreaTables& tables) {
  // Without this, a number found only in the statistics table would keep its old position and be
  // taken for a configuration match.
  ClearFirstPositions(tables.statAreas, tables.firstPosition);
  IndexFirstPositions(tables.configAreas, tables.firstPosition);
  for (std::size_t s = 1; s <= tables.statAreas.count(); ++s) {
    StatAreaEntry& entry = tables.statAreas.at(s);
    const std::uint16_t i = tables.firstPosition.at(std::size_t{entry.areaNumber} + 1);
    entry.configRecordNo = i == 0 ? kNoConfigRecord : tables.configAreas.at(i).recordNo;
  }
}

// One width serves both rankings, so an area counts here whether its traffic was imported or
// exported.
std::uint8_t FindTagWidth(FastEchoFiles& files, const AreaTables& tables) {
  std::uint8_t best = 0;
  for (std::size_t s = 1; s <= tables.statAreas.count(); ++s) {
    const StatAreaEntry& entry = tables.statAreas.at(s);
    const AreaStatFields stat = files.stat.LookUpAreaStat(entry.statRecordNo);
    if (WrappingAdd(stat.importCount(), stat.exportCount()) <= 0) continue;
    // Reading record 0 would read some other record's bytes.
    if (entry.configRecordNo == kNoConfigRecord) continue;
    best = std::max(best, TagLength(files.config.LookUpAreaRecord(entry.configRecordNo).areaTag()));
  }
  return best;
}

RankedAreas RankAreas(FastEchoFiles& files, PairedAreas paired) {
  AreaTables& tables = paired.changeableTables();
  // The mapping needs the configuration table and the position map, so both are released after it.
  // FindTagWidth needs the record numbers set here, but not the configuration table.
  MapStatToConfig(tables);
  tables.firstPosition.Release();
  tables.traffic.tagWidth = FindTagWidth(files, tables);
  tables.configAreas.Release();
  const std::size_t count = static_cast<std::size_t>(files.stat.header().areaCount);
  ObtainOrFail(tables.sortKeys, count, sites::kSortKeysMemory);
  // Every item is written by the sort before it is read.
  ObtainUnfilledOrFail(tables.sortItems, count, sites::kSortItemsMemory);
  return RankedAreas(tables);
}

SortedAreas SortByImports(FastEchoFiles& files, RankedAreas& ranked) {
  AreaTables& tables = ranked.changeableTables();
  FillKeys(files, tables, &AreaStatFields::importCount);
  SortStatAreas(tables, 1, files.stat.header().areaCount);
  return SortedAreas(tables);
}

SortedAreas SortByExports(FastEchoFiles& files, RankedAreas& ranked) {
  AreaTables& tables = ranked.changeableTables();
  FillKeys(files, tables, &AreaStatFields::exportCount);
  SortStatAreas(tables, 1, files.stat.header().areaCount);
  return SortedAreas(tables);
}

// Taking the view by value makes the caller move it in, so the caller's own view no longer stands
// for the released tables.
void ReleaseAreaTables(RankedAreas ranked) {
  AreaTables& tables = ranked.changeableTables();
  tables.sortItems.Release();
  tables.sortKeys.Release();
  tables.statAreas.Release();
}

void SortStatAreas(AreaTables& tables, int lo, int hi) {
  // With no areas the range is 1 to 0, and it must not reach the access to the first item below.
  if (lo > hi) return;
  SortKeys& keys = tables.sortKeys;
  StatAreaTable& areas = tables.statAreas;
  const std::size_t count = static_cast<std::size_t>(hi - lo + 1);
  if (count > tables.sortItems.count()) {
    PartitionSort(
        lo, hi, [&](int p) { return keys.at(static_cast<std::size_t>(p)); },
        [](std::int32_t a, std::int32_t b) { return a < b; },
        [&](int p, int q) {
          // Entry and key move together, or a count would end up beside another area.
          std::swap(areas.at(static_cast<std::size_t>(p)), areas.at(static_cast<std::size_t>(q)));
          std::swap(keys.at(static_cast<std::size_t>(p)), keys.at(static_cast<std::size_t>(q)));
        });
    return;
  }
  // Sorted as packed (key, position) items, and the entries put in place
  // afterwards: one array of 8-byte items scans and exchanges faster than
  // two arrays swapped in step.
  std::uint64_t* const items = &tables.sortItems.at(1);
  const auto at = [lo](std::size_t i) { return static_cast<std::size_t>(lo) + i; };
  for (std::size_t i = 0; i < count; ++i) {
    // The packed position counts from 0 at lo. Keys 5, 2, 9 become (5,0), (2,1), (9,2) and sort to
    // (2,1), (5,0), (9,2), so the first place takes the entry that stood second.
    items[i] = PackItem(keys.at(at(i)), static_cast<std::uint32_t>(i));
  }
  PartitionSortPacked(items, 0, static_cast<int>(count) - 1);
  // The keys are read back before the entries move, because PutInPlace is given a function that
  // overwrites items with bare positions.
  for (std::size_t i = 0; i < count; ++i) keys.at(at(i)) = PackedKey(items[i]);
  PutInPlace(
      count, [&](std::size_t i) -> StatAreaEntry& { return areas.at(at(i)); },
      [&](std::size_t i) { return PackedPosition(items[i]); },
      [&](std::size_t i) { items[i] = i; });
}

}  // namespace tavrin
