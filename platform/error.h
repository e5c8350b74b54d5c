#ifndef TAVRIN_PLATFORM_ERROR_H_
#define TAVRIN_PLATFORM_ERROR_H_

#include <cstdint>

namespace tavrin::platform {

// An operating system error in the numbering of Windows (2 file not found,
// 5 access denied, ...), so that both builds report the same numbers.
// kSuccess means the call did what was asked.
using ErrorNumber = std::uint32_t;

inline constexpr ErrorNumber kSuccess = 0;
inline constexpr ErrorNumber kFileNotFound = 2;
inline constexpr ErrorNumber kPathNotFound = 3;
inline constexpr ErrorNumber kTooManyOpenFiles = 4;
inline constexpr ErrorNumber kAccessDenied = 5;
inline constexpr ErrorNumber kInvalidHandle = 6;
inline constexpr ErrorNumber kFileExists = 80;
inline constexpr ErrorNumber kDiskFull = 112;

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_ERROR_H_
