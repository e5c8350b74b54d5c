#ifndef TAVRIN_BASE_PARTITION_SORT_H_
#define TAVRIN_BASE_PARTITION_SORT_H_

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tavrin {

// Sorts positions lo to hi (both included) smallest first. keyAt(p) gives
// the key at position p, less(a, b) whether key a comes before key b, and
// exchange(p, q) swaps positions p and q with all that travels with them.
//
// The steps are fixed, because they decide the order of equal keys, which
// the reports show: the middle key is copied as the pivot, both ends are
// scanned with strict comparisons, entries are exchanged while the scans
// have not crossed, then lo..j and i..hi are sorted.
//
// The two parts hold no position in common, so the order in which they are
// sorted changes nothing: the smaller one is sorted by the recursion and
// the larger one by the loop. Keys chosen to make every pivot the smallest
// would otherwise nest a call per entry, deeper than a small stack allows.
//
// pivotAt(p) gives the pivot for the key at position p, as less compares
// it with keys on either side; by default the key itself.
// The partition steps from i and j on, as far as the scans cross.
template <typename KeyAt, typename Pivot, typename Less, typename Exchange>
void PartitionSteps(int& i, int& j, const KeyAt& keyAt, const Pivot& pivot, const Less& less,
                    const Exchange& exchange) {
  do {
    while (less(keyAt(i), pivot)) ++i;
    while (less(pivot, keyAt(j))) --j;
    if (i <= j) {
      exchange(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
}

// The loop and the recursion around partition(lo, hi, i, j), which leaves
// the parts lo..j and i..hi.
template <typename Partition>
void PartitionSortWith(int lo, int hi, const Partition& partition) {
  if (lo > hi) return;
  for (;;) {
    int i = lo;
    int j = hi;
    partition(lo, hi, i, j);
    const bool left = lo < j;
    const bool right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        PartitionSortWith(lo, j, partition);
        lo = i;
      } else {
        PartitionSortWith(i, hi, partition);
        hi = j;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else {
      return;
    }
  }
}

template <typename KeyAt, typename PivotAt, typename Less, typename Exchange>
void PartitionSort(int lo, int hi, const KeyAt& keyAt, const PivotAt& pivotAt, const Less& less,
                   const Exchange& exchange) {
  PartitionSortWith(lo, hi, [&](int first, int last, int& i, int& j) {
    // A copy: the key at the middle may move.
    const auto pivot = pivotAt((first + last) / 2);
    PartitionSteps(i, j, keyAt, pivot, less, exchange);
  });
}

template <typename KeyAt, typename Less, typename Exchange>
void PartitionSort(int lo, int hi, const KeyAt& keyAt, const Less& less, const Exchange& exchange) {
  PartitionSort(lo, hi, keyAt, keyAt, less, exchange);
}

// A packed item: a signed 32-bit key in the upper half, its sign bit
// flipped so that an item of a smaller key is a smaller number, and what
// travels with it (a position) in the lower, so that one exchange moves
// both and a scan reads one array.
inline constexpr std::uint32_t kPackedKeyBias = 0x80000000u;
inline std::uint64_t PackItem(std::int32_t key, std::uint32_t position) {
  return std::uint64_t{static_cast<std::uint32_t>(key) ^ kPackedKeyBias} << 32 | position;
}
inline std::int32_t PackedKey(std::uint64_t item) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(item >> 32) ^ kPackedKeyBias);
}
inline std::uint32_t PackedPosition(std::uint64_t item) { return static_cast<std::uint32_t>(item); }

// PartitionSort's steps on an array of items that are exchanged whole, with
// the same exchanges, found without a branch per item: the items each scan
// would stop at are listed, and the k-th of the left list is exchanged with
// the k-th of the right, as the scans would pair them. A scan passes only
// items the other has not reached, so the lists can be made from the items
// as they stand.
namespace partition_items {

// Offsets (0 to count-1) from items[from], taken in steps of step (1 or
// -1), of the items stopsAt stops a scan at, in the order it meets them;
// returns how many.
template <typename Item, typename StopsAt>
int ListStops(const Item* items, int from, int step, int count, const StopsAt& stopsAt,
              std::uint8_t* stops) {
  int found = 0;
  for (int k = 0; k < count; ++k) {
    stops[found] = static_cast<std::uint8_t>(k);
    found += stopsAt(items[from + k * step]) ? 1 : 0;
  }
  return found;
}

inline constexpr int kBlock = 64;
// Below this many, the lists cost more than the branches they save.
inline constexpr int kFewItems = 16;

// While a block of size items from each end fits between i and j, a
// block's stops at a time; leaves i and j at the first items not yet
// paired, fewer than two blocks apart.
template <int size, typename Item, typename Pivot>
void PairBlocks(Item* items, int& i, int& j, const Pivot& pivot) {
  const auto leftStop = [&pivot](const Item& item) { return pivot.LeftStopsAt(item); };
  const auto rightStop = [&pivot](const Item& item) { return pivot.RightStopsAt(item); };
  std::uint8_t leftStops[size];
  std::uint8_t rightStops[size];
  int leftCount = 0;
  int rightCount = 0;
  int leftNext = 0;
  int rightNext = 0;
  while (j - i + 1 >= 2 * size) {
    if (leftCount == 0) {
      leftNext = 0;
      leftCount = ListStops(items, i, 1, size, leftStop, leftStops);
    }
    if (rightCount == 0) {
      rightNext = 0;
      rightCount = ListStops(items, j, -1, size, rightStop, rightStops);
    }
    const int pairs = leftCount < rightCount ? leftCount : rightCount;
    for (int k = 0; k < pairs; ++k) {
      std::swap(items[i + leftStops[leftNext + k]], items[j - rightStops[rightNext + k]]);
    }
    leftCount -= pairs;
    rightCount -= pairs;
    leftNext += pairs;
    rightNext += pairs;
    if (leftCount == 0) i += size;
    if (rightCount == 0) j -= size;
  }
  if (leftCount > 0) i += leftStops[leftNext];
  if (rightCount > 0) j -= rightStops[rightNext];
}

// The rest, i to j: fewer than two of the blocks last paired (so never
// more than two of the largest), which neither scan has passed, listed at
// once. The pairs end where the k-th stop on the left lies past
// the k-th on the right; each scan then ends at that stop or where the
// other's last exchange put an item it stops at, whichever it meets first.
// Past its list a scan would meet the item beyond the other end, which the
// other scan left there.
template <typename Item, typename Pivot>
void PairRest(Item* items, int& i, int& j, const Pivot& pivot) {
  const auto leftStop = [&pivot](const Item& item) { return pivot.LeftStopsAt(item); };
  const auto rightStop = [&pivot](const Item& item) { return pivot.RightStopsAt(item); };
  std::uint8_t leftStops[2 * kBlock];
  std::uint8_t rightStops[2 * kBlock];
  const int first = i;
  const int last = j;
  const int count = last - first + 1;
  const int leftCount = ListStops(items, first, 1, count, leftStop, leftStops);
  const int rightCount = ListStops(items, last, -1, count, rightStop, rightStops);
  int leftDone = first - 1;
  int rightDone = last + 1;
  for (int k = 0;; ++k) {
    const int left = k < leftCount ? first + leftStops[k] : last + 1;
    const int right = k < rightCount ? last - rightStops[k] : first - 1;
    if (left > right) {
      i = left < rightDone ? left : rightDone;
      j = right > leftDone ? right : leftDone;
      return;
    }
    std::swap(items[left], items[right]);
    if (right - left < 2) {
      i = left + 1;
      j = right - 1;
      return;
    }
    leftDone = left;
    rightDone = right;
  }
}

// The scans themselves, for a few items.
template <typename Item, typename Pivot>
void ScanSteps(Item* items, int& i, int& j, const Pivot& pivot) {
  struct Less {
    bool operator()(const Item& item, const Pivot& p) const { return !p.LeftStopsAt(item); }
    bool operator()(const Pivot& p, const Item& item) const { return !p.RightStopsAt(item); }
  };
  PartitionSteps(
      i, j, [items](int p) -> const Item& { return items[p]; }, pivot, Less{},
      [items](int p, int q) { std::swap(items[p], items[q]); });
}

// Two items, the first of them the pivot: the steps exchange them unless
// the second's key comes after the pivot's, and leave no part to sort.
template <typename Item, typename Pivot>
void OrderTwo(Item* items, int& i, int& j, const Pivot& pivot) {
  const Item first = items[i];
  const Item second = items[j];
  const bool exchange = pivot.RightStopsAt(second);
  items[i] = exchange ? second : first;
  items[j] = exchange ? first : second;
  std::swap(i, j);
}

}  // namespace partition_items

// Sorts items[lo] to items[hi] as PartitionSort would. pivotOf(item) gives
// the pivot for the item in the middle: its LeftStopsAt(x) tells whether
// the left scan stops at x (x's key not before the pivot's), RightStopsAt(x)
// whether the right one does (not after it).
template <typename Item, typename PivotOf>
void PartitionSortItems(Item* items, int lo, int hi, const PivotOf& pivotOf) {
  PartitionSortWith(lo, hi, [&](int first, int last, int& i, int& j) {
    const auto pivot = pivotOf(items[(first + last) / 2]);
    if (last - first == 1) {
      partition_items::OrderTwo(items, i, j, pivot);
      return;
    }
    // Blocks of a few items after the large ones list each item once, where
    // the rest's lists would list it from both ends.
    partition_items::PairBlocks<partition_items::kBlock>(items, i, j, pivot);
    partition_items::PairBlocks<partition_items::kFewItems>(items, i, j, pivot);
    if (j - i + 1 >= partition_items::kFewItems) {
      partition_items::PairRest(items, i, j, pivot);
    } else {
      partition_items::ScanSteps(items, i, j, pivot);
    }
  });
}

// Items compare by their key alone: comparing the positions too would
// reorder equal keys. So the pivot is its key's lowest and highest item:
// an item is below the key when it is below the lowest, above it when
// above the highest, and each test is one comparison of whole items.
struct PackedPivot {
  std::uint64_t lowest;
  std::uint64_t highest;
  bool LeftStopsAt(std::uint64_t item) const { return item >= lowest; }
  bool RightStopsAt(std::uint64_t item) const { return item <= highest; }
};

// PartitionSort's steps on packed items[lo] to items[hi].
inline void PartitionSortPacked(std::uint64_t* items, int lo, int hi) {
  constexpr std::uint64_t kPositions = 0xFFFFFFFFu;
  PartitionSortItems(items, lo, hi, [](std::uint64_t middle) {
    return PackedPivot{middle & ~kPositions, middle | kPositions};
  });
}

// Moves entries 0 to count-1 so that entry i becomes the one that stood at
// sourceOf(i), a permutation; each of its cycles is followed once.
// markPlaced(i) makes sourceOf(i) give i from then on. entryAt(i) is a
// reference to entry i.
template <typename EntryAt, typename SourceOf, typename MarkPlaced>
void PutInPlace(std::size_t count, const EntryAt& entryAt, const SourceOf& sourceOf,
                const MarkPlaced& markPlaced) {
  for (std::size_t start = 0; start < count; ++start) {
    std::size_t from = sourceOf(start);
    if (from == start) continue;
    const auto first = entryAt(start);
    std::size_t to = start;
    while (from != start) {
      entryAt(to) = entryAt(from);
      markPlaced(to);
      to = from;
      from = sourceOf(to);
    }
    entryAt(to) = first;
    markPlaced(to);
  }
}

}  // namespace tavrin

#endif  // TAVRIN_BASE_PARTITION_SORT_H_
