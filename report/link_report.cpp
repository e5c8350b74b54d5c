#include "report/link_report.h"

#include <utility>

#include "fastecho/fastecho_files.h"
#include "platform/memory.h"
#include "report/report_table.h"
#include "run/failure.h"
#include "run/failure_sites.h"
#include "run/settings.h"

namespace tavrin {
namespace {

struct LinkList {
  platform::WorkArray<NodeStat> entries;
  std::uint8_t widestAddress = 0;
  // Sums wrap around in 32 bits, as FastEcho's own counters do.
  std::uint32_t totalImportedMessages = 0;
  std::uint32_t totalImportedBytes = 0;
  std::uint32_t totalExportedMessages = 0;
  std::uint32_t totalExportedBytes = 0;
};

LinkList linkList;

void FillLinkList() {
  linkList.widestAddress = 0;
  const std::uint16_t count = static_cast<std::uint16_t>(linkList.entries.count());
  for (int i = 1; i <= count; ++i) {
    NodeStat buffer;
    ReadNodeStat(static_cast<std::uint16_t>(i), buffer);
    const std::uint8_t length = AddressLength(buffer);
    if (length > linkList.widestAddress) linkList.widestAddress = length;
    linkList.entries.at(i) = buffer;
  }
}

std::int32_t AsSigned(std::uint32_t sum) { return static_cast<std::int32_t>(sum); }

int CompareParts(std::uint16_t a, std::uint16_t b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

}  // namespace

Text AddressText(const NodeStat& link) {
  Text text = IntToText(static_cast<std::int16_t>(link.zone()));
  text += ':';
  text += IntToText(static_cast<std::int16_t>(link.net()));
  text += '/';
  text += IntToText(static_cast<std::int16_t>(link.node()));
  text += '.';
  text += IntToText(static_cast<std::int16_t>(link.point()));
  return text;
}

std::uint8_t DigitCount(std::int16_t value) {
  std::uint8_t count = 6;
  for (std::int32_t limit : {100000, 10000, 1000, 100, 10}) {
    if (value < limit) --count;
  }
  return count;
}

std::uint8_t AddressLength(const NodeStat& link) {
  return static_cast<std::uint8_t>(
      DigitCount(static_cast<std::int16_t>(link.zone())) +
      DigitCount(static_cast<std::int16_t>(link.net())) +
      DigitCount(static_cast<std::int16_t>(link.node())) +
      DigitCount(static_cast<std::int16_t>(link.point())) + 3);
}

int CompareAddresses(const NodeStat& a, const NodeStat& b) {
  if (int order = CompareParts(a.zone(), b.zone())) return order;
  if (int order = CompareParts(a.net(), b.net())) return order;
  if (int order = CompareParts(a.node(), b.node())) return order;
  return CompareParts(a.point(), b.point());
}

void SortLinkList(std::uint16_t first, std::uint16_t last) {
  int i = first;
  int j = last;
  const NodeStat pivot = linkList.entries.at((first + last) / 2);
  do {
    while (CompareAddresses(linkList.entries.at(i), pivot) == -1) ++i;
    while (CompareAddresses(linkList.entries.at(j), pivot) == 1) --j;
    if (i <= j) {
      std::swap(linkList.entries.at(i), linkList.entries.at(j));
      ++i;
      --j;
    }
  } while (i <= j);
  if (first < j) SortLinkList(first, static_cast<std::uint16_t>(j));
  if (i < last) SortLinkList(static_cast<std::uint16_t>(i), last);
}

void BuildLinkList() {
  const std::int16_t count = LoadedStatHeader().nodeCount;
  if (!linkList.entries.Obtain(static_cast<std::size_t>(count))) {
    FailWithRunTimeError(kOutOfMemory, sites::kLinkListMemory);
  }
  FillLinkList();
  if (count > 0) SortLinkList(1, static_cast<std::uint16_t>(count));
}

void WriteLinkReport() {
  ReportTable table;
  table.Open(CurrentSettings().reportDir + "nodes.fst");
  table.TitleBox(static_cast<std::uint8_t>(linkList.widestAddress + 48), " Links");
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

  linkList.totalImportedMessages = 0;
  linkList.totalImportedBytes = 0;
  linkList.totalExportedMessages = 0;
  linkList.totalExportedBytes = 0;
  const std::uint16_t count = static_cast<std::uint16_t>(linkList.entries.count());
  for (int i = 1; i <= count; ++i) {
    const NodeStat& link = linkList.entries.at(static_cast<std::size_t>(i));
    linkList.totalImportedMessages += static_cast<std::uint32_t>(link.importedMessages());
    linkList.totalExportedMessages += static_cast<std::uint32_t>(link.exportedMessages());
    linkList.totalImportedBytes += static_cast<std::uint32_t>(link.importedBytes());
    linkList.totalExportedBytes += static_cast<std::uint32_t>(link.exportedBytes());
    table.Cell(AddressText(link));
    table.NumberCell(link.importedMessages());
    table.NumberCell(link.importedBytes());
    table.NumberCell(link.exportedMessages());
    table.NumberCell(link.exportedBytes());
  }

  table.MiddleLine();
  table.Cell("Total");
  table.NumberCell(AsSigned(linkList.totalImportedMessages));
  table.NumberCell(AsSigned(linkList.totalImportedBytes));
  table.NumberCell(AsSigned(linkList.totalExportedMessages));
  table.NumberCell(AsSigned(linkList.totalExportedBytes));
  table.BottomLine();
  table.Close();
}

void FreeLinkList() { linkList.entries.Release(); }

std::uint16_t LinkCount() { return static_cast<std::uint16_t>(linkList.entries.count()); }

const NodeStat& LinkAt(std::uint16_t position) { return linkList.entries.at(position); }

}  // namespace tavrin
