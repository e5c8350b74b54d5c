#include <algorithm>
#include <cstdint>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "report/report_table.h"
#include "run/failure.h"
#include "run/failure_sites.h"
#include "run/settings.h"

namespace tavrin {
namespace {

// The report's own table: the run's one has been released by now.
ConfigAreaTable deadAreaTable;

bool IsDeadArea(std::uint16_t i) {
  ReadAreaRecord(i);
  const std::uint16_t areaNumber = deadAreaTable.at(i).areaNumber;
  if (!CurrentAreaRecord().isPassThrough()) return false;
  return CountLinksConnectedTo(areaNumber) < 2;
}

AreaSelection CountDeadAreas() {
  AreaSelection selection;
  const int count = LoadedConfigHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (!IsDeadArea(static_cast<std::uint16_t>(i))) continue;
    ++selection.count;
    selection.longest =
        std::max(selection.longest, TagLength(CurrentAreaRecord().areaTag()));
  }
  return selection;
}

void WriteDeadAreasTable(const AreaSelection& selection) {
  ReportTable table;
  table.Open(CurrentSettings().reportDir + "dead.fst");
  if (selection.count == 0) {
    table.TitleBox(25, " Dead areas not found ");
    table.Close();
    return;
  }
  table.TitleBox(static_cast<std::uint8_t>(selection.longest + 5), " Dead areas");
  table.SetColumns({4, selection.longest});
  table.TopLine();
  table.Cell(" NN ");
  table.Cell(" AreaTag");
  table.BodyStartLine();

  std::uint16_t rowNumber = 0;
  const int count = LoadedConfigHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (!IsDeadArea(static_cast<std::uint16_t>(i))) continue;
    ++rowNumber;
    table.NumberCell(rowNumber);
    table.Cell(CurrentAreaRecord().areaTag());
  }
  table.MiddleLine();
  table.NumberCell(RoundedQuotient(std::int64_t{rowNumber} * 100, count));
  table.Cell(" ");
  table.BottomLine();
  table.Close();
}

}  // namespace

void WriteDeadAreasReport() {
  if (!deadAreaTable.Obtain(LoadedConfigHeader().areaCount)) {
    FailWithRunTimeError(kOutOfMemory, sites::kDeadAreaTableMemory);
  }
  FillConfigAreaTable(deadAreaTable);
  WriteDeadAreasTable(CountDeadAreas());
  deadAreaTable.Release();
}

}  // namespace tavrin
