// The identity rule on the Windows build, run under wine by the wine leg: the
// table the POSIX layer's tests run, and the file numbers the Win32 layer
// takes from BY_HANDLE_FILE_INFORMATION. Prints each case that fails; exit
// code 1 if any does.

#include <cstdint>
#include <cstdio>

#include "platform/file_identity.h"
#include "platform/support_win32.h"
#include "tests/platform/file_identity_cases.h"

namespace {

using tavrin::platform::CompareFileIds;
using tavrin::platform::FileId;
using tavrin::platform::FileIdentityCase;
using tavrin::platform::Identity;
using tavrin::platform::kFileIdentityCases;
using tavrin::platform::win32::FileIdFromInformation;

struct InformationCase {
  std::uint32_t volumeSerialNumber;
  std::uint32_t fileIndexHigh;
  std::uint32_t fileIndexLow;
  FileId expected;
};

// A drive without file IDs gives 0 for the serial number or the whole
// index; a file whose index has a low half of 0 is an ordinary file.
constexpr InformationCase kInformationCases[] = {
    {0x1234ABCD, 0, 7, {0x1234ABCD, 7}},
    {0x1234ABCD, 1, 0, {0x1234ABCD, std::uint64_t{1} << 32}},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {0xFFFFFFFF, ~std::uint64_t{0}}},
    {0, 3, 7, {0, (std::uint64_t{3} << 32) | 7}},
    {0x1234ABCD, 0, 0, {0x1234ABCD, 0}},
};

unsigned long long Wide(std::uint64_t value) { return value; }

}  // namespace

int main() {
  int failures = 0;
  for (const FileIdentityCase& c : kFileIdentityCases) {
    if (CompareFileIds(c.a, c.b) == c.expected) continue;
    ++failures;
    std::printf("CompareFileIds(%llx:%llx, %llx:%llx) gives the wrong answer\n", Wide(c.a.volume),
                Wide(c.a.index), Wide(c.b.volume), Wide(c.b.index));
  }
  for (const InformationCase& c : kInformationCases) {
    const FileId id = FileIdFromInformation(c.volumeSerialNumber, c.fileIndexHigh, c.fileIndexLow);
    if (id.volume == c.expected.volume && id.index == c.expected.index) continue;
    ++failures;
    std::printf("FileIdFromInformation(%lx, %lx, %lx) gives %llx:%llx\n",
                static_cast<unsigned long>(c.volumeSerialNumber),
                static_cast<unsigned long>(c.fileIndexHigh),
                static_cast<unsigned long>(c.fileIndexLow), Wide(id.volume), Wide(id.index));
  }
  // Two files told apart by the high half of their index alone.
  if (CompareFileIds(FileIdFromInformation(9, 1, 7), FileIdFromInformation(9, 2, 7)) !=
      Identity::kOther) {
    ++failures;
    std::printf("files that differ in the high half of their index are taken for one\n");
  }
  std::printf("%d of the identity cases failed\n", failures);
  return failures == 0 ? 0 : 1;
}
