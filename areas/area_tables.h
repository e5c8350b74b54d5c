#ifndef TAVRIN_AREAS_AREA_TABLES_H_
#define TAVRIN_AREAS_AREA_TABLES_H_

#include <cassert>
#include <cstdint>
#include <string_view>

#include "fastecho/fastecho_files.h"
#include "platform/memory.h"

namespace tavrin {

// FastEcho keeps each area twice, as an area record in fastecho.cfg and as
// counters in fastecho.dat, in orders and counts of their own; only the
// areaNumber pairs them. These tables hold record numbers, area numbers and
// sort keys, nothing else: every other value is looked up again through the
// files, each time it is needed.

// No record of the other file carries the area's number.
inline constexpr std::uint16_t kNoConfigRecord = 0;
inline constexpr std::uint16_t kNoStatRecord = 0;

struct ConfigAreaEntry {
  std::uint16_t recordNo;  // the entry's own position
  std::uint16_t areaNumber;
  std::uint16_t statRecordNo;  // set by MapConfigToStat, or kNoStatRecord
};

struct StatAreaEntry {
  std::uint16_t configRecordNo;  // or kNoConfigRecord
  std::uint16_t statRecordNo;    // stays with the entry when it moves
  std::uint16_t areaNumber;
};

using ConfigAreaTable = platform::WorkArray<ConfigAreaEntry>;
using StatAreaTable = platform::WorkArray<StatAreaEntry>;
using SortKeys = platform::WorkArray<std::int32_t>;

// Traffic counters and the width of the tag column.
struct AreaTraffic {
  std::uint16_t importAreaCount = 0;
  std::int32_t importTotal = 0;
  std::uint16_t exportAreaCount = 0;
  std::int32_t exportTotal = 0;
  std::uint8_t tagWidth = 0;
};

// The run's area work tables, on the run sequence's stack. Their memory is
// obtained and released by the steps below, each at its fixed place in the
// order of platform calls; a memory request that fails ends the run with
// error 203. Nothing is released by the destructor.
struct AreaTables {
  StatAreaTable statAreas;
  ConfigAreaTable configAreas;
  SortKeys sortKeys;
  // The sort's (key, position) items, one per statistics area, obtained
  // with the keys: the sort runs on them, and puts the entries in place
  // afterwards.
  platform::WorkArray<std::uint64_t> sortItems;
  AreaTraffic traffic;
  // For every area number, the position of the first entry of a table that
  // carries it, 0 for none: what a straight search from position 1 would
  // find, in one pass instead of one search per entry. Up to the highest
  // number the tables carry, at most 128 KiB, obtained zeroed by
  // BuildAreaTables rather than on the stack, which a 32-bit Windows
  // program has 1 MiB of, and released by RankAreas. Zeroed once, when
  // obtained: the entries of the first table are cleared one by one before
  // the second goes in.
  platform::WorkArray<std::uint16_t> firstPosition;
};

// The steps hand on what they built as a view that only they make, so a
// report cannot be written before the tables it reads are ready. A view is
// moved on, never copied, and the step that follows takes it over, so that
// none is left to be used after its tables changed:
//   BuildAreaTables -> PairedAreas   (zero traffic report)
//   RankAreas(PairedAreas) -> RankedAreas
//   SortByImports / SortByExports(RankedAreas&) -> SortedAreas
//                                    (import, export report)
//   ReleaseAreaTables(RankedAreas)

// What the views share: the tables they stand for, read only through a
// view, changed only by the steps. A view moved from stands for none.
class AreaTablesView {
 public:
  AreaTablesView(const AreaTablesView&) = delete;
  AreaTablesView& operator=(const AreaTablesView&) = delete;
  AreaTablesView(AreaTablesView&& other) noexcept : tables_(other.tables_) {
    other.tables_ = nullptr;
  }
  AreaTablesView& operator=(AreaTablesView&&) = delete;

  const AreaTables& tables() const {
    assert(tables_ != nullptr);
    return *tables_;
  }

 protected:
  explicit AreaTablesView(AreaTables& tables) : tables_(&tables) {}
  ~AreaTablesView() = default;
  AreaTables& changeableTables() {
    assert(tables_ != nullptr);
    return *tables_;
  }

 private:
  AreaTables* tables_;
};

class RankedAreas;
class SortedAreas;

// Both tables filled and paired, and the traffic counted.
class PairedAreas : public AreaTablesView {
 private:
  friend PairedAreas BuildAreaTables(FastEchoFiles& files, AreaTables& tables);
  friend RankedAreas RankAreas(FastEchoFiles& files, PairedAreas paired);
  explicit PairedAreas(AreaTables& tables) : AreaTablesView(tables) {}
};

// The statistics table with its configuration record numbers and the tag
// width, the configuration table released and the sort keys and items
// obtained.
class RankedAreas : public AreaTablesView {
 private:
  friend RankedAreas RankAreas(FastEchoFiles& files, PairedAreas paired);
  friend SortedAreas SortByImports(FastEchoFiles& files, RankedAreas& ranked);
  friend SortedAreas SortByExports(FastEchoFiles& files, RankedAreas& ranked);
  friend void ReleaseAreaTables(RankedAreas ranked);
  explicit RankedAreas(AreaTables& tables) : AreaTablesView(tables) {}
};

// The statistics table sorted by the keys of one count, smallest first,
// until the next sort.
class SortedAreas : public AreaTablesView {
 private:
  friend SortedAreas SortByImports(FastEchoFiles& files, RankedAreas& ranked);
  friend SortedAreas SortByExports(FastEchoFiles& files, RankedAreas& ranked);
  explicit SortedAreas(AreaTables& tables) : AreaTablesView(tables) {}
};

// Obtains the statistics table, then the configuration table, fills both
// from the files, counts the traffic and maps the configuration areas to
// their statistics records.
PairedAreas BuildAreaTables(FastEchoFiles& files, AreaTables& tables);

// Maps the statistics areas to their configuration records, finds the tag
// width, releases the configuration table and obtains the sort keys, then
// the sort items.
RankedAreas RankAreas(FastEchoFiles& files, PairedAreas paired);

// Fills the keys with one count of every statistics area in table order and
// sorts. Exports are sorted from the order the import sort left.
SortedAreas SortByImports(FastEchoFiles& files, RankedAreas& ranked);
SortedAreas SortByExports(FastEchoFiles& files, RankedAreas& ranked);

// Releases the sort items, the sort keys, then the statistics table.
void ReleaseAreaTables(RankedAreas ranked);

// Bytes before the first NUL of the 52-byte tag; 52 when there is none.
std::uint8_t TagLength(std::string_view areaTag);

// The areas a report lists, counted before its file is opened.
struct AreaSelection {
  std::int32_t count = 0;
  std::uint8_t longest = 0;  // longest tag among the selected areas
};

// Obtains table for every configuration area (error 203 at site when the
// memory cannot be had) and fills it with record and area numbers.
void ObtainConfigAreaTable(FastEchoFiles& files, ConfigAreaTable& table, std::uint32_t site);

// The steps inside BuildAreaTables and RankAreas. MapStatToConfig takes the
// map as MapConfigToStat left it.
void MapConfigToStat(AreaTables& tables);
void MapStatToConfig(AreaTables& tables);
std::uint8_t FindTagWidth(FastEchoFiles& files, const AreaTables& tables);

// Sorts positions lo to hi of the statistics table and the keys by key:
// through the sort items when there are enough of them, else by the same
// steps on the two arrays themselves.
void SortStatAreas(AreaTables& tables, int lo, int hi);

}  // namespace tavrin

#endif  // TAVRIN_AREAS_AREA_TABLES_H_
