#include "base/partition_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "areas/area_tables.h"
#include "fastecho/headers.h"
#include "fixture/fastecho_fixture.h"
#include "report/link_report.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Where each entry stood (from 0) before a sort, in the order the sort left
// the entries.
using Order = std::vector<int>;

// Entries A, B, C, ... of an order.
std::string Letters(const Order& order) {
  std::string letters;
  for (const int first : order) letters += static_cast<char>('A' + first);
  return letters;
}

// Which of its two paths a sort takes: through the items obtained for it,
// or by the steps on the entries themselves, as without them.
enum class Path { kItems, kEntries };

// Entries with the given keys, sorted by the area sort; the keys must come
// out in order.
Order AreaSortOrder(const std::vector<std::int32_t>& keys, Path path = Path::kItems) {
  auto tables = std::make_unique<AreaTables>();
  tables->statAreas.Obtain(keys.size());
  tables->sortKeys.Obtain(keys.size());
  if (path == Path::kItems) tables->sortItems.Obtain(keys.size());
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    tables->statAreas.at(i).statRecordNo = static_cast<std::uint16_t>(i);
    tables->sortKeys.at(i) = keys[i - 1];
  }
  SortStatAreas(*tables, 1, static_cast<int>(keys.size()));
  Order order;
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    order.push_back(tables->statAreas.at(i).statRecordNo - 1);
    if (i > 1) {
      EXPECT_LE(tables->sortKeys.at(i - 1), tables->sortKeys.at(i));
    }
  }
  return order;
}

// The same through the link sort: each key is a link's zone, the entry's
// first position its imported messages.
Order LinkSortOrder(const std::vector<std::int32_t>& keys, Path path = Path::kItems) {
  LinkList list;
  list.entries.Obtain(keys.size());
  if (path == Path::kItems) list.sortItems.Obtain(keys.size());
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
  Order order;
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    order.push_back(list.entries.at(i).importedMessages() - 1);
    if (i > 1) {
      EXPECT_LE(list.entries.at(i - 1).zone(), list.entries.at(i).zone());
    }
  }
  return order;
}

// The packed items alone, each key with its entry's first position.
Order PackedSortOrder(const std::vector<std::int32_t>& keys) {
  std::vector<std::uint64_t> items;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    items.push_back(PackItem(keys[i], static_cast<std::uint32_t>(i)));
  }
  PartitionSortPacked(items.data(), 0, static_cast<int>(items.size()) - 1);
  Order order;
  for (const std::uint64_t item : items) order.push_back(static_cast<int>(PackedPosition(item)));
  return order;
}

std::string AreaSortLetters(const std::vector<std::int32_t>& keys) {
  return Letters(AreaSortOrder(keys));
}
std::string LinkSortLetters(const std::vector<std::int32_t>& keys) {
  return Letters(LinkSortOrder(keys));
}
std::string AreaEntriesSortLetters(const std::vector<std::int32_t>& keys) {
  return Letters(AreaSortOrder(keys, Path::kEntries));
}
std::string LinkEntriesSortLetters(const std::vector<std::int32_t>& keys) {
  return Letters(LinkSortOrder(keys, Path::kEntries));
}
std::string PackedSortLetters(const std::vector<std::int32_t>& keys) {
  return Letters(PackedSortOrder(keys));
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

// The partition-exchange sort step by step as the reports' order is defined,
// on keys and entry letters at positions 1 to n (position 0 unused).
template <typename Entries>
void TranscribedSort(std::vector<std::int32_t>& key, Entries& entry, int lo, int hi) {
  if (lo > hi) return;  // no areas at all: nothing to look at
  // The pivot is a copy of the key in the middle, taken before anything
  // moves.
  const std::int32_t x = key[static_cast<std::size_t>((lo + hi) / 2)];
  int i = lo;
  int j = hi;
  do {
    while (key[static_cast<std::size_t>(i)] < x) i = i + 1;
    while (x < key[static_cast<std::size_t>(j)]) j = j - 1;
    if (i <= j) {
      // Also when i = j.
      std::swap(key[static_cast<std::size_t>(i)], key[static_cast<std::size_t>(j)]);
      std::swap(entry[static_cast<std::size_t>(i)], entry[static_cast<std::size_t>(j)]);
      i = i + 1;
      j = j - 1;
    }
  } while (!(i > j));
  if (lo < j) TranscribedSort(key, entry, lo, j);
  if (i < hi) TranscribedSort(key, entry, i, hi);
}

Order TranscribedOrder(const std::vector<std::int32_t>& keys) {
  std::vector<std::int32_t> key = {0};
  key.insert(key.end(), keys.begin(), keys.end());
  Order entry = {-1};
  for (std::size_t i = 0; i < keys.size(); ++i) entry.push_back(static_cast<int>(i));
  TranscribedSort(key, entry, 1, static_cast<int>(keys.size()));
  return Order(entry.begin() + 1, entry.end());
}

std::string TranscribedLetters(const std::vector<std::int32_t>& keys) {
  return Letters(TranscribedOrder(keys));
}

// A sort under test: the letters of entries A, B, C, ... with the given
// keys, in the order the sort leaves them.
using SortUnderTest = std::function<std::string(const std::vector<std::int32_t>&)>;

// Every key array of length 0 to 6 with keys 0 to 2: all the ways equal
// keys can meet in a small table. Stops at the first array that differs.
::testing::AssertionResult SortsEveryTableLikeTheTranscription(const SortUnderTest& sort) {
  for (std::size_t length = 0; length <= 6; ++length) {
    std::vector<std::int32_t> keys(length, 0);
    for (;;) {
      const std::string expected = TranscribedLetters(keys);
      const std::string got = sort(keys);
      if (got != expected) {
        std::string shown;
        for (std::int32_t k : keys) shown += std::to_string(k) + " ";
        return ::testing::AssertionFailure()
               << "keys " << shown << "give " << got << " instead of " << expected;
      }
      // The next array, as a number in base 3.
      std::size_t p = 0;
      while (p < length && keys[p] == 2) keys[p++] = 0;
      if (p == length) break;
      ++keys[p];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PartitionSort, OrdersEqualKeysExactlyAsItsStepsOnEverySmallTable) {
  EXPECT_TRUE(SortsEveryTableLikeTheTranscription(AreaSortLetters)) << "area sort";
  EXPECT_TRUE(SortsEveryTableLikeTheTranscription(LinkSortLetters)) << "link sort";
  EXPECT_TRUE(SortsEveryTableLikeTheTranscription(AreaEntriesSortLetters)) << "area entries";
  EXPECT_TRUE(SortsEveryTableLikeTheTranscription(LinkEntriesSortLetters)) << "link entries";
  EXPECT_TRUE(SortsEveryTableLikeTheTranscription(PackedSortLetters)) << "packed items";
}

// The largest tables a run sorts, keys repeating as traffic counts and link
// zones do, and one entry more, through the items and on the entries.
TEST(PartitionSort, OrdersTheLargestTablesAsItsSteps) {
  std::uint32_t state = 1;
  const auto next = [&state](std::uint32_t range) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state >> 16) % range);
  };
  for (const std::size_t count : {std::size_t{kMaxStatAreas}, std::size_t{kMaxStatAreas} + 1}) {
    std::vector<std::int32_t> keys(count);
    for (std::int32_t& key : keys) key = next(50) * (next(4) == 0 ? -1 : 1);
    const Order expected = TranscribedOrder(keys);
    EXPECT_TRUE(expected == AreaSortOrder(keys)) << "area sort of " << count;
    EXPECT_TRUE(expected == AreaSortOrder(keys, Path::kEntries)) << "area entries of " << count;
    EXPECT_TRUE(expected == PackedSortOrder(keys)) << "packed items of " << count;
  }
  // Keys that mostly equal the pivot's, which every scan then stops at: all
  // alike, and two values.
  for (const std::int32_t values : {1, 2}) {
    std::vector<std::int32_t> keys(kMaxStatAreas);
    for (std::int32_t& key : keys) key = 7 + next(values);
    const Order expected = TranscribedOrder(keys);
    EXPECT_TRUE(expected == AreaSortOrder(keys)) << values << " values";
    EXPECT_TRUE(expected == PackedSortOrder(keys)) << values << " values, packed";
  }
  for (const std::size_t count : {std::size_t{kMaxStatNodes}, std::size_t{kMaxStatNodes} + 1}) {
    std::vector<std::int32_t> keys(count);
    for (std::int32_t& key : keys) key = next(2) == 0 ? next(6) : 65535 - next(6);
    const Order expected = TranscribedOrder(keys);
    EXPECT_TRUE(expected == LinkSortOrder(keys)) << "link sort of " << count;
    EXPECT_TRUE(expected == LinkSortOrder(keys, Path::kEntries)) << "link entries of " << count;
  }
}

// Tables of every size from a handful to past two blocks of the item sort,
// of two to four distinct keys, so that scans meet, stop at the same item
// and cross in every way, at every size at which the steps are found.
TEST(PartitionSort, OrdersTablesOfFewKeysAsItsStepsAtEverySize) {
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t range) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state >> 16) % range);
  };
  for (std::size_t count = 7; count <= 300; ++count) {
    for (const std::uint32_t values : {2u, 3u, 4u}) {
      std::vector<std::int32_t> keys(count);
      for (std::int32_t& key : keys) key = next(values);
      const Order expected = TranscribedOrder(keys);
      ASSERT_TRUE(expected == PackedSortOrder(keys)) << count << " items, " << values << " keys";
      ASSERT_TRUE(expected == LinkSortOrder(keys)) << count << " items, " << values << " keys";
    }
  }
}

// Keys that make the pivots as bad as the steps allow: the keys start
// unknown and are fixed one by one only when two unknown ones meet in a
// comparison, the one that stayed unknown longest first, each as the next
// smallest (unknown keys then being larger than any known one) or the next
// largest (smaller). Sorted again, the keys take the sort through the same
// comparisons: every part it splits off is one or two entries, on the
// right or the left.
std::vector<std::int32_t> KeysAgainstThePivots(std::size_t count, bool largest) {
  const std::int32_t unknown = largest ? INT32_MIN : INT32_MAX;
  std::vector<std::int32_t> value(count, unknown);  // by entry
  std::vector<int> entryAt(count);
  for (std::size_t p = 0; p < count; ++p) entryAt[p] = static_cast<int>(p);
  std::int32_t next = largest ? INT32_MAX - 1 : 0;
  int candidate = 0;
  const auto key = [&](int entry) -> std::int32_t& {
    return value[static_cast<std::size_t>(entry)];
  };
  PartitionSort(
      0, static_cast<int>(count) - 1, [&](int p) { return entryAt[static_cast<std::size_t>(p)]; },
      [&](int a, int b) {
        if (key(a) == unknown && key(b) == unknown) {
          key(a == candidate ? a : b) = largest ? next-- : next++;
        }
        if (key(a) == unknown) {
          candidate = a;
        } else if (key(b) == unknown) {
          candidate = b;
        }
        return key(a) < key(b);
      },
      [&](int p, int q) {
        std::swap(entryAt[static_cast<std::size_t>(p)], entryAt[static_cast<std::size_t>(q)]);
      });
  return value;
}

// Bytes of stack that a sort of the keys takes below this function's frame.
std::size_t StackOfSort(std::vector<std::int32_t> keys) {
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t lowest = top;
  PartitionSort(
      0, static_cast<int>(keys.size()) - 1,
      [&](int p) {
        lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        return keys[static_cast<std::size_t>(p)];
      },
      [](std::int32_t a, std::int32_t b) { return a < b; },
      [&](int p, int q) {
        std::swap(keys[static_cast<std::size_t>(p)], keys[static_cast<std::size_t>(q)]);
      });
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  return top - lowest;
}

// The recursion takes the smaller part only, so that even keys made against
// the pivots need no more than a few frames per doubling of the table, on
// either side: a run may have as little as 128 KiB of stack, and nesting a
// call per entry takes hundreds.
TEST(PartitionSort, KeysAgainstThePivotsNestNoDeeperThanTheTableDoubles) {
  for (const bool largest : {false, true}) {
    SCOPED_TRACE(largest ? "every pivot the largest" : "every pivot the smallest");
    const std::vector<std::int32_t> keys = KeysAgainstThePivots(kMaxStatAreas, largest);
    EXPECT_TRUE(TranscribedOrder(keys) == AreaSortOrder(keys));
    EXPECT_LT(StackOfSort(keys), 16u * 1024) << "bytes of stack";
  }
}

TEST(PartitionSort, AreaKeysAreSignedThirtyTwoBitCounts) {
  EXPECT_EQ("CABD", AreaSortLetters({-1, 0, INT32_MIN, INT32_MAX}));
}

TEST(PartitionSort, LinkAddressesCompareAsUnsignedParts) {
  EXPECT_EQ("BCA", LinkSortLetters({65535, 5, 32768}));
}

// Every part decides where the others are equal, whatever bits it has set:
// distinct addresses built from the edge values of each part, in a scrambled
// order, come out strictly increasing.
TEST(PartitionSort, LinkAddressesOrderByEachPartInTurn) {
  const std::uint16_t parts[] = {0, 1, 32767, 32768, 65535};
  std::vector<NodeStatRecord> links;
  for (const std::uint16_t zone : {std::uint16_t{1}, std::uint16_t{65535}}) {
    for (const std::uint16_t net : parts) {
      for (const std::uint16_t node : parts) {
        for (const std::uint16_t point : parts) {
          links.push_back(NodeStatRecord{.zone = zone, .net = net, .node = node, .point = point});
        }
      }
    }
  }
  // 250 entries; 7 has no factor in common with it.
  LinkList list;
  list.entries.Obtain(links.size());
  for (std::size_t i = 1; i <= links.size(); ++i) {
    FastEchoFixture f;
    f.nodeStats = {links[(i * 7) % links.size()]};
    const std::string bytes = f.StatBytes();
    std::copy(bytes.begin() + 64, bytes.begin() + 64 + 36, list.entries.at(i).bytes.begin());
  }
  SortLinkList(list, 1, static_cast<std::uint16_t>(links.size()));
  for (std::size_t i = 2; i <= links.size(); ++i) {
    EXPECT_EQ(-1, CompareAddresses(list.entries.at(i - 1), list.entries.at(i))) << "at " << i;
  }
}

}  // namespace
}  // namespace tavrin
