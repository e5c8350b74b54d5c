// The contract's fixture on the in-memory platform: a fresh world for each
// case.

#include "tests/platform/platform_contract.h"
#include "tests/support/memory_platform.h"

namespace tavrin::platform {

using tavrin::testing::MemoryPlatform;

// The world is reached through static calls, not through the fixture object, so without this reset
// one case's files could reach the next.
void PlatformContract::SetUp() { MemoryPlatform::Reset(); }

void PlatformContract::TearDown() {}

void PlatformContract::MakeFile(const std::string& name, const std::string& bytes) {
  MemoryPlatform::SetFile(name, bytes);
}

void PlatformContract::MakeReadOnlyFile(const std::string& name, const std::string& bytes) {
  MemoryPlatform::SetFile(name, bytes, true);
}

void PlatformContract::MakeDirectory(const std::string& name) {
  MemoryPlatform::AddDirectory(name);
}

void PlatformContract::MakeReadOnlyDirectory(const std::string& name) {
  MemoryPlatform::SetReadOnlyDirectory(name);
}

// Both kinds of link make the same call, so cases cannot tell them apart on this platform.
void PlatformContract::MakeSymbolicLink(const std::string& target, const std::string& link) {
  MemoryPlatform::LinkFile(target, link);
}

void PlatformContract::MakeHardLink(const std::string& target, const std::string& link) {
  MemoryPlatform::LinkFile(target, link);
}

// A new file takes the name, where SetFile would not show the replacement: the contract expects a
// handle opened earlier to keep the old bytes and compare as kOther.
void PlatformContract::ReplaceByRename(const std::string& name, const std::string& bytes) {
  MemoryPlatform::ReplaceWithNewFile(name, bytes);
}

bool PlatformContract::Exists(const std::string& name) { return MemoryPlatform::HasFile(name); }

std::string PlatformContract::BytesOf(const std::string& name) {
  return MemoryPlatform::FileBytes(name);
}

// The POSIX layer's names; the deletions of Windows.
SystemRules PlatformContract::Rules() { return {true, true, false, true}; }

// Goes with the last true in Rules(): cases then expect kAccessDenied for the name until the last
// handle is closed.
void PlatformContract::DeleteWhileOpen(const std::string& name) {
  MemoryPlatform::DeleteWhileOpen(name);
}

// Empty for each departure, so no case is skipped on this account.
std::string PlatformContract::KnownDeparture(Departure) { return std::string(); }

}  // namespace tavrin::platform
