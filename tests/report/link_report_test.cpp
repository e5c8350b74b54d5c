/*
 * Checks the link report at three depths. Whole runs on the in-memory platform go through
 * LinkReportOf, and their nodes.fst is compared with golden bytes or searched for single rows.
 * SortedLinks takes the shorter way through BuildLinkList and shows the order as text, with each
 * link's imported-message count behind "#" as a tag that tells equal addresses apart. The length
 * and digit functions are called directly. Addresses are held as unsigned 16-bit numbers and
 * sorted that way, but printed as signed ones, and several cases turn on that difference.
 */
#include "report/link_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/support/golden.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// The platform is reset first, so files and failures of an earlier run cannot leak in. The exit
// code is only expected, not asserted, so a failed run still returns whatever report it left for
// the caller to compare.
std::string LinkReportOf(const FastEchoFixture& fixture) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  InstallSettings({"[main]", "MakeReport=N"});
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  return MemoryPlatform::FileBytes("nodes.fst");
}

// zone:net/node.point with each part as a signed 16-bit number.
std::string AddressOf(const NodeStat& link) {
  // The casts give the report's own view of a part: 32767 stays 32767, 32768 becomes -32768 and
  // 65535 becomes -1.
  return std::to_string(static_cast<std::int16_t>(link.zone())) + ":" +
         std::to_string(static_cast<std::int16_t>(link.net())) + "/" +
         std::to_string(static_cast<std::int16_t>(link.node())) + "." +
         std::to_string(static_cast<std::int16_t>(link.point()));
}

// The link list after BuildLinkList, as address texts with imported messages.
std::vector<std::string> SortedLinks(const std::vector<NodeStatRecord>& links) {
  FastEchoFixture f;
  f.nodeStats = links;
  const auto files = OpenFastEchoFixture(f);
  LinkList list;
  BuildLinkList(*files, list);
  std::vector<std::string> order;
  // The list's entries are counted from 1, so the loop runs up to and including count().
  for (std::size_t i = 1; i <= list.entries.count(); ++i) {
    const NodeStat& link = list.entries.at(i);
    order.push_back(AddressOf(link) + "#" + std::to_string(link.importedMessages()));
  }
  // The texts are copies, so they outlive the list that is freed here.
  FreeLinkList(list);
  return order;
}

// A link identified by its imported messages.
NodeStatRecord Link(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point,
                    std::int32_t tag = 0) {
  return NodeStatRecord{
      .zone = zone, .net = net, .node = node, .point = point, .importedMessages = tag};
}

TEST(LinkReport, MatchesTheExampleExactly) {
  EXPECT_TRUE(SameBytes(ReadGoldenFile("link_report_example", "nodes.fst"),
                        LinkReportOf(LinkReportExample())));
}

TEST(LinkReport, WithoutLinksHasOnlyTheFrameAndZeroTotals) {
  EXPECT_TRUE(SameBytes(ReadGoldenFile("link_report_no_links", "nodes.fst"),
                        LinkReportOf(FastEchoFixture{})));
}

TEST(LinkReport, SortsByZoneNetNodePointAsUnsignedNumbers) {
  struct Case {
    const char* name;
    std::vector<NodeStatRecord> links;
    std::vector<std::string> expected;
  };
  // The expected texts show signed parts in unsigned order: 5, 32768, 65535 prints as 5, -32768,
  // -1, where a signed comparison would put the 5 last. Nets 2 and 10 rule out a comparison as
  // text. Two links with the same address come out in reverse input order, tags 1, 2 as 2, 1,
  // which pins how the sort treats equals.
  const Case cases[] = {
      {"net numerically", {Link(9, 10, 1, 0), Link(9, 2, 3, 0)}, {"9:2/3.0#0", "9:10/1.0#0"}},
      {"node then point",
       {Link(9, 100, 25, 0), Link(9, 100, 3, 1), Link(9, 100, 3, 0)},
       {"9:100/3.0#0", "9:100/3.1#0", "9:100/25.0#0"}},
      {"zone first", {Link(2, 1, 1, 0), Link(1, 9, 9, 9)}, {"1:9/9.9#0", "2:1/1.0#0"}},
      {"32768 sorts last",
       {Link(9, 32768, 1, 0), Link(9, 5, 1, 0), Link(9, 65535, 1, 0)},
       {"9:5/1.0#0", "9:-32768/1.0#0", "9:-1/1.0#0"}},
      {"equal pair reversed",
       {Link(1, 1, 1, 0, 1), Link(1, 1, 1, 0, 2)},
       {"1:1/1.0#2", "1:1/1.0#1"}},
      {"one link", {Link(3, 3, 3, 3)}, {"3:3/3.3#0"}},
      {"no links", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SortedLinks(c.links));
  }
}

// Points of one node, in every input order: a sort that took such links
// for equal would reverse or shuffle some of these.
TEST(LinkReport, LinksOfOneNodeAreOrderedByPoint) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> points;
  };
  const Case cases[] = {
      {"two ascending", {1, 2}},      {"two descending", {2, 1}},
      {"three ascending", {0, 1, 2}}, {"three descending", {2, 1, 0}},
      {"shuffled", {3, 0, 4, 1, 2}},  {"unsigned, across 32768", {65535, 32768, 32767, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NodeStatRecord> links;
    // The point doubles as the tag, so an entry shows both views: point 65535 is expected as
    // "2:5020/1.-1#65535".
    for (std::uint16_t point : c.points) links.push_back(Link(2, 5020, 1, point, point));
    std::vector<std::uint16_t> ascending = c.points;
    std::sort(ascending.begin(), ascending.end());
    std::vector<std::string> expected;
    for (std::uint16_t point : ascending) {
      expected.push_back("2:5020/1." + std::to_string(static_cast<std::int16_t>(point)) + "#" +
                         std::to_string(point));
    }
    EXPECT_EQ(expected, SortedLinks(links));
  }
}

TEST(LinkReport, AddressLengthCountsDigitsOfSignedParts) {
  NodeStat link;
  // Four 16-bit parts, low byte first: 0x0F, 0x27 is 0x270F, which is 9999.
  const std::uint8_t bytes[] = {9, 0, 0x0F, 0x27, 0x0F, 0x27, 99, 0};  // 9:9999/9999.99
  std::copy(std::begin(bytes), std::end(bytes), link.bytes.begin());
  EXPECT_EQ(14, AddressLength(link));
  link.bytes[3] = 0x80;  // net 32768 + 9999 - 32768: negative
  // A negative part counts as one digit, so the length is 1+1+1+1+4+1+2 = 11 instead of 14.
  EXPECT_EQ(11, AddressLength(link));
  EXPECT_EQ(1, DigitCount(-5));
  EXPECT_EQ(5, DigitCount(32767));
  EXPECT_EQ(4, DigitCount(1000));
  EXPECT_EQ(1, DigitCount(9));
}

TEST(LinkReport, LongAddressWidensTheTitleBoxAndPushesItsRow) {
  FastEchoFixture f;
  f.nodeStats = {Link(9, 9999, 9999, 99, 1)};
  const std::string report = LinkReportOf(f);
  EXPECT_NE(std::string::npos, report.find(" \xC9" + std::string(62, '\xCD') + "\xBB\r\n"));
  // The literal is split after \xBA because a hex escape takes every hex digit that follows, here
  // the 9 of the address.
  EXPECT_NE(std::string::npos, report.find(" \xBA"
                                           "9:9999/9999.99\xB3       1\xB3"));
}

TEST(LinkReport, AddressPartsFrom32768PrintNegative) {
  FastEchoFixture f;
  // As signed numbers 32768 is -32768, 65535 is -1 and 40000 is 40000 - 65536 = -25536.
  f.nodeStats = {Link(32768, 65535, 40000, 1, 1)};
  const std::string report = LinkReportOf(f);
  EXPECT_NE(std::string::npos, report.find(" \xBA"
                                           "-32768:-1/-25536.1\xB3       1\xB3"));
}

TEST(LinkReport, TotalsWrapAroundInThirtyTwoBits) {
  FastEchoFixture f;
  // The imported messages add up to 2147483647 + 1, which wraps to -2147483648. The negative byte
  // counts are summed as they are: -5 + -7 = -12.
  f.nodeStats = {Link(1, 1, 1, 0, 2147483647), Link(1, 1, 2, 0, 1)};
  f.nodeStats[0].exportedBytes = -5;
  f.nodeStats[1].exportedBytes = -7;
  const std::string report = LinkReportOf(f);
  EXPECT_NE(std::string::npos,
            report.find(" \xBATotal       \xB3-2147483648\xB3             0\xB3       0\xB3"
                        "           -12\xBA \xDB\r\n"));
}

}  // namespace
}  // namespace tavrin
