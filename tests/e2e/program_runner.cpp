#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef TAVRIN_DEFAULT_PROGRAM
#error "TAVRIN_DEFAULT_PROGRAM must name the native build's tavrin"
#endif

namespace tavrin::testing {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The child may only make async-signal-safe calls, so PATH is searched here,
// before the fork, and the child uses execv.
std::string FindExecutable(const std::string& name) {
  if (name.find('/') != std::string::npos) return fs::absolute(name).string();
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return name;  // execv fails and says so
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the child reports through the pipe when it cannot become the program.
struct ChildFailure {
  int stage;
  int error;
};

const char* const kStageNames[] = {"chdir to the scratch folder", "open /dev/null",
                                   "create the output file", "create the error file",
                                   "redirect a stream", "exec"};

[[noreturn]] void FailInChild(int pipeEnd, int stage) {
  const ChildFailure failure{stage, errno};
  // Nothing to do if this write fails: the parent then sees a plain exit 127.
  [[maybe_unused]] const ssize_t written = write(pipeEnd, &failure, sizeof failure);
  _exit(127);
}

}  // namespace

bool ProgramUnderTest::IgnoresReadOnly() const {
  if (geteuid() != 0) return false;
  for (const std::string& word : runner) {
    if (fs::path(word).filename().string().rfind("wine", 0) == 0) return true;
  }
  return false;
}

std::string ProgramUnderTest::Describe() const {
  std::string text;
  for (const std::string& word : runner) text += word + " ";
  return text + program;
}

const ProgramUnderTest& TheProgram() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    const char* path = std::getenv("TAVRIN_PROGRAM");
    p.program = fs::absolute(path != nullptr && *path != '\0' ? path : TAVRIN_DEFAULT_PROGRAM)
                    .lexically_normal()
                    .string();
    const char* runner = std::getenv("TAVRIN_RUNNER");
    if (runner != nullptr) p.runner = SplitAtBlanks(runner);
    return p;
  }();
  return program;
}

ProgramResult RunProgram(const std::string& workingDirectory, const std::string& outputFile,
                         const std::string& errorFile, std::chrono::milliseconds timeout) {
  ProgramResult result;
  const ProgramUnderTest& under = TheProgram();

  // Everything the child needs is prepared before the fork.
  std::vector<std::string> words = under.runner;
  words.push_back(under.program);
  const std::string executable = FindExecutable(words.front());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int failurePipe[2];
  if (pipe2(failurePipe, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe2: ") + std::strerror(errno);
    return result;
  }

  const pid_t child = fork();
  if (child < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    close(failurePipe[0]);
    close(failurePipe[1]);
    return result;
  }
  if (child == 0) {
    close(failurePipe[0]);
    if (chdir(workingDirectory.c_str()) != 0) FailInChild(failurePipe[1], 0);
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0) FailInChild(failurePipe[1], 1);
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) FailInChild(failurePipe[1], 2);
    const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (error < 0) FailInChild(failurePipe[1], 3);
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0) {
      FailInChild(failurePipe[1], 4);
    }
    close(input);
    close(output);
    close(error);
    execv(executable.c_str(), argv.data());
    FailInChild(failurePipe[1], 5);
  }

  close(failurePipe[1]);
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(failurePipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(failurePipe[0]);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  bool killed = false;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      result.failure = std::string("waitpid: ") + std::strerror(errno);
      return result;
    }
    if (!killed && std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);  // only the process started here
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  if (got == static_cast<ssize_t>(sizeof failure)) {
    const int stage = failure.stage >= 0 && failure.stage < 6 ? failure.stage : 5;
    result.failure = std::string("cannot start ") + under.Describe() + ": " +
                     kStageNames[stage] + ": " + std::strerror(failure.error);
    return result;
  }
  result.started = true;
  result.standardOutput = ReadWholeFile(outputFile);
  result.standardError = ReadWholeFile(errorFile);
  if (killed) {
    result.failure = "still running after " + std::to_string(timeout.count()) +
                     " ms; killed: " + under.Describe();
  } else if (WIFSIGNALED(status)) {
    result.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) +
                     " (" + strsignal(WTERMSIG(status)) + "): " + under.Describe();
  } else if (WIFEXITED(status)) {
    result.finished = true;
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace tavrin::testing
