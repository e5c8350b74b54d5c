#ifndef TAVRIN_TESTS_PLATFORM_FILE_IDENTITY_CASES_H_
#define TAVRIN_TESTS_PLATFORM_FILE_IDENTITY_CASES_H_

// The rule of both builds as one table, run by the POSIX layer's tests and,
// under wine, by the Windows build's own check: a number of 0 on either
// side says nothing.

#include <cstdint>

#include "platform/file_identity.h"

namespace tavrin::platform {

struct FileIdentityCase {
  FileId a;
  FileId b;
  Identity expected;
};

inline constexpr FileIdentityCase kFileIdentityCases[] = {
    {{5, 7}, {5, 7}, Identity::kSame},
    {{5, 7}, {5, 8}, Identity::kOther},
    {{5, 7}, {6, 7}, Identity::kOther},
    {{0, 7}, {0, 7}, Identity::kUnknown},
    {{5, 0}, {5, 0}, Identity::kUnknown},
    {{5, 7}, {0, 7}, Identity::kUnknown},
    {{5, 7}, {5, 0}, Identity::kUnknown},
    {{0, 0}, {5, 7}, Identity::kUnknown},
    {{std::uint64_t{1} << 40, 1}, {1, 1}, Identity::kOther},
};

}  // namespace tavrin::platform

#endif  // TAVRIN_TESTS_PLATFORM_FILE_IDENTITY_CASES_H_
