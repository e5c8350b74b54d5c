/*
 * Lists the pass-through areas with fewer than two connected links, together with their share of
 * all configuration areas. Two passes apply the same test through DeadAreaTag: the first counts
 * the areas and finds the longest tag, the second writes the rows. The column widths are therefore
 * known before the first line is written.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "base/failure_sites.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "report/report_file.h"
#include "report/report_table.h"

namespace tavrin {
namespace {

// The tag of configuration area i when the area is dead.
std::optional<std::string_view> DeadAreaTag(FastEchoFiles& files,
                                            const ConfigAreaTable& deadAreaTable, std::uint16_t i) {
  const AreaFields area = files.config.LookUpAreaRecord(i);
  const std::uint16_t areaNumber = deadAreaTable.at(i).areaNumber;
  // Links are counted for pass-through areas alone; the others are ruled out by their flag.
  if (!area.isPassThrough()) return std::nullopt;
  if (files.config.CountLinksConnectedTo(areaNumber) >= 2) return std::nullopt;
  return area.areaTag();
}

AreaSelection CountDeadAreas(FastEchoFiles& files, const ConfigAreaTable& deadAreaTable) {
  AreaSelection selection;
  const int count = files.config.header().areaCount;
  for (int i = 1; i <= count; ++i) {
    const auto tag = DeadAreaTag(files, deadAreaTable, static_cast<std::uint16_t>(i));
    if (!tag) continue;
    ++selection.count;
    // The longest tag sets the width of the tag column and of the title box.
    selection.longest = std::max(selection.longest, TagLength(*tag));
  }
  return selection;
}

void WriteDeadAreasTable(FastEchoFiles& files, const ConfigAreaTable& deadAreaTable,
                         const AreaSelection& selection, std::string_view reportDir,
                         const InputIds& inputIds, ReportCopy* copy) {
  ReportTable table(
      CreateReportFile(Concat(reportDir, kDeadAreasReportName), files.inputs(), inputIds), copy);
  if (!table.ListsRows(selection.count, 25, " Dead areas not found ")) {
    return;
  }
  // The box spans both columns and the divider between them: a longest tag of 20 gives 4 + 1 + 20
  // = 25.
  table.TitleBox(static_cast<std::uint8_t>(selection.longest + 5), " Dead areas");
  table.SetColumns({4, selection.longest});
  table.TopLine();
  table.Cell(" NN ");
  table.Cell(" AreaTag");
  table.BodyStartLine();

  std::uint16_t rowNumber = 0;
  const int count = files.config.header().areaCount;
  for (int i = 1; i <= count; ++i) {
    const auto tag = DeadAreaTag(files, deadAreaTable, static_cast<std::uint16_t>(i));
    if (!tag) continue;
    ++rowNumber;
    table.NumberCell(rowNumber);
    table.Cell(*tag);
  }
  table.MiddleLine();
  // A listed row means there is at least one area, so the divisor is not zero. 3 dead areas out of
  // 50 give 6.
  table.NumberCell(RoundedQuotient(std::int64_t{rowNumber} * 100, count));
  table.Cell(" ");
  table.BottomLine();
  table.Close();
}

}  // namespace

void WriteDeadAreasReport(FastEchoFiles& files, std::string_view reportDir,
                          const InputIds& inputIds, ReportCopy* copy) {
  // The report's own table: the run's one has been released by now.
  ConfigAreaTable deadAreaTable;
  ObtainConfigAreaTable(files, deadAreaTable, sites::kDeadAreaTableMemory);
  // CountDeadAreas is an argument, so it finishes before WriteDeadAreasTable starts and creates
  // the report file.
  WriteDeadAreasTable(files, deadAreaTable, CountDeadAreas(files, deadAreaTable), reportDir,
                      inputIds, copy);
  deadAreaTable.Release();
}

}  // namespace tavrin
