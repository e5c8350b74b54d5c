/*
 * Runs the program on arbitrary bytes and reports the first broken rule as text, or an empty
 * string. RunFuzzInput is the whole path: SplitFuzzInput reads control bytes and up to three file
 * contents, InstallFuzzInput puts them into the MemoryPlatform, RunToEnd runs, and
 * CheckRunInvariants compares the result and the files left behind with the input. JoinFuzzInput
 * goes the other way and builds bytes from a described case. Install and check share the
 * platform's static state, so nothing may reset it between them.
 */
#include "tests/support/fuzz_input.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "run/messages.h"

namespace tavrin::testing {
namespace {

// One control byte is added to this, so years run from 1970 to 2225.
constexpr std::uint16_t kFirstYear = 1970;
constexpr std::int64_t kPlentyOfSpace = std::int64_t{1} << 30;
constexpr std::int64_t kOneByteTooFew = 106495;
// A few in a row, so that an operation whose failure is ignored (a colour,
// the backup copy) cannot let the run slip past the budget.
constexpr std::uint64_t kBudgetFailures = 32;

// The slash is part of the result, so callers can put it straight before a file name. Install and
// check both take the path from here and so look at the same files.
std::string Directory(const FuzzInput& input) {
  return (input.flags & kUseSubdirectories) != 0 ? "fe/" : "";
}

bool EndsWith(const std::string& text, std::string_view tail) {
  // The length test must come first: for a text shorter than the tail the subtraction would wrap
  // around.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "Runtime error N at XXXXXXXX TID=1.\r\n" with N the exit code.
bool IsRunTimeErrorLine(const std::string& line, int exitCode) {
  const std::string head = "Runtime error " + std::to_string(exitCode) + " at ";
  const std::string_view tail = " TID=1.\r\n";
  // Once the total length matches, the eight positions after the head are known to exist and the
  // loop below needs no bounds check of its own.
  if (line.size() != head.size() + 8 + tail.size()) return false;
  if (line.compare(0, head.size(), head) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
    const char c = line[i];
    // Lower-case hex digits are refused.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return EndsWith(line, tail);
}

// An exit code of 0 is accepted with the finishing line or with one of these messages. A new
// message that ends a run in an orderly way has to be added to the list, or the fuzz run reports
// it as a problem.
bool EndsWithOrderlyLine(const std::string& console) {
  if (EndsWith(console, " \xFE Finished.\r\n")) return true;
  for (Message message :
       {Message::kNotEnoughDriveSpace, Message::kConfigFileNotFound, Message::kDataFileNotFound,
        Message::kCorruptedConfigFile, Message::kWrongConfigContents, Message::kRevisionMismatch,
        Message::kCorruptedDataFile, Message::kCountsMismatch, Message::kOutOfRange}) {
    if (EndsWith(console, std::string(MessageText(message)) + "\r\n")) return true;
  }
  return false;
}

}  // namespace

FuzzInput SplitFuzzInput(std::string_view bytes) {
  FuzzInput input;
  // Zeros stand in for control bytes that a short input lacks: no flags, 1 January 1970 and no
  // planned failure.
  std::uint8_t control[kFuzzControlSize] = {};
  for (std::size_t i = 0; i < kFuzzControlSize && i < bytes.size(); ++i) {
    control[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  input.flags = control[0];
  input.today.year = static_cast<std::uint16_t>(kFirstYear + control[1]);
  // The remainder maps any byte into range: 11 gives December and 12 January again. The day is
  // limited to 1..31 without regard to the month, so 31 February can occur.
  input.today.month = static_cast<std::uint8_t>(control[2] % 12 + 1);
  input.today.day = static_cast<std::uint8_t>(control[3] % 31 + 1);
  // Low byte first: 0x34 and 0x12 give operation 0x1234.
  input.failingOperation = static_cast<std::uint16_t>(control[4] | control[5] << 8);
  input.failingError = control[6];
  input.secondFailingOperation = static_cast<std::uint16_t>(control[7] | control[8] << 8);
  input.secondFailingError = control[9];

  std::string_view rest =
      bytes.size() > kFuzzControlSize ? bytes.substr(kFuzzControlSize) : std::string_view();
  std::optional<std::string>* parts[] = {&input.settings, &input.config, &input.stat};
  // The settings part is set even for empty input, while config and stat need a separator before
  // them. Whatever follows a third separator is dropped.
  for (std::size_t part = 0; part < 3; ++part) {
    const std::size_t end = rest.find(kFuzzSeparator);
    *parts[part] = std::string(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + kFuzzSeparator.size());
  }
  // For the settings this flag is the one way to be missing. There is no such flag for the stat
  // part: it is missing when fewer than two separators are found.
  if ((input.flags & kNoSettingsFile) != 0) input.settings.reset();
  if ((input.flags & kNoConfigFile) != 0) input.config.reset();
  return input;
}

FuzzInput SplitFuzzInput(const std::uint8_t* data, std::size_t size) {
  return SplitFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Splitting the result gives the input back if the year is 1970..2225, the month and day are in
// their normal ranges and no file content contains the separator.
std::string JoinFuzzInput(const FuzzInput& input) {
  std::string bytes(kFuzzControlSize, '\0');
  bytes[0] = static_cast<char>(input.flags | (input.settings ? 0 : kNoSettingsFile) |
                               (input.config ? 0 : kNoConfigFile));
  bytes[1] = static_cast<char>(input.today.year - kFirstYear);
  bytes[2] = static_cast<char>(input.today.month - 1);
  bytes[3] = static_cast<char>(input.today.day - 1);
  bytes[4] = static_cast<char>(input.failingOperation & 0xFF);
  bytes[5] = static_cast<char>(input.failingOperation >> 8);
  bytes[6] = static_cast<char>(input.failingError);
  bytes[7] = static_cast<char>(input.secondFailingOperation & 0xFF);
  bytes[8] = static_cast<char>(input.secondFailingOperation >> 8);
  bytes[9] = static_cast<char>(input.secondFailingError);
  // A missing file still gets its (empty) part, so that the parts after it
  // keep their places; the flags say that it is missing.
  bytes += input.settings.value_or("");
  // Trailing missing parts get no separator, since a separator would make SplitFuzzInput produce
  // an empty file instead of none.
  if (!input.config && !input.stat) return bytes;
  bytes += kFuzzSeparator;
  bytes += input.config.value_or("");
  if (!input.stat) return bytes;
  bytes += kFuzzSeparator;
  bytes += *input.stat;
  return bytes;
}

void InstallFuzzInput(const FuzzInput& input) {
  MemoryPlatform::Reset();
  const std::string directory = Directory(input);
  if (!directory.empty()) {
    MemoryPlatform::AddDirectory("fe");
    MemoryPlatform::AddDirectory("rep");
  }
  if (input.settings) MemoryPlatform::SetFile("tavrin.ini", *input.settings);
  if (input.config) MemoryPlatform::SetFile(directory + "fastecho.cfg", *input.config);
  if (input.stat) {
    MemoryPlatform::SetFile(directory + "fastecho.dat", *input.stat,
                            (input.flags & kDataFileReadOnly) != 0);
  }
  if ((input.flags & kWorkDirReadOnly) != 0) MemoryPlatform::SetReadOnlyDirectory("");
  MemoryPlatform::SetDate(input.today);
  if ((input.flags & kFreeSpaceUnknown) != 0) {
    MemoryPlatform::SetFreeSpace(std::nullopt);
  } else {
    MemoryPlatform::SetFreeSpace((input.flags & kFreeSpaceShort) != 0 ? kOneByteTooFew
                                                                      : kPlentyOfSpace);
  }
  for (std::uint64_t i = 0; i < kBudgetFailures; ++i) {
    MemoryPlatform::FailOperation(kOperationBudget + i, kOperationBudgetError);
  }
  if ((input.flags & kInjectFailure) != 0) {
    // On the same operation the first one wins.
    if (input.secondFailingOperation != 0) {
      MemoryPlatform::FailOperation(input.secondFailingOperation, input.secondFailingError);
    }
    if (input.failingOperation != 0) {
      MemoryPlatform::FailOperation(input.failingOperation, input.failingError);
    }
  }
}

// Returns at the first rule that fails, so the order decides which problem is named: the files
// first, then the way the run ended.
std::string CheckRunInvariants(const FuzzInput& input, const RunResult& result) {
  const std::string directory = Directory(input);
  if (input.settings && MemoryPlatform::FileBytes("tavrin.ini") != *input.settings) {
    return "tavrin.ini was changed";
  }
  if (input.config && MemoryPlatform::FileBytes(directory + "fastecho.cfg") != *input.config) {
    return "fastecho.cfg was changed";
  }
  // Just the size is compared, so a run may change the contents of the data file but not its
  // length.
  if (input.stat &&
      MemoryPlatform::FileBytes(directory + "fastecho.dat").size() != input.stat->size()) {
    return "fastecho.dat changed its size";
  }
  // The copy is looked for in the working directory, even when the data file lies in fe/. It must
  // match the data as installed, not as the run left it.
  if (MemoryPlatform::HasFile("fastecho.$$$") &&
      MemoryPlatform::FileBytes("fastecho.$$$") != input.stat.value_or("")) {
    return "fastecho.$$$ is not a copy of fastecho.dat";
  }
  if (result.exitCode < 0) return "the run returned without ending the process";
  if (result.exitCode == 0) {
    if (!result.standardError.empty()) {
      return "orderly end with standard error output: " + result.standardError;
    }
    if (MemoryPlatform::OpenHandleCount() != 0) {
      return "orderly end with " + std::to_string(MemoryPlatform::OpenHandleCount()) +
             " files left open";
    }
    if (!EndsWithOrderlyLine(result.console)) {
      return "orderly end without the closing line or a message";
    }
    return "";
  }
  // The error line goes out through the platform like everything else; when
  // that very write is one of the failures planned here, only the exit code
  // tells.
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  // The count is also the number of the last operation, which is why it can be compared with the
  // planned failures.
  const std::uint64_t last = MemoryPlatform::OperationCount();
  const bool lineRefused =
      !log.empty() && log.back() == Operation::kWriteStandardError &&
      (last >= kOperationBudget ||
       ((input.flags & kInjectFailure) != 0 &&
        (last == input.failingOperation || last == input.secondFailingOperation)));
  // Example: operation 40 fails and ends the run, the error line goes out as operation 41, and 41
  // is the second planned failure. The line is then missing for a known reason.
  if (lineRefused && result.standardError.empty()) return "";
  if (!IsRunTimeErrorLine(result.standardError, result.exitCode)) {
    return "exit code " + std::to_string(result.exitCode) +
           " without its run-time error line: " + result.standardError;
  }
  return "";
}

std::string RunFuzzInput(std::string_view bytes) {
  const FuzzInput input = SplitFuzzInput(bytes);
  InstallFuzzInput(input);
  const RunResult result = RunToEnd();
  // The check reads files, handles and the log from the platform, so it has to finish before the
  // Reset.
  std::string problem = CheckRunInvariants(input, result);
  // Leaves no files behind, so that a run frees what it allocated and
  // libFuzzer has no reason to look for leaks after it.
  MemoryPlatform::Reset();
  return problem;
}

}  // namespace tavrin::testing
