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

// PartitionSort's steps on items[lo] to items[hi]. Items compare by their
// key alone: comparing the positions too would reorder equal keys. So the
// pivot is its key's lowest and highest item: an item is below the key
// when it is below the lowest, above it when above the highest, and each
// scan makes one comparison of whole items.
inline void PartitionSortPacked(std::uint64_t* items, int lo, int hi) {
  struct Pivot {
    std::uint64_t lowest;
    std::uint64_t highest;
  };
  struct Less {
    bool operator()(std::uint64_t item, const Pivot& pivot) const { return item < pivot.lowest; }
    bool operator()(const Pivot& pivot, std::uint64_t item) const { return item > pivot.highest; }
  };
  constexpr std::uint64_t kPositions = 0xFFFFFFFFu;
  const auto keyAt = [items](int p) { return items[p]; };
  const auto exchange = [items](int p, int q) { std::swap(items[p], items[q]); };
  PartitionSortWith(lo, hi, [&](int first, int last, int& i, int& j) {
    const std::uint64_t middle = items[(first + last) / 2];
    const Pivot pivot{middle & ~kPositions, middle | kPositions};
    // The same exchanges, found a block at a time without a branch per item:
    // while a block from each end fits between i and j, the items each scan
    // would stop at are listed, and the k-th of the left list is exchanged
    // with the k-th of the right, as the scans would pair them. The steps
    // then go on from the first item not yet paired.
    constexpr int kBlock = 64;
    std::uint8_t leftStops[kBlock];
    std::uint8_t rightStops[kBlock];
    int leftCount = 0;
    int rightCount = 0;
    int leftNext = 0;
    int rightNext = 0;
    while (j - i + 1 >= 2 * kBlock) {
      if (leftCount == 0) {
        leftNext = 0;
        for (int k = 0; k < kBlock; ++k) {
          leftStops[leftCount] = static_cast<std::uint8_t>(k);
          leftCount += items[i + k] >= pivot.lowest;
        }
      }
      if (rightCount == 0) {
        rightNext = 0;
        for (int k = 0; k < kBlock; ++k) {
          rightStops[rightCount] = static_cast<std::uint8_t>(k);
          rightCount += items[j - k] <= pivot.highest;
        }
      }
      const int pairs = leftCount < rightCount ? leftCount : rightCount;
      for (int k = 0; k < pairs; ++k) {
        exchange(i + leftStops[leftNext + k], j - rightStops[rightNext + k]);
      }
      leftCount -= pairs;
      rightCount -= pairs;
      leftNext += pairs;
      rightNext += pairs;
      if (leftCount == 0) i += kBlock;
      if (rightCount == 0) j -= kBlock;
    }
    if (leftCount > 0) i += leftStops[leftNext];
    if (rightCount > 0) j -= rightStops[rightNext];
    PartitionSteps(i, j, keyAt, pivot, Less{}, exchange);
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
