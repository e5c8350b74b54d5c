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
  std::string failure;    // why it did not start or finish, for the test log
};

// Runs the program with workingDirectory as its current directory, standard
// input from /dev/null, and standard output and error into the two named
// files, which must lie outside workingDirectory. The program is killed when
// it has not ended after timeout.
ProgramResult RunProgram(const std::string& workingDirectory, const std::string& outputFile,
                         const std::string& errorFile,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_E2E_PROGRAM_RUNNER_H_
