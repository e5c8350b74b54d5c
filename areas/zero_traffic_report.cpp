#include <algorithm>
#include <cstdint>
#include <optional>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "platform/clock.h"
#include "report/report_file.h"
#include "report/report_table.h"

namespace tavrin {
namespace {

// Days before the first of each month, February always of 28 days; the last
// entry is the whole year.
constexpr std::int32_t kDaysBeforeMonth[13] = {0,   31,  59,  90,  120, 151, 181,
                                               212, 243, 273, 304, 334, 365};
constexpr std::string_view kPassThroughMark = " \xFE ";
// Keeps the column wide enough for its heading, AreaTag, when the tags found are shorter.
constexpr std::uint8_t kMinTagColumn = 9;

// A listed area's fields, for its row.
struct ZeroTrafficArea {
  AreaFields area;
  AreaStatFields stat;
};

// What the zero-traffic test of one area reads and decides on.
struct ZeroTrafficTest {
  FastEchoFiles& files;
  const ConfigAreaTable& configAreas;
  std::int32_t today;  // a DayNumber
  std::int32_t daysForDeadArea;

  // Configuration area i (from 1) when it is listed. Only an area with
  // statistics is looked up at all.
  std::optional<ZeroTrafficArea> Selects(std::uint16_t i) const {
    const std::uint16_t statRecordNo = configAreas.at(i).statRecordNo;
    if (statRecordNo == kNoStatRecord) return std::nullopt;
    // Both are looked up for every such area, whatever the test decides: a
    // record read from the file leaves the current buffers as the next
    // short read finds them.
    const AreaFields area = files.config.LookUpAreaRecord(i);
    const AreaStatFields stat = files.stat.LookUpAreaStat(statRecordNo);
    // The cheapest condition first: most areas have traffic.
    const std::uint32_t traffic = static_cast<std::uint32_t>(stat.importCount()) +
                                  static_cast<std::uint32_t>(stat.exportCount());
    if (traffic != 0 || area.isExcluded()) return std::nullopt;
    const std::int32_t lastDay =
        DayNumber(stat.lastUpdatedDay(), stat.lastUpdatedMonth(), stat.lastUpdatedYear());
    if (today - lastDay < daysForDeadArea) return std::nullopt;
    return ZeroTrafficArea{area, stat};
  }
};

AreaSelection CountZeroTrafficAreas(const ZeroTrafficTest& test) {
  AreaSelection selection;
  const int count = test.files.config.header().areaCount;
  for (int i = 1; i <= count; ++i) {
    const auto selected = test.Selects(static_cast<std::uint16_t>(i));
    if (!selected) continue;
    ++selection.count;
    selection.longest = std::max(selection.longest, TagLength(selected->area.areaTag()));
  }
  return selection;
}

}  // namespace

// 1 March 1981 has y 1: 365 days, plus 1 for the leap day of the year before, plus 59 for January
// and February, plus 1, which gives 426. Within a leap year 29 February and 1 March get the same
// number, 60 in the first year, so an age that spans that day comes out one day short until the
// year ends.
std::int32_t DayNumber(std::uint8_t day, std::uint8_t month, std::uint16_t year) {
  const std::int32_t y = std::int32_t{year} - kFirstYear;
  std::int32_t days = 365 * y + y / 4;
  // y / 4 misses the latest leap year until four years have passed since it. For y 5 it gives 1,
  // and this adds the second leap day; for y 4 it already gives the right 1.
  if (y % 4 != 0) ++days;
  // Months past December have no length of their own; a damaged date gets the
  // whole year and no more.
  const int monthsBefore = std::min<int>(month > 0 ? month - 1 : 0, 12);
  // Month 0 counts like January, and month 13 or above takes the last entry, 365.
  return days + kDaysBeforeMonth[monthsBefore] + day;
}

void WriteZeroTrafficReport(FastEchoFiles& files, const PairedAreas& paired,
                            std::string_view reportDir, std::int32_t daysForDeadArea,
                            const InputIds& inputIds, ReportCopy* copy) {
  const platform::CalendarDate date = platform::CurrentDateUtc();
  const ZeroTrafficTest test{files, paired.tables().configAreas,
                             DayNumber(date.day, date.month, date.year), daysForDeadArea};
  const AreaSelection selection = CountZeroTrafficAreas(test);

  ReportTable table(
      CreateReportFile(Concat(reportDir, kZeroTrafficReportName), files.inputs(), inputIds), copy);
  if (!table.ListsRows(selection.count, 36, " Areas with no traffic not found ")) {
    return;
  }
  const std::uint8_t tagColumn = std::max(selection.longest, kMinTagColumn);
  table.SetColumns({4, 4, tagColumn, 11, 5});
  table.TitleBox(static_cast<std::uint8_t>(tagColumn + 28), " Areas with no traffic");
  table.TopLine();
  for (const char* title : {"Pass", "NN", "AreaTag", "LastUpdated", "Days"}) {
    table.Cell(title);
  }
  table.BodyStartLine();

  std::int32_t rowNumber = 1;
  const int count = files.config.header().areaCount;
  for (int i = 1; i <= count; ++i) {
    // Tested again rather than remembered.
    const auto selected = test.Selects(static_cast<std::uint16_t>(i));
    if (!selected) continue;
    const AreaFields& area = selected->area;
    const AreaStatFields& stat = selected->stat;
    if (area.isPassThrough()) {
      table.Cell(kPassThroughMark);
    } else {
      table.EmptyCell();
    }
    table.NumberCell(rowNumber++);
    table.Cell(area.areaTag());
    table.DateCell(stat.lastUpdatedDay(), stat.lastUpdatedMonth(),
                   static_cast<std::int16_t>(stat.lastUpdatedYear()));
    table.NumberCell(test.today - DayNumber(stat.lastUpdatedDay(), stat.lastUpdatedMonth(),
                                            stat.lastUpdatedYear()));
  }
  table.BottomLine();
  table.Close();
}

}  // namespace tavrin
