#include "platform/memory.h"

#include <cstdlib>

namespace tavrin::platform {

// Windows XP has no call that makes a new block's pages present up front,
// as a mapping can on Linux, so the C runtime's heap serves every size.

// At least one byte, so that an empty block is still a block of its own:
// malloc(0) may give nullptr, which would read as out of memory.
void* ObtainMemory(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void* ObtainZeroedMemory(std::size_t bytes) { return std::calloc(bytes == 0 ? 1 : bytes, 1); }

void ReleaseMemory(void* block) { std::free(block); }

}  // namespace tavrin::platform
