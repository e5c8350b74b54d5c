#ifndef TAVRIN_TESTS_E2E_PROGRAM_RUNNER_H_
#define TAVRIN_TESTS_E2E_PROGRAM_RUNNER_H_

// Starts the built program the way a user does: in a folder of its own, no
// arguments, nothing on standard input, and its two output streams captured.
//
// The program comes from the environment, so the same suite can drive the
// native build or tavrin.exe under wine:
//   TAVRIN_PROGRAM  path of the program (default: the native build's tavrin)
//   TAVRIN_RUNNER   optional command prefix, split at blanks (e.g. "wine")

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {

struct ProgramUnderTest {
  std::string program;              // absolute path
  std::vector<std::string> runner;  // words before the program; may be empty

  // True when the runner is wine and we are root: wine then opens files and
  // folders for writing whatever their permission bits say, so a read-only
  // file or folder cannot be made for the program.
  bool IgnoresReadOnly() const;

  std::string Describe() const;
};

// Reads TAVRIN_PROGRAM and TAVRIN_RUNNER once.
const ProgramUnderTest& TheProgram();

struct ProgramResult {
  bool started = false;   // false: could not be started; see failure
  bool finished = false;  // false: killed at the timeout, or died of a signal
  int exitCode = -1;      // valid when finished
  std::string standardOutput;
  std::string standardError;
  std::string failure;  // why it did not start or finish, for the test log
};

// How the program's process is set up beyond the usual, for the conditions
// that a system gives a program: closed streams, limits, terminals.
struct RunOptions {
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  // Standard descriptors (0, 1, 2) that are closed when the program starts.
  std::vector<int> closedDescriptors;
  // Standard output is a pipe whose reading end is already closed.
  bool outputToClosedPipe = false;
  // Standard output is a pseudo-terminal that passes bytes unchanged (no
  // CR added before LF); what it shows is the standard output.
  bool outputToTerminal = false;
  // RLIMIT_FSIZE in bytes.
  std::optional<std::uint64_t> fileSizeLimit;
  // RLIMIT_STACK in bytes, set before the program is started, so that its
  // main thread gets no more.
  std::optional<std::uint64_t> stackLimit;
  // Changes to the environment: "NAME=value" sets, a bare "NAME" removes.
  std::vector<std::string> environment;
  // Words in front of the runner and the program (say, a command that runs
  // it in a namespace of its own); the first is searched in PATH.
  std::vector<std::string> prefix;
  // A native program of the tests' own to run instead of the one under
  // test, without the runner; empty: the program under test.
  std::string program;
  // Words between the runner and the program under test: a program of the
  // same system (say, one that holds a file open while it runs), which gets
  // the program's path as its last argument.
  std::vector<std::string> starter;
};

// Runs the program with workingDirectory as its current directory, standard
// input from /dev/null, and standard output and error into the two named
// files, which must lie outside workingDirectory. The program is killed when
// it has not ended after the timeout.
ProgramResult RunProgram(const std::string& workingDirectory, const std::string& outputFile,
                         const std::string& errorFile, const RunOptions& options);
ProgramResult RunProgram(const std::string& workingDirectory, const std::string& outputFile,
                         const std::string& errorFile,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_E2E_PROGRAM_RUNNER_H_
