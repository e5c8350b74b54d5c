#include "base/partition_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areas/area_tables.h"
#include "fixture/fastecho_fixture.h"
#include "report/link_report.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Entries A, B, C, ... with the given keys, sorted by the area sort, read
// back as letters; the keys must come out in order.
std::string AreaSortLetters(const std::vector<std::int32_t>& keys) {
  auto tables = std::make_unique<AreaTables>();
  tables->statAreas.Obtain(keys.size());
  tables->sortKeys.Obtain(keys.size());
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    tables->statAreas.at(i).statRecordNo = static_cast<std::uint16_t>(i);
    tables->sortKeys.at(i) = keys[i - 1];
  }
  SortStatAreas(*tables, 1, static_cast<int>(keys.size()));
  std::string letters;
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    letters += static_cast<char>('A' + tables->statAreas.at(i).statRecordNo - 1);
    if (i > 1) {
      EXPECT_LE(tables->sortKeys.at(i - 1), tables->sortKeys.at(i));
    }
  }
  return letters;
}

// The same through the link sort: each key is a link's zone, the letter its
// imported messages.
std::string LinkSortLetters(const std::vector<std::int32_t>& keys) {
  LinkList list;
  list.entries.Obtain(keys.size());
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    FastEchoFixture f;
    f.nodeStats = {NodeStatRecord{.zone = static_cast<std::uint16_t>(keys[i - 1]),
                                  .net = 1,
                                  .node = 1,
                                  .importedMessages = static_cast<std::int32_t>(i)}};
    const std::string bytes = f.StatBytes();
    std::copy(bytes.begin() + 64, bytes.begin() + 64 + 36, list.entries.at(i).bytes.begin());
  }
  if (!keys.empty()) SortLinkList(list, 1, static_cast<std::uint16_t>(keys.size()));
  std::string letters;
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    letters += static_cast<char>('A' + list.entries.at(i).importedMessages() - 1);
    if (i > 1) {
      EXPECT_LE(list.entries.at(i - 1).zone(), list.entries.at(i).zone());
    }
  }
  return letters;
}

// Both sorts are the one partition sort; the order it leaves equal keys in
// shows in the reports, so each user is checked on its own.
TEST(PartitionSort, LeavesEqualKeysInTheOrderItsStepsGiveForBothUsers) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"four equal", {7, 7, 7, 7}, "CDAB"},
      {"pairs of equals", {0, 12, 5, 12, 0, 3}, "EAFCBD"},
      {"two equal", {5, 5}, "BA"},
      {"equal around a smaller one", {4, 1, 4, 4}, "BDCA"},
      {"one", {9}, "A"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, AreaSortLetters(c.keys));
    EXPECT_EQ(c.expected, LinkSortLetters(c.keys));
  }
}

TEST(PartitionSort, AreaKeysAreSignedThirtyTwoBitCounts) {
  EXPECT_EQ("CABD", AreaSortLetters({-1, 0, INT32_MIN, INT32_MAX}));
}

TEST(PartitionSort, LinkAddressesCompareAsUnsignedParts) {
  EXPECT_EQ("BCA", LinkSortLetters({65535, 5, 32768}));
}

}  // namespace
}  // namespace tavrin
