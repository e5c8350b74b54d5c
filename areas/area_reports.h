#ifndef TAVRIN_AREAS_AREA_REPORTS_H_
#define TAVRIN_AREAS_AREA_REPORTS_H_

#include <cstdint>

namespace tavrin {

// Import.fst and export.fst: the areas ranked by imported and by exported
// messages, busiest first, each after its keys were filled and sorted.
void WriteImportReport();
void WriteExportReport();

// empty.fst: areas without traffic whose last update lies at least
// daysForDeadArea days back. Runs while the configuration table is mapped to
// statistics record numbers.
void WriteZeroTrafficReport();

// Days since 1 January 1980 (day 1) by the report's own calendar: every
// fourth year is a leap year, whose leap day is counted at the start of the
// next year, and February always has 28 days.
std::int32_t DayNumber(std::uint8_t day, std::uint8_t month, std::uint16_t year);

struct AreaSelection {
  std::int32_t count = 0;
  std::uint8_t longest = 0;  // longest tag among the selected areas
};

// The zero-traffic test of configuration area i (from 1); loads the area's
// records when it has statistics. today is a DayNumber.
bool IsZeroTrafficArea(std::uint16_t i, std::int32_t today);
AreaSelection CountZeroTrafficAreas(std::int32_t today);

// dead.fst: pass-through areas that fewer than two links are connected to.
void WriteDeadAreasReport();

}  // namespace tavrin

#endif  // TAVRIN_AREAS_AREA_REPORTS_H_
