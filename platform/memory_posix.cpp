#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tavrin::platform {
namespace {

// Before every block: how many bytes were mapped for it, 0 when it came from
// malloc. 16 bytes, so that the block keeps malloc's alignment.
constexpr std::size_t kHeader = 16;
static_assert(sizeof(std::size_t) <= kHeader);

void* AfterHeader(void* base, std::size_t mapped) {
  std::memcpy(base, &mapped, sizeof mapped);
  return static_cast<char*>(base) + kHeader;
}

// At least one byte after the header, so that the block's pointer points
// into it even for an empty block: a leak checker takes a pointer past the
// end of a block for none at all.
std::size_t TotalFor(std::size_t bytes) { return kHeader + (bytes == 0 ? 1 : bytes); }

}  // namespace

void* ObtainMemory(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  const std::size_t total = TotalFor(bytes);
  // The large blocks are file images, filled right away by one read: mapped
  // with every page present, where the read would fault each in on its own.
  // MAP_POPULATE is Linux's, the one POSIX system this file is built for.
  constexpr std::size_t kMappedFrom = 64 * 1024;
  if (bytes >= kMappedFrom) {
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return base == MAP_FAILED ? nullptr : AfterHeader(base, total);
  }
  void* base = std::malloc(total);
  return base == nullptr ? nullptr : AfterHeader(base, 0);
}

void* ObtainZeroedMemory(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  void* base = std::calloc(TotalFor(bytes), 1);
  return base == nullptr ? nullptr : AfterHeader(base, 0);
}

void ReleaseMemory(void* block) {
  void* base = static_cast<char*>(block) - kHeader;
  std::size_t mapped;
  std::memcpy(&mapped, base, sizeof mapped);
  if (mapped != 0) {
    munmap(base, mapped);
    return;
  }
  std::free(base);
}

}  // namespace tavrin::platform
