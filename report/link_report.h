#ifndef TAVRIN_REPORT_LINK_REPORT_H_
#define TAVRIN_REPORT_LINK_REPORT_H_

#include <cstdint>

#include "fastecho/stat_records.h"
#include "report/text_helpers.h"

namespace tavrin {

// nodes.fst: every link of the statistics file in address order, with the
// messages and bytes imported from it and exported to it, and the totals.
// The run calls BuildLinkList, WriteLinkReport and FreeLinkList in turn.
void BuildLinkList();
void WriteLinkReport();
void FreeLinkList();

// zone:net/node.point, each part through IntToText, so 32768 and above
// print negative.
Text AddressText(const NodeStat& link);

// Digits of a value from 0 to 32767; 1 for a negative value.
std::uint8_t DigitCount(std::int16_t value);
std::uint8_t AddressLength(const NodeStat& link);

// -1, 0 or +1: zone, net, node, point compared as unsigned numbers.
int CompareAddresses(const NodeStat& a, const NodeStat& b);

// The link list as BuildLinkList left it, for tests: entries 1 to count.
std::uint16_t LinkCount();
const NodeStat& LinkAt(std::uint16_t position);

// Sorts the link list's positions first to last (both included). The steps
// are fixed: they decide the order of links with equal addresses.
void SortLinkList(std::uint16_t first, std::uint16_t last);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_LINK_REPORT_H_
