/*
 * Writes the import and the export ranking from the sorted statistics table through one shared
 * routine, with a RankingLayout holding what differs between them. The table is sorted smallest
 * first, so the row loop walks it backwards from the end for as many places as there are areas
 * with traffic. Tags and flags are looked up in the configuration file row by row. Column widths,
 * header cells, row cells and the closing line follow the same column order and have to be changed
 * together.
 */
#include <cstdint>
#include <string_view>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "base/text_helpers.h"
#include "fastecho/config_records.h"
#include "fastecho/fastecho_files.h"
#include "report/report_file.h"
#include "report/report_table.h"

namespace tavrin {
namespace {

constexpr char kBarUnit = '\xDC';
constexpr std::string_view kNoBar = "\xDA";
constexpr std::string_view kPassThroughMark = "  \xFE ";

// What sets the import report and the export report apart; the rest of
// their layout and their row loop is one.
struct RankingLayout {
  std::string_view fileName;
  std::string_view notFoundTitle;
  std::string_view title;
  std::string_view countTitle;
  bool importSide;  // pass column, skipped areas, text area share
  bool includeHidden;
  std::uint16_t areaCount;
  std::int32_t total;
  int tagWidth;
};

// Both layouts come to the title box's 72 characters, dividers included. Import has 17 fixed, 50
// for tag and bar, and 5 dividers; export has 13, 55 and 4. A tag width of 20 leaves bars of 30
// and 35. A tag of 52 would give -2 in the import report, which the cast to 8 bits would turn into
// 254, hence the floor of 0.
int BarWidth(const RankingLayout& layout) {
  const int width = (layout.importSide ? 50 : 55) - layout.tagWidth;
  return width > 0 ? width : 0;
}

void SetRankingColumns(ReportTable& table, const RankingLayout& layout) {
  const auto tag = static_cast<std::uint8_t>(layout.tagWidth);
  const auto bar = static_cast<std::uint8_t>(BarWidth(layout));
  if (layout.importSide) {
    table.SetColumns({4, 4, tag, 4, bar, 5});
  } else {
    table.SetColumns({4, tag, 5, bar, 4});
  }
}

void WriteHeaderRow(ReportTable& table, const RankingLayout& layout) {
  if (layout.importSide) table.Cell("Pass");
  table.Cell("NN");
  table.Cell("AreaTag");
  table.Cell("Num");
  table.Cell(layout.countTitle);
  table.Cell("%%");
}

// An excluded area is skipped whatever includeHidden says; the setting matters for hidden ones
// alone.
bool IsSkipped(const AreaFields& area, bool includeHidden) {
  if (area.isExcluded()) return true;
  return area.isHidden() && !includeHidden;
}

// Scales the bar so that the busiest area fills the width. With width 30 and busiest 200, a count
// of 50 gives 1500 / 200 = 7 units, the remainder dropped, and a count of 1 gives 0 and so the
// kNoBar sign.
void BarCell(ReportTable::Row& row, int width, std::int32_t count, std::int32_t busiest) {
  // The busiest count is above 0 unless a counter read again for the sort
  // came back short and kept an older record's bytes; no bar then.
  std::int64_t units = 0;
  if (busiest > 0) {
    // Widened first, because a large count times the width can exceed 32 bits.
    const std::int64_t scaled = std::int64_t{width} * count;
    // In 32 bits where they suffice, a division several times as quick.
    units = scaled >= 0 && scaled <= UINT32_MAX
                ? static_cast<std::uint32_t>(scaled) / static_cast<std::uint32_t>(busiest)
                : scaled / busiest;
  }
  if (units == 0) {
    row.Cell(kNoBar);
  } else {
    row.RepeatCell(static_cast<int>(units), kBarUnit);
  }
}

std::int64_t Percent(std::int64_t part, std::int64_t whole) {
  return RoundedQuotient(part * 100, whole);
}

void WriteRankingReport(FastEchoFiles& files, const AreaTables& tables, std::string_view reportDir,
                        const RankingLayout& layout, const InputIds& inputIds, ReportCopy* copy) {
  ReportTable table(CreateReportFile(Concat(reportDir, layout.fileName), files.inputs(), inputIds),
                    copy);
  if (!table.ListsRows(layout.areaCount, 72, layout.notFoundTitle)) {
    return;
  }
  table.TitleBox(72, layout.title);
  SetRankingColumns(table, layout);
  table.TopLine();
  WriteHeaderRow(table, layout);
  table.BodyStartLine();

  const StatAreaTable& areas = tables.statAreas;
  const SortKeys& keys = tables.sortKeys;
  const int n = files.stat.header().areaCount;
  // The last key is the largest after the sort. It may belong to an area that is skipped below,
  // and then no printed bar reaches full width.
  const std::int32_t busiest = keys.at(static_cast<std::size_t>(n));
  const int barWidth = BarWidth(layout);
  int passThroughRows = 0;
  for (int p = 1; p <= layout.areaCount; ++p) {
    // The rules follow the place number, not the rows written, so skipped areas count towards each
    // group of ten.
    if (p == 11 || p == 21 || p == 31) table.RuleLine(kThinChars);
    // Place 1 is the last position: with 40 areas, place 1 reads position 40 and place 12 reads
    // position 29.
    const std::size_t k = static_cast<std::size_t>(n - p + 1);
    const StatAreaEntry& entry = areas.at(k);
    const std::int32_t count = keys.at(k);
    // An area without a configuration record has no tag to show.
    if (entry.configRecordNo == kNoConfigRecord) continue;
    const AreaFields area = files.config.LookUpAreaRecord(entry.configRecordNo);
    // A skipped area keeps its place, so the printed numbers can have gaps.
    if (layout.importSide && IsSkipped(area, layout.includeHidden)) continue;
    // The row is started after the checks, so a skipped area leaves no part of one behind.
    ReportTable::Row row(table);
    if (layout.importSide) {
      if (area.isPassThrough()) {
        row.Cell(kPassThroughMark);
        ++passThroughRows;
      } else {
        row.EmptyCell();
      }
    }
    row.NumberCell(p);
    row.Cell(area.areaTag());
    row.NumberCell(count);
    BarCell(row, barWidth, count, busiest);
    row.NumberCell(Percent(count, layout.total));
    row.End();
  }

  table.MiddleLine();
  // Areas with traffic among all statistics areas: 30 of 120 give 25.
  const std::int64_t areaShare = Percent(layout.areaCount, n);
  if (layout.importSide) {
    // Measured against all areas with imports, including those skipped above.
    table.NumberCell(Percent(passThroughRows, layout.areaCount));
    table.NumberTextCell(areaShare, "%");
  } else {
    table.NumberCell(areaShare);
  }
  table.Cell("Total:");
  // The total also covers skipped areas, so the printed counts can add up to less.
  table.NumberCell(layout.total);
  table.EmptyCell();
  table.Cell("100%");
  table.BottomLine();
  table.Close();
}

}  // namespace

// The tables must still be in import order here, as a later sort rearranges the same entries and
// keys.
void WriteImportReport(FastEchoFiles& files, SortedAreas sorted, std::string_view reportDir,
                       bool includeHidden, const InputIds& inputIds, ReportCopy* copy) {
  const AreaTraffic& traffic = sorted.tables().traffic;
  WriteRankingReport(files, sorted.tables(), reportDir,
                     RankingLayout{
                         .fileName = kImportReportName,
                         .notFoundTitle = " Imported areas not found",
                         .title = " Imported areas",
                         .countTitle = "Import",
                         .importSide = true,
                         .includeHidden = includeHidden,
                         .areaCount = traffic.importAreaCount,
                         .total = traffic.importTotal,
                         .tagWidth = traffic.tagWidth,
                     },
                     inputIds, copy);
}

// includeHidden has no effect on this side: the row loop tests for skipped areas in the import
// report alone, so hidden and excluded areas are listed here.
void WriteExportReport(FastEchoFiles& files, SortedAreas sorted, std::string_view reportDir,
                       const InputIds& inputIds, ReportCopy* copy) {
  const AreaTraffic& traffic = sorted.tables().traffic;
  WriteRankingReport(files, sorted.tables(), reportDir,
                     RankingLayout{
                         .fileName = kExportReportName,
                         .notFoundTitle = " Exported areas not found ",
                         .title = " Exported areas",
                         .countTitle = "Export",
                         .importSide = false,
                         .includeHidden = true,
                         .areaCount = traffic.exportAreaCount,
                         .total = traffic.exportTotal,
                         .tagWidth = traffic.tagWidth,
                     },
                     inputIds, copy);
}

}  // namespace tavrin
