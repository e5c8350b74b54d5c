#ifndef TAVRIN_BASE_PARTITION_SORT_H_
#define TAVRIN_BASE_PARTITION_SORT_H_

namespace tavrin {

// Sorts positions lo to hi (both included) smallest first. keyAt(p) gives
// the key at position p, less(a, b) whether key a comes before key b, and
// exchange(p, q) swaps positions p and q with all that travels with them.
//
// The steps are fixed, because they decide the order of equal keys, which
// the reports show: the middle key is copied as the pivot, both ends are
// scanned with strict comparisons, entries are exchanged while the scans
// have not crossed, then lo..j and i..hi are sorted in turn.
template <typename KeyAt, typename Less, typename Exchange>
void PartitionSort(int lo, int hi, const KeyAt& keyAt, const Less& less, const Exchange& exchange) {
  if (lo > hi) return;
  const auto pivot = keyAt((lo + hi) / 2);
  int i = lo;
  int j = hi;
  do {
    while (less(keyAt(i), pivot)) ++i;
    while (less(pivot, keyAt(j))) --j;
    if (i <= j) {
      exchange(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) PartitionSort(lo, j, keyAt, less, exchange);
  if (i < hi) PartitionSort(i, hi, keyAt, less, exchange);
}

}  // namespace tavrin

#endif  // TAVRIN_BASE_PARTITION_SORT_H_
