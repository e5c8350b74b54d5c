#ifndef TAVRIN_TESTS_SUPPORT_FUZZ_INPUT_H_
#define TAVRIN_TESTS_SUPPORT_FUZZ_INPUT_H_

// One byte string describes a whole run on the in-memory platform: the three
// input files, a few facts about the machine and an optional failed
// operation. The fuzz target and the replay of kept regression inputs share
// this code, so a kept input always means the same run.
//
// Layout:
//   bytes 0..9   control block (missing bytes count as 0):
//     0          flags, see kNoSettingsFile and the others below
//     1          year - 1970 of today's date
//     2          month - 1 of today's date, modulo 12
//     3          day - 1 of today's date, modulo 31
//     4, 5       k, little-endian: operation k fails (flag kInjectFailure)
//     6          its error number; 0 makes a read or write a short transfer
//     7, 8       a second operation that fails (flag kInjectFailure), 0 for none
//     9          its error number
//   then         tavrin.ini SEP fastecho.cfg SEP fastecho.dat
// SEP is kFuzzSeparator. A file whose part is missing (too few separators)
// does not exist, nor do the files that flags leave out; bytes after a
// third separator are ignored. Separators
// rather than length fields let the fuzzer grow or shrink each file without
// touching the other two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"
#include "tests/support/memory_platform.h"

namespace tavrin::testing {

inline constexpr std::string_view kFuzzSeparator = "\n=TAVRIN=\n";
inline constexpr std::size_t kFuzzControlSize = 10;

// Flag bits of control byte 0.
inline constexpr std::uint8_t kNoSettingsFile = 0x01;  // tavrin.ini not installed
inline constexpr std::uint8_t kFreeSpaceUnknown = 0x02;
inline constexpr std::uint8_t kFreeSpaceShort = 0x04;  // 106495 bytes, one too few
inline constexpr std::uint8_t kDataFileReadOnly = 0x08;
inline constexpr std::uint8_t kWorkDirReadOnly = 0x10;  // the backup copy fails
// fastecho.cfg and fastecho.dat live in "fe/" (FastEchoDir=fe finds them),
// and a directory "rep/" exists for ReportDir=rep.
inline constexpr std::uint8_t kUseSubdirectories = 0x20;
inline constexpr std::uint8_t kNoConfigFile = 0x40;  // fastecho.cfg not installed
inline constexpr std::uint8_t kInjectFailure = 0x80;

// Runs on hostile headers can ask for billions of record reads (65535 links
// times 65535 areas for the dead areas report) from a few kilobytes of
// input. The operations from this number on fail with
// kOperationBudgetError, which ends such a run with a run-time error; no
// run of a realistic file comes near it. Low enough that a run which spends
// it all, reading tiny records one by one, takes about a second under the
// fuzzer's instrumentation, so that fuzzing stays fast.
inline constexpr std::uint64_t kOperationBudget = 100000;
inline constexpr platform::ErrorNumber kOperationBudgetError = 1816;

struct FuzzInput {
  std::uint8_t flags = kNoSettingsFile;
  platform::CalendarDate today{2000, 6, 10};
  // With kInjectFailure; an operation number of 0 fails nothing.
  std::uint16_t failingOperation = 0;
  platform::ErrorNumber failingError = 0;
  std::uint16_t secondFailingOperation = 0;
  platform::ErrorNumber secondFailingError = 0;
  std::optional<std::string> settings;
  std::optional<std::string> config;
  std::optional<std::string> stat;
};

FuzzInput SplitFuzzInput(const std::uint8_t* data, std::size_t size);
FuzzInput SplitFuzzInput(std::string_view bytes);

// The inverse of SplitFuzzInput for a date that the control block can hold
// (years 1970 to 2225); used to write seeds.
std::string JoinFuzzInput(const FuzzInput& input);

// MemoryPlatform::Reset(), then the files, directories, date, free space,
// the injected failure and the operation budget of input.
void InstallFuzzInput(const FuzzInput& input);

// What must hold after any run, whatever the input: an orderly end leaves
// nothing open and nothing on standard error; any other end writes exactly
// the run-time error line of its exit code; fastecho.cfg is never changed;
// fastecho.dat keeps its size; a backup is a copy of the original data file.
// Returns a description of the first broken rule, or an empty text.
std::string CheckRunInvariants(const FuzzInput& input, const RunResult& result);

// InstallFuzzInput, RunToEnd and CheckRunInvariants; then MemoryPlatform::Reset().
std::string RunFuzzInput(std::string_view bytes);

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_FUZZ_INPUT_H_
