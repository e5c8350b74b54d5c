// Runs of the built program at the edges of what the system gives it: an
// address space too small for the run, a small stack, and a configuration
// file larger than any real one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct LimitedRun {
  bool exited = false;  // false: ended by a signal, or never started
  int exitCode = -1;
  int signal = 0;
  std::string standardOutput;
  std::string standardError;
  long peakResidentKiB = 0;
};

// Runs the native program in folder with standard input from /dev/null and,
// when given, its address space limited to that many bytes, and measures its
// peak resident memory. argument, when not empty, is its one argument.
LimitedRun RunLimited(const std::string& folder, std::optional<rlim_t> addressSpace,
                      std::string argument = {}) {
  LimitedRun run;
  const std::string output = folder + "/../limited.out";
  const std::string errors = folder + "/../limited.err";
  std::string program = TheProgram().program;
  char* argv[] = {program.data(), argument.empty() ? nullptr : argument.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    if (addressSpace) {
      const rlimit limit{*addressSpace, *addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv);
    _exit(126);
  }
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.exited = WIFEXITED(status);
  run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.peakResidentKiB = usage.ru_maxrss;
  run.standardOutput = ReadWholeFile(output);
  run.standardError = ReadWholeFile(errors);
  return run;
}

// For the address-space test below, which the sanitized build does not have.
#ifndef TAVRIN_PROGRAM_SANITIZED
bool IsOutOfMemoryLine(const std::string& line) {
  const std::string head = "Runtime error 203 at ";
  const std::string tail = " TID=1.\r\n";
  if (line.size() != head.size() + 8 + tail.size()) return false;
  if (line.compare(0, head.size(), head) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(line[i])) || std::islower(line[i])) return false;
  }
  return line.compare(head.size() + 8, tail.size(), tail) == 0;
}

// The largest system tavrin accepts, 4096 areas and 1024 links, under
// address-space limits around what the run needs: it either runs to its
// end or ends with error 203 where the memory ran out, never by a signal,
// and fastecho.cfg stays as it was. At the lowest limits the system's
// loader may fail to map the program's libraries before it starts; such a
// run tells nothing about the program. A program built with sanitizers
// reserves more address space for their shadow memory than any of these
// limits, so that build has no such test.
TEST(AddressSpaceLimit, EndsTheRunWithError203OrNotAtAll) {
  ScratchFolder scratch;
  const std::string command = std::string(TAVRIN_MAKE_SAMPLE) + " " + scratch.Work() +
                              " --areas 4096 --links 1024 >/dev/null";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  const std::string config = ReadWholeFile(scratch.InWork("fastecho.cfg"));
  const LimitedRun full = RunLimited(scratch.Work(), std::nullopt);
  ASSERT_TRUE(full.exited);
  ASSERT_EQ(0, full.exitCode) << full.standardError;
  ASSERT_NE(std::string::npos, full.standardOutput.find("Finished."));

  int outOfMemory = 0;
  int completed = 0;
  // From the lowest limit of the static release program, which keeps only
  // a copy of what it needs of fastecho.cfg's records (below about 1.2 MiB
  // the C library's own start-up fails before the program runs), to the
  // highest of a build that maps the shared libraries.
  for (rlim_t kib = 1280; kib <= 8192; kib += 128) {
    SCOPED_TRACE("address space of " + std::to_string(kib) + " KiB");
    // A static program's start-up dies by a signal where the C library
    // cannot map what it needs, below a limit that grows with the program:
    // a limit at which the version alone, which does nothing else, cannot be
    // shown tells nothing about the run.
    const LimitedRun version = RunLimited(scratch.Work(), kib * 1024, "--version");
    if (!version.exited || version.exitCode != 0) continue;
    const LimitedRun run = RunLimited(scratch.Work(), kib * 1024);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(config, ReadWholeFile(scratch.InWork("fastecho.cfg")));
    if (run.exitCode == 127 && run.standardOutput.empty() &&
        run.standardError.rfind("Runtime error", 0) != 0) {
      continue;  // the loader gave up before the program started
    }
    EXPECT_EQ(full.standardOutput.substr(0, run.standardOutput.size()), run.standardOutput);
    if (run.exitCode == 0) {
      ++completed;
      EXPECT_EQ(full.standardOutput, run.standardOutput);
      EXPECT_EQ("", run.standardError);
    } else {
      ++outOfMemory;
      EXPECT_EQ(203, run.exitCode);
      EXPECT_TRUE(IsOutOfMemoryLine(run.standardError)) << run.standardError;
    }
  }
  EXPECT_GT(outOfMemory, 0) << "no limit was tight enough to be felt";
  EXPECT_GT(completed, 0) << "no limit was wide enough for the run";
}

// The largest system tavrin accepts, every report and, in turn, the reset,
// under a stack of 128 KiB, and of 48 KiB, less than one buffer of 64 KiB:
// whatever the run keeps in memory comes from the memory requests, and it
// ends as it does with the usual 8 MiB, never by a signal. A program built
// with sanitizers keeps more on its stack by design, so that build has no
// such test.
TEST(StackLimit, EveryRunCompletesWithin128KiB) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "with the reset" : "without the reset");
    FileTree unlimited;
    std::string console;
    for (const std::uint64_t kib : {0, 128, 48}) {
      SCOPED_TRACE(kib == 0 ? "no limit" : "a stack of " + std::to_string(kib) + " KiB");
      const bool limited = kib != 0;
      ScratchFolder scratch;
      const std::string command = std::string(TAVRIN_MAKE_SAMPLE) + " " + scratch.Work() +
                                  " --areas 4096 --links 1024 >/dev/null";
      ASSERT_EQ(0, std::system(command.c_str())) << command;
      scratch.WriteSettings({"[main]", "MakeReport=IENZD", "DaysForDeadArea=0",
                             reset ? "ResetData=YES" : "ResetData=NO"});
      RunOptions options;
      if (limited) options.stackLimit = kib * 1024;
      const ProgramResult run = scratch.Run(options);
      ASSERT_TRUE(run.started) << run.failure;
      ASSERT_TRUE(run.finished) << "ended by a signal or killed: " << run.failure;
      EXPECT_EQ(0, run.exitCode) << run.standardError;
      EXPECT_EQ("", run.standardError);
      if (!limited) {
        unlimited = scratch.Snapshot();
        console = run.standardOutput;
        ASSERT_NE(std::string::npos, console.find("Finished."));
        continue;
      }
      EXPECT_EQ(console, run.standardOutput);
      ExpectSameTree(unlimited, scratch.Snapshot());
    }
  }
}
#endif

// A consistent header over a sparse fastecho.cfg of a gigabyte: 16384 area
// records of 65535 bytes, all but the first four a hole in the file. The
// records are read from the file one by one and the process stays small.
TEST(LargeConfiguration, IsReadFromTheFileWithoutTakingItsSizeInMemory) {
  FastEchoFixture f = DeadAreasExample();
  f.nodeStats = LinkReportExample().nodeStats;
  f.areaRecordSize = 65535;
  f.configAreaCount = 16384;
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  const std::uintmax_t size = kConfigHeaderSize + f.ExtensionSize() +
                              std::uintmax_t{f.NodeRecordSize()} * f.links.size() +
                              std::uintmax_t{65535} * 16384;
  fs::resize_file(scratch.InWork("fastecho.cfg"), size);

  const LimitedRun run = RunLimited(scratch.Work(), std::nullopt);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(0, run.exitCode) << run.standardError;
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + NoSettingsLine() + ExpectedValidationLines() +
                              StageLines("ZIEND") + StatusLine("Finished."),
                          run.standardOutput));
  EXPECT_LT(run.peakResidentKiB, 64 * 1024) << "peak resident memory in KiB";
}

}  // namespace
}  // namespace tavrin::testing
