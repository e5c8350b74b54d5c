#ifndef TAVRIN_REPORT_LINK_REPORT_H_
#define TAVRIN_REPORT_LINK_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "platform/memory.h"
#include "report/report_copy.h"

namespace tavrin {

// A link's address packed so that its unsigned order is the order of the
// parts, and the position it came from: what the link sort moves.
struct LinkSortItem {
  std::uint64_t address;
  std::size_t position;
};

// Every NodeStat of the statistics file, copied and sorted by address, for
// nodes.fst. Its memory, the entries and then the sort's items, is
// obtained by BuildLinkList and released by FreeLinkList, explicitly, in
// the run's order of platform calls.
struct LinkList {
  platform::WorkArray<NodeStat> entries;
  platform::WorkArray<LinkSortItem> sortItems;
  std::uint8_t widestAddress = 0;
};

// nodes.fst: every link of the statistics file in address order, with the
// messages and bytes imported from it and exported to it, and the totals.
// The run calls BuildLinkList, WriteLinkReport and FreeLinkList in turn.
void BuildLinkList(FastEchoFiles& files, LinkList& list);
// inputIds: the numbers of the open FastEcho files (QueryInputIds); with
// copy, the report's bytes go there too as they are written.
void WriteLinkReport(const FastEchoFiles& files, const LinkList& list, std::string_view reportDir,
                     const InputIds& inputIds, ReportCopy* copy = nullptr);
void FreeLinkList(LinkList& list);

// Digits of a value from 0 to 32767; 1 for a negative value.
std::uint8_t DigitCount(std::int16_t value);
std::uint8_t AddressLength(const NodeStat& link);

// -1, 0 or +1: zone, net, node, point compared as unsigned numbers.
int CompareAddresses(const NodeStat& a, const NodeStat& b);

// Sorts the list's positions first to last (both included) by address:
// through the sort items when there are enough of them, else by the same
// steps on the entries themselves.
void SortLinkList(LinkList& list, std::uint16_t first, std::uint16_t last);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_LINK_REPORT_H_
