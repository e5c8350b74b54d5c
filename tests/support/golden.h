#ifndef TAVRIN_TESTS_SUPPORT_GOLDEN_H_
#define TAVRIN_TESTS_SUPPORT_GOLDEN_H_

// Expected report files, written by hand, and a byte-for-byte comparison
// that points at the first difference.

#include <gtest/gtest.h>

#include <string>

namespace tavrin::testing {

// The bytes of tests/golden/<caseName>/<fileName>. A missing file fails the
// current test and gives the empty string.
std::string ReadGoldenFile(const std::string& caseName, const std::string& fileName);

// Success when both are the same bytes; otherwise names the first differing
// offset and its line, and shows that line of both with bytes outside
// printable ASCII as \xNN.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_GOLDEN_H_
