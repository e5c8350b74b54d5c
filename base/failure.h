#ifndef TAVRIN_BASE_FAILURE_H_
#define TAVRIN_BASE_FAILURE_H_

#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "platform/memory.h"

namespace tavrin {

// Run-time error numbers of our own, beside the operating system's.
inline constexpr platform::ErrorNumber kShortRead = 100;
inline constexpr platform::ErrorNumber kShortWrite = 101;
inline constexpr platform::ErrorNumber kOutOfMemory = 203;

// Ends the run at once: flushes nothing further to the console, writes
// "Runtime error N at SSSSSSSS TID=1." to standard error and exits with N.
// site names the failing call in the program; see failure_sites.h.
[[noreturn]] void FailWithRunTimeError(platform::ErrorNumber number, std::uint32_t site);

inline void FailOnError(platform::ErrorNumber number, std::uint32_t site) {
  if (number != platform::kSuccess) FailWithRunTimeError(number, site);
}

// A work array of count entries, every one zero, or left as the memory came
// for an array whose every entry is written before it is read. Memory that
// cannot be had ends the run with error 203 at site.
template <typename Entry>
void ObtainOrFail(platform::WorkArray<Entry>& array, std::size_t count, std::uint32_t site) {
  if (!array.Obtain(count)) FailWithRunTimeError(kOutOfMemory, site);
}
template <typename Entry>
void ObtainUnfilledOrFail(platform::WorkArray<Entry>& array, std::size_t count,
                          std::uint32_t site) {
  if (!array.ObtainUnfilled(count)) FailWithRunTimeError(kOutOfMemory, site);
}

}  // namespace tavrin

#endif  // TAVRIN_BASE_FAILURE_H_
