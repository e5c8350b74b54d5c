/*
 * Loads expected bytes from disk and explains how actual bytes differ from them. SameBytes finds
 * the first differing offset, LineAround cuts the line holding it out of each string, and Escaped
 * makes both lines printable. No state is kept between calls.
 */
#include "tests/support/golden.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tavrin::testing {

namespace {

// Line of offset: from after the LF before it up to and including its own
// LF, so the CR of a CR LF shows in the output.
std::string LineAround(const std::string& bytes, std::size_t offset) {
  // Searching back from offset - 1 keeps an LF at offset in the line it ends. With no LF before
  // it, npos + 1 wraps to 0.
  const std::size_t from =
      offset == 0 ? 0 : (bytes.rfind('\n', std::min(offset, bytes.size()) - 1) + 1);
  std::size_t to = bytes.find('\n', offset);
  to = to == std::string::npos ? bytes.size() : to + 1;
  return from >= bytes.size() ? std::string() : bytes.substr(from, to - from);
}

std::string Escaped(const std::string& bytes) {
  if (bytes.empty()) return "(end of the bytes)";
  std::string text;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would otherwise turn negative and print more than
    // two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

}  // namespace

std::string ReadGoldenFile(const std::string& caseName, const std::string& fileName) {
  const std::string path = std::string(TAVRIN_GOLDEN_DIR) + "/" + caseName + "/" + fileName;
  // Binary mode keeps CR LF pairs from being translated on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "golden file missing: " << path;
    return std::string();
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the shorter end, so "ab" against "abc" gives offset 2.
  const auto mismatch =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
  const auto line = 1 + std::count(expected.begin(), mismatch.first, '\n');
  const std::size_t lineStart = offset == 0 ? 0 : expected.rfind('\n', offset - 1) + 1;
  return ::testing::AssertionFailure()
         << "first difference at offset " << offset << " (line " << line << ", column "
         << offset - lineStart + 1 << "); expected " << expected.size() << " bytes, got "
         << actual.size() << "\n"
         << "  expected: " << Escaped(LineAround(expected, offset)) << "\n"
         << "  actual:   " << Escaped(LineAround(actual, offset));
}

}  // namespace tavrin::testing
