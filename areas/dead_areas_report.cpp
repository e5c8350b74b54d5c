#include <algorithm>
#include <cstdint>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "base/failure_sites.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "report/report_table.h"

namespace tavrin {
namespace {

// Whether configuration area i is dead. Leaves the area record in the
// current buffer, where the caller reads its tag.
bool IsDeadArea(FastEchoFiles& files, const ConfigAreaTable& deadAreaTable, std::uint16_t i) {
  const ConfigAreaRecord& area = files.ReadAreaRecord(i);
  const std::uint16_t areaNumber = deadAreaTable.at(i).areaNumber;
  if (!area.isPassThrough()) return false;
  return files.CountLinksConnectedTo(areaNumber) < 2;
}

AreaSelection CountDeadAreas(FastEchoFiles& files, const ConfigAreaTable& deadAreaTable) {
  AreaSelection selection;
  const int count = files.configHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (!IsDeadArea(files, deadAreaTable, static_cast<std::uint16_t>(i))) continue;
    ++selection.count;
    selection.longest = std::max(selection.longest, TagLength(files.currentAreaRecord().areaTag()));
  }
  return selection;
}

void WriteDeadAreasTable(FastEchoFiles& files, const ConfigAreaTable& deadAreaTable,
                         const AreaSelection& selection, std::string_view reportDir) {
  ReportTable table(files);
  if (!table.OpenWithRows(Concat(reportDir, "dead.fst"), selection.count, 25,
                          " Dead areas not found ")) {
    return;
  }
  table.TitleBox(static_cast<std::uint8_t>(selection.longest + 5), " Dead areas");
  table.SetColumns({4, selection.longest});
  table.TopLine();
  table.Cell(" NN ");
  table.Cell(" AreaTag");
  table.BodyStartLine();

  std::uint16_t rowNumber = 0;
  const int count = files.configHeader().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (!IsDeadArea(files, deadAreaTable, static_cast<std::uint16_t>(i))) continue;
    ++rowNumber;
    table.NumberCell(rowNumber);
    table.Cell(files.currentAreaRecord().areaTag());
  }
  table.MiddleLine();
  table.NumberCell(RoundedQuotient(std::int64_t{rowNumber} * 100, count));
  table.Cell(" ");
  table.BottomLine();
  table.Close();
}

}  // namespace

void WriteDeadAreasReport(FastEchoFiles& files, std::string_view reportDir) {
  // The report's own table: the run's one has been released by now.
  ConfigAreaTable deadAreaTable;
  ObtainConfigAreaTable(files, deadAreaTable, sites::kDeadAreaTableMemory);
  WriteDeadAreasTable(files, deadAreaTable, CountDeadAreas(files, deadAreaTable), reportDir);
  deadAreaTable.Release();
}

}  // namespace tavrin
