// The identity rule on the Windows build, run under wine by the wine leg: the
// table the POSIX layer's tests run, and the file numbers the Win32 layer
// takes from BY_HANDLE_FILE_INFORMATION. Prints each case that fails; exit
// code 1 if any does.
//
//   file_identity_check           the rule and the numbers
//   file_identity_check FOLDER    the identity helpers on FOLDER (ending in
//                                 a backslash), on a drive that numbers no
//                                 file: fastecho.dat, other.fst, and
//                                 nodes.fst and hard.fst, a symbolic and a
//                                 hard link to fastecho.dat

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_identity.h"
#include "platform/files.h"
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

using tavrin::platform::FileHandle;
using tavrin::platform::kSuccess;

const char* NameOf(Identity identity) {
  switch (identity) {
    case Identity::kSame:
      return "the same file";
    case Identity::kOther:
      return "another file";
    case Identity::kUnknown:
      break;
  }
  return "unknown";
}

// Where the numbers cannot tell, the probe must: through both kinds of link
// it finds fastecho.dat, elsewhere another file, for two handles and for a
// handle and a name alike.
int CheckTheProbeIn(const std::string& folder) {
  namespace platform = tavrin::platform;
  int failures = 0;
  const auto check = [&](bool good, const std::string& what) {
    if (good) return;
    ++failures;
    std::printf("%s\n", what.c_str());
  };
  const std::string statName = folder + "fastecho.dat";
  FileHandle statistics;
  FileHandle linked;
  FileHandle hard;
  FileHandle other;
  bool regular = false;
  if (platform::OpenSharedFile(statName, statistics) != kSuccess ||
      platform::OpenOutputFile(folder + "nodes.fst", linked, regular) != kSuccess ||
      platform::OpenSharedFile(folder + "hard.fst", hard) != kSuccess ||
      platform::OpenOutputFile(folder + "other.fst", other, regular) != kSuccess) {
    std::printf("the files in %s cannot be opened\n", folder.c_str());
    return 1;
  }
  Identity identity = Identity::kSame;
  check(platform::CompareFiles(linked, statistics, identity) == kSuccess &&
            identity == Identity::kUnknown,
        std::string("the drive numbers its files (") + NameOf(identity) +
            "): the probe is not needed there");
  const struct {
    const char* name;
    FileHandle file;
    Identity expected;
  } pairs[] = {{"nodes.fst", linked, Identity::kSame},
               {"hard.fst", hard, Identity::kSame},
               {"other.fst", other, Identity::kOther}};
  for (const auto& pair : pairs) {
    check(platform::IdentifyFiles(pair.file, statistics, identity) == kSuccess &&
              identity == pair.expected,
          std::string(pair.name) + " and fastecho.dat: " + NameOf(identity));
    bool one = false;
    check(platform::AreSurelyOneFile(pair.file, statistics, one) == kSuccess &&
              one == (pair.expected == Identity::kSame),
          std::string(pair.name) + " and fastecho.dat: surely one file is wrong");
  }
  bool leads = false;
  check(platform::NameSurelyLeadsTo(linked, statName, statistics, leads) == kSuccess && leads,
        "the name fastecho.dat does not surely lead to nodes.fst");
  check(platform::NameSurelyLeadsTo(other, statName, statistics, leads) == kSuccess && !leads,
        "the name fastecho.dat surely leads to other.fst");
  bool elsewhere = true;
  check(
      platform::NameSurelyLeadsElsewhere(statistics, statName, elsewhere) == kSuccess && !elsewhere,
      "the name fastecho.dat surely leads away from the open file");
  check(
      platform::NameSurelyLeadsElsewhere(statistics, folder + "other.fst", elsewhere) == kSuccess &&
          elsewhere,
      "the name other.fst does not surely lead away from fastecho.dat");
  check(platform::NameSurelyLeadsElsewhere(statistics, folder + "missing.dat", elsewhere) ==
                kSuccess &&
            elsewhere,
        "a missing name does not lead away from fastecho.dat");
  bool pending = true;
  check(platform::QueryDeletionPending(statistics, pending) == kSuccess && !pending,
        "fastecho.dat is taken for deleted");
  for (FileHandle file : {statistics, linked, hard, other}) {
    check(platform::CloseFileHandle(file) == kSuccess, "a close failed");
  }
  std::printf("%d of the probe's cases in %s failed\n", failures, folder.c_str());
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return CheckTheProbeIn(argv[1]);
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
