#ifndef TAVRIN_PLATFORM_MEMORY_H_
#define TAVRIN_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace tavrin::platform {

// A block of memory for the program's work arrays; nullptr when it cannot
// be had. ObtainMemory(0) gives a valid, empty block.
void* ObtainMemory(std::size_t bytes);
void ReleaseMemory(void* block);

// An array of count plain entries, indexed from 1 as record numbers are.
// Obtain returns false when the memory cannot be had; the caller decides
// how the run ends.
template <typename Entry>
class WorkArray {
  static_assert(std::is_trivially_copyable_v<Entry>);

 public:
  WorkArray() = default;
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  ~WorkArray() { Release(); }

  bool Obtain(std::size_t count) {
    Release();
    void* block = ObtainMemory(count * sizeof(Entry));
    if (block == nullptr) return false;
    // Entries are trivially copyable; all bytes zero is their empty value.
    std::memset(block, 0, count * sizeof(Entry));
    entries_ = static_cast<Entry*>(block);
    count_ = count;
    return true;
  }

  void Release() {
    if (entries_ != nullptr) ReleaseMemory(entries_);
    entries_ = nullptr;
    count_ = 0;
  }

  std::size_t count() const { return count_; }
  Entry& at(std::size_t position) { return entries_[position - 1]; }
  const Entry& at(std::size_t position) const { return entries_[position - 1]; }

 private:
  Entry* entries_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_MEMORY_H_
