#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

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
                                   "create the output file",      "create the error file",
                                   "redirect a stream",           "exec",
                                   "set the file-size limit",     "set the stack limit"};
constexpr int kStageCount = 8;

extern "C" char** environ;

// The environment the program gets: ours with the changes applied.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(entries, [&](const std::string& e) {
      return e.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) entries.push_back(change);
  }
  return entries;
}

// The streams the parent prepares for the child's standard output.
struct OutputEnds {
  int pipeWrite = -1;       // outputToClosedPipe: the only end left
  int terminalMaster = -1;  // outputToTerminal
  int terminalSlave = -1;
  std::string failure;
};

OutputEnds PrepareOutput(const RunOptions& options) {
  OutputEnds ends;
  if (options.outputToClosedPipe) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
      ends.failure = std::string("pipe2: ") + std::strerror(errno);
      return ends;
    }
    close(pipeEnds[0]);  // gone before the program writes anything
    ends.pipeWrite = pipeEnds[1];
  }
  if (options.outputToTerminal) {
    ends.terminalMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (ends.terminalMaster < 0 || grantpt(ends.terminalMaster) != 0 ||
        unlockpt(ends.terminalMaster) != 0 ||
        ptsname_r(ends.terminalMaster, name, sizeof name) != 0) {
      ends.failure = std::string("pseudo-terminal: ") + std::strerror(errno);
      return ends;
    }
    ends.terminalSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings;
    if (ends.terminalSlave < 0 || tcgetattr(ends.terminalSlave, &settings) != 0) {
      ends.failure = std::string("pseudo-terminal slave: ") + std::strerror(errno);
      return ends;
    }
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as written
    tcsetattr(ends.terminalSlave, TCSANOW, &settings);
    fcntl(ends.terminalMaster, F_SETFL, O_NONBLOCK);
  }
  return ends;
}

void CloseOutputEnds(OutputEnds& ends) {
  for (int* end : {&ends.pipeWrite, &ends.terminalMaster, &ends.terminalSlave}) {
    if (*end >= 0) close(*end);
    *end = -1;
  }
}

// Whatever the terminal has shown so far.
void DrainTerminal(int master, std::string& shown) {
  if (master < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // EAGAIN: nothing now; EIO: no writer is left
    }
  }
}

[[noreturn]] void FailInChild(int pipeEnd, int stage) {
  const ChildFailure failure{stage, errno};
  // Nothing to do if this write fails: the parent then sees a plain exit 127.
  [[maybe_unused]] const ssize_t written = write(pipeEnd, &failure, sizeof failure);
  _exit(127);
}

// Everything the child needs, made before the fork: after it, the child may
// only make async-signal-safe calls. Neither copied nor moved, since argv and
// envp point into the strings.
struct ChildPlan {
  ChildPlan(const std::string& directory, const std::string& output, const std::string& error,
            const RunOptions& options)
      : workingDirectory(directory),
        outputFile(output),
        errorFile(error),
        closedDescriptors(options.closedDescriptors),
        words(options.prefix),
        environment(ChangedEnvironment(options.environment)) {
    if (options.program.empty()) {
      const ProgramUnderTest& under = TheProgram();
      words.insert(words.end(), under.runner.begin(), under.runner.end());
      words.insert(words.end(), options.starter.begin(), options.starter.end());
      words.push_back(under.program);
    } else {
      words.push_back(options.program);
    }
    executable = FindExecutable(words.front());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (options.fileSizeLimit) {
      limitFileSize = true;
      sizeLimit.rlim_cur = sizeLimit.rlim_max = static_cast<rlim_t>(*options.fileSizeLimit);
    }
    if (options.stackLimit) {
      limitStack = true;
      stackLimit.rlim_cur = stackLimit.rlim_max = static_cast<rlim_t>(*options.stackLimit);
    }
  }
  ChildPlan(const ChildPlan&) = delete;
  ChildPlan& operator=(const ChildPlan&) = delete;

  std::string workingDirectory;
  std::string outputFile;
  std::string errorFile;
  std::vector<int> closedDescriptors;
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::string executable;
  std::vector<char*> argv;
  std::vector<char*> envp;
  bool limitFileSize = false;
  rlimit sizeLimit{};
  bool limitStack = false;
  rlimit stackLimit{};
};

// In the child: becomes the program, or reports through failureEnd why not.
[[noreturn]] void RunChild(const ChildPlan& plan, const OutputEnds& ends, int failureEnd) {
  if (chdir(plan.workingDirectory.c_str()) != 0) FailInChild(failureEnd, 0);
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0) FailInChild(failureEnd, 1);
  int output = ends.pipeWrite >= 0 ? ends.pipeWrite : ends.terminalSlave;
  if (output < 0) output = open(plan.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) FailInChild(failureEnd, 2);
  const int error = open(plan.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (error < 0) FailInChild(failureEnd, 3);
  if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0) {
    FailInChild(failureEnd, 4);
  }
  if (input > 2) close(input);
  if (output > 2) close(output);
  if (error > 2) close(error);
  if (plan.limitFileSize && setrlimit(RLIMIT_FSIZE, &plan.sizeLimit) != 0) {
    FailInChild(failureEnd, 6);
  }
  if (plan.limitStack && setrlimit(RLIMIT_STACK, &plan.stackLimit) != 0) {
    FailInChild(failureEnd, 7);
  }
  // Last, so that the program starts with these numbers free.
  for (int descriptor : plan.closedDescriptors) close(descriptor);
  execve(plan.executable.c_str(), plan.argv.data(), plan.envp.data());
  FailInChild(failureEnd, 5);
}

// What the child reported before it became the program, if anything; the
// read returns at the exec, which closes the writing end.
std::optional<ChildFailure> ReadChildFailure(int failureRead) {
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(failureRead, &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(failureRead);
  if (got != static_cast<ssize_t>(sizeof failure)) return std::nullopt;
  return failure;
}

struct Ending {
  int status = 0;
  bool killed = false;  // at the deadline, or because waiting failed
  std::string waitFailure;
};

// Waits for the child, gathering the terminal's output as it comes; kills it
// at the deadline. When waiting itself fails, the child is killed too, so
// that it does not outlive the run.
Ending WaitWithDeadline(pid_t child, std::chrono::milliseconds timeout, int terminal,
                        std::string& shown) {
  Ending ending;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t done = waitpid(child, &ending.status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      const int error = errno;
      ending.waitFailure = std::string("waitpid: ") + std::strerror(error);
      // ECHILD: reaped elsewhere, so gone, and its number may be another's.
      if (error != ECHILD) kill(child, SIGKILL);
      ending.killed = true;
      break;
    }
    if (!ending.killed && std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);  // only the process started here
      ending.killed = true;
    }
    DrainTerminal(terminal, shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DrainTerminal(terminal, shown);
  return ending;
}

ProgramResult NotStarted(std::string failure, OutputEnds& ends) {
  CloseOutputEnds(ends);
  ProgramResult result;
  result.failure = std::move(failure);
  return result;
}

// The result of a child that has ended (or been given up on): its streams
// and how it ended.
void Collect(const std::optional<ChildFailure>& failed, const Ending& ending,
             const std::string& outputFile, const std::string& errorFile, const RunOptions& options,
             ProgramResult& result) {
  const ProgramUnderTest& under = TheProgram();
  if (failed) {
    const int stage = failed->stage >= 0 && failed->stage < kStageCount ? failed->stage : 5;
    result.failure = std::string("cannot start ") + under.Describe() + ": " + kStageNames[stage] +
                     ": " + std::strerror(failed->error);
    return;
  }
  result.started = true;
  if (!options.outputToTerminal) result.standardOutput = ReadWholeFile(outputFile);
  result.standardError = ReadWholeFile(errorFile);
  if (!ending.waitFailure.empty()) {
    result.failure = ending.waitFailure + "; killed: " + under.Describe();
  } else if (ending.killed) {
    result.failure = "still running after " + std::to_string(options.timeout.count()) +
                     " ms; killed: " + under.Describe();
  } else if (WIFSIGNALED(ending.status)) {
    result.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(ending.status)) +
                     " (" + strsignal(WTERMSIG(ending.status)) + "): " + under.Describe();
  } else if (WIFEXITED(ending.status)) {
    result.finished = true;
    result.exitCode = WEXITSTATUS(ending.status);
  }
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
  RunOptions options;
  options.timeout = timeout;
  return RunProgram(workingDirectory, outputFile, errorFile, options);
}

ProgramResult RunProgram(const std::string& workingDirectory, const std::string& outputFile,
                         const std::string& errorFile, const RunOptions& options) {
  const ChildPlan plan(workingDirectory, outputFile, errorFile, options);
  OutputEnds ends = PrepareOutput(options);
  if (!ends.failure.empty()) return NotStarted(ends.failure, ends);
  int failurePipe[2];
  if (pipe2(failurePipe, O_CLOEXEC) != 0) {
    return NotStarted(std::string("pipe2: ") + std::strerror(errno), ends);
  }
  const pid_t child = fork();
  if (child == 0) {
    close(failurePipe[0]);
    RunChild(plan, ends, failurePipe[1]);
  }
  if (child < 0) {
    ProgramResult result = NotStarted(std::string("fork: ") + std::strerror(errno), ends);
    close(failurePipe[0]);
    close(failurePipe[1]);
    return result;
  }

  close(failurePipe[1]);
  // The program holds its own copies; the terminal's master stays to read.
  const int terminal = std::exchange(ends.terminalMaster, -1);
  CloseOutputEnds(ends);
  const std::optional<ChildFailure> failed = ReadChildFailure(failurePipe[0]);
  ProgramResult result;
  const Ending ending = WaitWithDeadline(child, options.timeout, terminal, result.standardOutput);
  if (terminal >= 0) close(terminal);
  Collect(failed, ending, outputFile, errorFile, options, result);
  return result;
}

}  // namespace tavrin::testing
