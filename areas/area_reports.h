#ifndef TAVRIN_AREAS_AREA_REPORTS_H_
#define TAVRIN_AREAS_AREA_REPORTS_H_

#include <cstdint>
#include <string_view>

#include "areas/area_tables.h"
#include "fastecho/fastecho_files.h"
#include "report/report_copy.h"

namespace tavrin {

// Each report is checked against the open FastEcho files with inputIds,
// their numbers (QueryInputIds). With copy, the report's bytes go there too
// as they are written.

// Import.fst and export.fst in reportDir: the areas ranked by imported and
// by exported messages, busiest first. includeHidden keeps hidden areas in
// the import ranking.
void WriteImportReport(FastEchoFiles& files, SortedAreas sorted, std::string_view reportDir,
                       bool includeHidden, const InputIds& inputIds, ReportCopy* copy = nullptr);
void WriteExportReport(FastEchoFiles& files, SortedAreas sorted, std::string_view reportDir,
                       const InputIds& inputIds, ReportCopy* copy = nullptr);

// empty.fst in reportDir: areas without traffic whose last update lies at
// least daysForDeadArea days back.
void WriteZeroTrafficReport(FastEchoFiles& files, const PairedAreas& paired,
                            std::string_view reportDir, std::int32_t daysForDeadArea,
                            const InputIds& inputIds, ReportCopy* copy = nullptr);

// Days since 1 January 1980 (day 1) by the report's own calendar: every
// fourth year is a leap year, whose leap day is counted at the start of the
// next year, and February always has 28 days.
std::int32_t DayNumber(std::uint8_t day, std::uint8_t month, std::uint16_t year);

// dead.fst in reportDir: pass-through areas that fewer than two links are
// connected to. The report obtains and releases a table of its own.
void WriteDeadAreasReport(FastEchoFiles& files, std::string_view reportDir,
                          const InputIds& inputIds, ReportCopy* copy = nullptr);

}  // namespace tavrin

#endif  // TAVRIN_AREAS_AREA_REPORTS_H_
