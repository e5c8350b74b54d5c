#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tavrin::platform {
namespace {

// The C library's heap serves every size and keeps what is freed for the
// next request. A run asks for a few blocks of tens to hundreds of KiB in
// turn; left to its defaults, glibc maps each such block on its own and
// unmaps it when freed, and every mapping's pages then fault in and every
// unmapping flushes the TLB, which costs more than the run's reads into
// them. Blocks up to 32 MiB, the most glibc takes (far above the compact
// copy of the largest configuration), come from the heap, and up to 64 MiB
// freed at its top stays there.
bool KeepBlocksOnTheHeap() {
  constexpr int kHeapBlockLimit = 32 << 20;
  constexpr int kKeptFreeBytes = 64 << 20;
  return mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit) == 1 &&
         mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) == 1;
}

// Once, before the first block: a refusal only leaves glibc's defaults.
void KeepBlocksOnTheHeapOnce() {
  static const bool kept = KeepBlocksOnTheHeap();
  (void)kept;
}

}  // namespace

// At least one byte, so that an empty block is still a block of its own:
// malloc(0) may give nullptr, which would read as out of memory.
void* ObtainMemory(std::size_t bytes) {
  KeepBlocksOnTheHeapOnce();
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* ObtainZeroedMemory(std::size_t bytes) {
  KeepBlocksOnTheHeapOnce();
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void ReleaseMemory(void* block) { std::free(block); }

}  // namespace tavrin::platform
