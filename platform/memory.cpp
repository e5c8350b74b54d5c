#include "platform/memory.h"

#include <cstdlib>

namespace tavrin::platform {

void* ObtainMemory(std::size_t bytes) {
  // malloc(0) may give nullptr, which would read as out of memory.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* ObtainZeroedMemory(std::size_t bytes) { return std::calloc(bytes == 0 ? 1 : bytes, 1); }

void ReleaseMemory(void* block) { std::free(block); }

}  // namespace tavrin::platform
