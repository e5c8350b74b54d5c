#include <algorithm>
#include <cstdint>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "platform/clock.h"
#include "report/report_table.h"
#include "run/settings.h"

namespace tavrin {
namespace {

constexpr std::int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30,
                                            31, 31, 30, 31, 30, 31};
constexpr std::string_view kPassThroughMark = " \xFE ";
constexpr std::uint8_t kMinTagColumn = 9;

}  // namespace

std::int32_t DayNumber(std::uint8_t day, std::uint8_t month, std::uint16_t year) {
  const std::int32_t y = std::int32_t{year} - kFirstYear;
  std::int32_t days = 365 * y + y / 4;
  if (y % 4 != 0) ++days;
  // Months past December have no length of their own; a damaged date gets the
  // whole year and no more.
  const int monthsBefore = std::min<int>(month > 0 ? month - 1 : 0, 12);
  for (int m = 0; m < monthsBefore; ++m) days += kMonthLengths[m];
  return days + day;
}

bool IsZeroTrafficArea(std::uint16_t i, std::int32_t today) {
  const std::uint16_t statRecordNo = TheConfigAreaTable().at(i).recordNo;
  if (statRecordNo == 0) return false;
  ReadAreaRecord(i);
  ReadAreaStat(statRecordNo);
  const AreaStat& stat = CurrentAreaStat();
  const std::int32_t lastDay = DayNumber(stat.lastUpdatedDay(), stat.lastUpdatedMonth(),
                                         stat.lastUpdatedYear());
  if (CurrentAreaRecord().isExcluded()) return false;
  const std::uint32_t traffic = static_cast<std::uint32_t>(stat.importCount()) +
                                static_cast<std::uint32_t>(stat.exportCount());
  if (traffic != 0) return false;
  return today - lastDay >= CurrentSettings().daysForDeadArea;
}

AreaSelection CountZeroTrafficAreas(std::int32_t today) {
  AreaSelection selection;
  const int count = LoadedConfigHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (!IsZeroTrafficArea(static_cast<std::uint16_t>(i), today)) continue;
    ++selection.count;
    selection.longest =
        std::max(selection.longest, TagLength(CurrentAreaRecord().areaTag()));
  }
  return selection;
}

void WriteZeroTrafficReport() {
  const platform::CalendarDate date = platform::CurrentDateUtc();
  const std::int32_t today = DayNumber(date.day, date.month, date.year);
  const AreaSelection selection = CountZeroTrafficAreas(today);

  ReportTable table;
  table.Open(CurrentSettings().reportDir + "empty.fst");
  if (selection.count == 0) {
    table.TitleBox(36, " Areas with no traffic not found ");
    table.Close();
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
  const int count = LoadedConfigHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    // Tested again rather than remembered: the test leaves the records loaded.
    if (!IsZeroTrafficArea(static_cast<std::uint16_t>(i), today)) continue;
    const ConfigAreaRecord& area = CurrentAreaRecord();
    const AreaStat& stat = CurrentAreaStat();
    if (area.isPassThrough()) {
      table.Cell(kPassThroughMark);
    } else {
      table.EmptyCell();
    }
    table.NumberCell(rowNumber++);
    table.Cell(area.areaTag());
    table.DateCell(stat.lastUpdatedDay(), stat.lastUpdatedMonth(),
                   static_cast<std::int16_t>(stat.lastUpdatedYear()));
    table.NumberCell(today - DayNumber(stat.lastUpdatedDay(), stat.lastUpdatedMonth(),
                                       stat.lastUpdatedYear()));
  }
  table.BottomLine();
  table.Close();
}

}  // namespace tavrin
