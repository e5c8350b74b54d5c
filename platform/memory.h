#ifndef TAVRIN_PLATFORM_MEMORY_H_
#define TAVRIN_PLATFORM_MEMORY_H_

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tavrin::platform {

// A block of memory for the program's work arrays; nullptr when it cannot
// be had. ObtainMemory(0) gives a valid, empty block.
void* ObtainMemory(std::size_t bytes);
// The same, every byte zero. Memory fresh from the system is zero already
// and is not cleared again; memory the run gave back and asks for anew is.
void* ObtainZeroedMemory(std::size_t bytes);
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

  // Every entry zero: for entries trivially copyable, their empty value.
  bool Obtain(std::size_t count) {
    Release();
    return Keep(count, ObtainZeroedMemory(count * sizeof(Entry)));
  }

  // Entries left as the memory came: for an array whose every entry is
  // written before it is read, such as a file's bytes read into it, so that
  // no time goes into zeroing what is overwritten at once.
  bool ObtainUnfilled(std::size_t count) {
    Release();
    return Keep(count, ObtainMemory(count * sizeof(Entry)));
  }

  void Release() {
    if (entries_ != nullptr) ReleaseMemory(entries_);
    entries_ = nullptr;
    count_ = 0;
  }

  std::size_t count() const { return count_; }
  // position from 1 to count.
  Entry& at(std::size_t position) {
    assert(position >= 1 && position <= count_);
    return entries_[position - 1];
  }
  const Entry& at(std::size_t position) const {
    assert(position >= 1 && position <= count_);
    return entries_[position - 1];
  }

 private:
  bool Keep(std::size_t count, void* block) {
    if (block == nullptr) return false;
    entries_ = static_cast<Entry*>(block);
    count_ = count;
    return true;
  }

  Entry* entries_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_MEMORY_H_
