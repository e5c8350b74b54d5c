/*
 * Copies the link records of the statistics file into memory, orders them by address and prints
 * them as a table with a row of totals. One LinkList carries the data: building it fills the
 * entries and notes the widest address, sorting rearranges those entries, and the report writer
 * only reads them. When there is room, the sort moves small packed keys and puts the full records
 * in place at the end; otherwise it swaps the records themselves. Entry positions count from 1, as
 * the record numbers do, while the sort's keys are indexed from 0.
 */
#include "report/link_report.h"

#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/partition_sort.h"
#include "base/text_helpers.h"
#include "fastecho/headers.h"
#include "platform/memory.h"
#include "report/report_file.h"
#include "report/report_table.h"

namespace tavrin {
namespace {

// Takes the number of records from the size of the entries, so they must be obtained first. The
// widest address is measured in the same pass and does not depend on the later order.
void FillLinkList(FastEchoFiles& files, LinkList& list) {
  list.widestAddress = 0;
  const std::uint16_t count = static_cast<std::uint16_t>(list.entries.count());
  for (int i = 1; i <= count; ++i) {
    NodeStat buffer;
    files.stat.ReadNodeStat(static_cast<std::uint16_t>(i), buffer);
    const std::uint8_t length = AddressLength(buffer);
    if (length > list.widestAddress) list.widestAddress = length;
    list.entries.at(i) = buffer;
  }
}

// Sums wrap around in 32 bits, as FastEcho's own counters do.
struct LinkTotals {
  std::uint32_t importedMessages = 0;
  std::uint32_t importedBytes = 0;
  std::uint32_t exportedMessages = 0;
  std::uint32_t exportedBytes = 0;
};

// Turns a wrapped sum back into the signed form the cells print: 2147483647 + 1 is kept as
// 2147483648 and shown as -2147483648.
std::int32_t AsSigned(std::uint32_t sum) { return static_cast<std::int32_t>(sum); }

// The link sort's pivot: a scan stops at an item of the same address, and
// at one beyond the pivot on its side.
struct AddressPivot {
  std::uint64_t address;
  bool LeftStopsAt(const LinkSortItem& item) const { return item.address >= address; }
  bool RightStopsAt(const LinkSortItem& item) const { return item.address <= address; }
};

// Returns exactly -1, 0 or 1, not a difference, because the sort on whole entries tests for -1.
int CompareParts(std::uint16_t a, std::uint16_t b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

}  // namespace

std::uint8_t DigitCount(std::int16_t value) {
  // Starts at 6 and loses one for each limit the value is below: 463 is below 100000, 10000 and
  // 1000, which leaves 3. A 16-bit value is always below 100000, so the result is at most 5.
  std::uint8_t count = 6;
  for (std::int32_t limit : {100000, 10000, 1000, 100, 10}) {
    if (value < limit) --count;
  }
  return count;
}

std::uint8_t AddressLength(const NodeStat& link) {
  // The 3 is for the separators: 2:5020/1042.0 has 1 + 4 + 4 + 1 digits, so its length is 13. A
  // point of 0 still counts one digit.
  return static_cast<std::uint8_t>(DigitCount(static_cast<std::int16_t>(link.zone())) +
                                   DigitCount(static_cast<std::int16_t>(link.net())) +
                                   DigitCount(static_cast<std::int16_t>(link.node())) +
                                   DigitCount(static_cast<std::int16_t>(link.point())) + 3);
}

int CompareAddresses(const NodeStat& a, const NodeStat& b) {
  // The first part that differs decides, so 2:5020/9 comes before 2:5021/1.
  if (int order = CompareParts(a.zone(), b.zone())) return order;
  if (int order = CompareParts(a.net(), b.net())) return order;
  if (int order = CompareParts(a.node(), b.node())) return order;
  return CompareParts(a.point(), b.point());
}

void SortLinkList(LinkList& list, std::uint16_t first, std::uint16_t last) {
  platform::WorkArray<NodeStat>& entries = list.entries;
  // An empty range must leave here, since the count below would turn a negative difference into a
  // huge size.
  if (first > last) return;
  const std::size_t count = static_cast<std::size_t>(last - first + 1);
  if (count > list.sortItems.count()) {
    PartitionSort(
        first, last,
        [&](int p) -> const NodeStat& { return entries.at(static_cast<std::size_t>(p)); },
        [](const NodeStat& a, const NodeStat& b) { return CompareAddresses(a, b) == -1; },
        [&](int p, int q) {
          std::swap(entries.at(static_cast<std::size_t>(p)),
                    entries.at(static_cast<std::size_t>(q)));
        });
    return;
  }
  // Sorted as packed addresses, the entries put in place afterwards.
  LinkSortItem* const items = &list.sortItems.at(1);
  // Maps a key's index, from 0, to the entry's position in the list, which starts at first.
  const auto at = [first](std::size_t i) { return static_cast<std::size_t>(first) + i; };
  for (std::size_t i = 0; i < count; ++i) {
    const NodeStat& link = entries.at(at(i));
    // Sixteen bits a part, zone highest, so that one comparison orders all four: 2:5020/1042.0
    // becomes 0002139C04120000 in hexadecimal.
    items[i] = LinkSortItem{std::uint64_t{link.zone()} << 48 | std::uint64_t{link.net()} << 32 |
                                std::uint64_t{link.node()} << 16 | link.point(),
                            i};
  }
  PartitionSortItems(items, 0, static_cast<int>(count) - 1,
                     [](const LinkSortItem& middle) { return AddressPivot{middle.address}; });
  // After the sort, items[i].position names the entry that belongs at index i. Setting it to i
  // records that this place now holds its own entry.
  PutInPlace(
      count, [&](std::size_t i) -> NodeStat& { return entries.at(at(i)); },
      [&](std::size_t i) { return items[i].position; },
      [&](std::size_t i) { items[i].position = i; });
}

void BuildLinkList(FastEchoFiles& files, LinkList& list) {
  const std::int16_t count = files.stat.header().nodeCount;
  // FillLinkList writes every entry from a whole NodeStat read.
  ObtainUnfilledOrFail(list.entries, static_cast<std::size_t>(count), sites::kLinkListMemory);
  // Every item is written by the sort before it is read.
  ObtainUnfilledOrFail(list.sortItems, static_cast<std::size_t>(count), sites::kLinkSortMemory);
  FillLinkList(files, list);
  // With no links there is nothing to sort, and the report still gets its headings and a row of
  // zero totals.
  if (count > 0) SortLinkList(list, 1, static_cast<std::uint16_t>(count));
}

void WriteLinkReport(const FastEchoFiles& files, const LinkList& list, std::string_view reportDir,
                     const InputIds& inputIds, ReportCopy* copy) {
  ReportTable table(CreateReportFile(Concat(reportDir, kLinkReportName), files.inputs(), inputIds),
                    copy);
  table.TitleBox(static_cast<std::uint8_t>(list.widestAddress + 48), " Links");
  // Each 23 spans a pair of the columns set further down, 8 for messages and 14 for bytes, with
  // one position between them.
  table.SetColumns({12, 23, 23});
  table.TopLine();
  table.EmptyCell();
  table.Cell("Imported");
  table.Cell("Exported");
  table.RuleLine(kThinChars);
  table.SetColumns({12, 8, 14, 8, 14});
  for (const char* title : {"Nodes", "Messages", "Bytes", "Messages", "Bytes"}) {
    table.Cell(title);
  }
  table.BodyStartLine();

  LinkTotals totals;
  const std::uint16_t count = static_cast<std::uint16_t>(list.entries.count());
  for (int i = 1; i <= count; ++i) {
    const NodeStat& link = list.entries.at(static_cast<std::size_t>(i));
    // Added as unsigned numbers, because overflow of a signed sum would be undefined.
    totals.importedMessages += static_cast<std::uint32_t>(link.importedMessages());
    totals.exportedMessages += static_cast<std::uint32_t>(link.exportedMessages());
    totals.importedBytes += static_cast<std::uint32_t>(link.importedBytes());
    totals.exportedBytes += static_cast<std::uint32_t>(link.exportedBytes());
    ReportTable::Row row(table);
    // Each part as a signed 16-bit number: 32768 and above print negative.
    row.AddressCell(static_cast<std::int16_t>(link.zone()), static_cast<std::int16_t>(link.net()),
                    static_cast<std::int16_t>(link.node()),
                    static_cast<std::int16_t>(link.point()));
    row.NumberCell(link.importedMessages());
    row.NumberCell(link.importedBytes());
    row.NumberCell(link.exportedMessages());
    row.NumberCell(link.exportedBytes());
    row.End();
  }

  table.MiddleLine();
  table.Cell("Total");
  table.NumberCell(AsSigned(totals.importedMessages));
  table.NumberCell(AsSigned(totals.importedBytes));
  table.NumberCell(AsSigned(totals.exportedMessages));
  table.NumberCell(AsSigned(totals.exportedBytes));
  table.BottomLine();
  table.Close();
}

void FreeLinkList(LinkList& list) {
  // Released in the reverse of the order in which BuildLinkList obtained them.
  list.sortItems.Release();
  list.entries.Release();
}

}  // namespace tavrin
