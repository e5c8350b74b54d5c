/*
 * Checks which arguments ask for the help or the version, what those texts hold, and that such a
 * run prints and does nothing else. The first tests call RequestFromCommandLine, VersionText and
 * HelpText directly; the later ones make whole runs through RunToEnd and compare console, exit
 * code, operations and files. InstallResetFolder sets up files that the job would change, so
 * either outcome shows: untouched after a request, backed up and reset after other arguments. The
 * line end and the files are shared platform state, which is why the tests reset it.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

TEST(CommandLine, OnlyALoneExactSpellingIsARequest) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    Request expected;
  };
  const Case cases[] = {
      {"no argument", {}, Request::kRunJob},
      {"-h", {"-h"}, Request::kShowHelp},
      {"--help", {"--help"}, Request::kShowHelp},
      {"-?", {"-?"}, Request::kShowHelp},
      {"/?", {"/?"}, Request::kShowHelp},
      {"-V", {"-V"}, Request::kShowVersion},
      {"--version", {"--version"}, Request::kShowVersion},
      // Case-sensitive, and no other spelling: these run the job.
      {"-v", {"-v"}, Request::kRunJob},
      {"-H", {"-H"}, Request::kRunJob},
      {"/h", {"/h"}, Request::kRunJob},
      {"help", {"help"}, Request::kRunJob},
      {"--help=x", {"--help=x"}, Request::kRunJob},
      {"trailing blank", {"-h "}, Request::kRunJob},
      {"empty", {""}, Request::kRunJob},
      {"two arguments", {"--help", "--version"}, Request::kRunJob},
      {"request second", {"x", "-h"}, Request::kRunJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> argv = {"tavrin"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Laid out as main receives it: a null pointer closes the list and is not counted.
    argv.push_back(nullptr);
    EXPECT_EQ(c.expected, RequestFromCommandLine(static_cast<int>(argv.size() - 1), argv.data()));
  }
  // A program started with no name at all.
  const char* const none[] = {nullptr};
  // With a count of 0 even the first entry is null, so no argument may be looked for behind it.
  EXPECT_EQ(Request::kRunJob, RequestFromCommandLine(0, none));
}

// Scripts compare "$(tavrin --version)" with a literal: on POSIX no CR may
// stay behind, on Windows every line keeps its CR.
TEST(CommandLine, TextsEndEveryLineWithTheSystemsLineEnd) {
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CR LF");
    MemoryPlatform::Reset();
    MemoryPlatform::SetLoneLineFeedEndsLine(lineEnd == "\n");
    EXPECT_EQ(std::string("tavrin ") + TAVRIN_VERSION + lineEnd, VersionText());
    const std::string help = HelpText();
    // Position 0 means that the help begins with the name and version.
    EXPECT_EQ(0u, help.find(std::string("tavrin ") + TAVRIN_VERSION + ": "));
    ASSERT_GE(help.size(), lineEnd.size());
    EXPECT_EQ(lineEnd, help.substr(help.size() - lineEnd.size()));
    std::size_t lines = 0;
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      ++lines;
      // There is a character before each line feed, since the help starts with the program's name.
      EXPECT_EQ(lineEnd.size() == 2, help[at - 1] == '\r') << "line end at " << at;
    }
    // A CR only ever as part of a line end.
    EXPECT_EQ(lineEnd.size() == 2 ? lines : 0u,
              static_cast<std::size_t>(std::count(help.begin(), help.end(), '\r')));
  }
  // Puts the line end back. RequestWritesItsTextAndTouchesNothingElse builds its expected texts
  // before its own first reset and would otherwise take over the CR LF of the last round.
  MemoryPlatform::Reset();
}

// The help is where a user looks up a key's spelling: every key of
// tavrin.ini, the ones for unattended runs too, and where the sample is.
TEST(CommandLine, HelpNamesEverySettingsKeyAndTheSample) {
  MemoryPlatform::Reset();
  const std::string help = HelpText();
  for (const char* key :
       {"FastEchoDir",     "ReportDir",        "MakeReport",      "IncludeHidden", "ResetData",
        "DaysForDeadArea", "ResetNeedsBackup", "MessageExitCode", "LogFile",       "CsvFile",
        "PostReports",     "PostArea",         "PostAddress",     "PostInbound",   "PostPacketTo",
        "PostPassword",    "PostFrom",         "PostTo",          "PostSubject",   "PostOrigin",
        "PostSplitSize"}) {
    SCOPED_TRACE(key);
    // The blank in front and the check of the character behind make the key a word of its own, so
    // that a part of a longer word does not count. The 1 in the index below steps over the blank.
    const std::size_t at = help.find(std::string(" ") + key);
    ASSERT_NE(std::string::npos, at);
    const char after = help[at + 1 + std::strlen(key)];
    EXPECT_TRUE(after == ' ' || after == '\r' || after == '\n' || after == '=') << after;
  }
  for (const char* text : {"/usr/share/doc/tavrin/tavrin.ini", "TAVRIN.INI", "MessageExitCode=N"}) {
    EXPECT_NE(std::string::npos, help.find(text)) << text;
  }
}

// A folder set up for a reset, which a run that is not asked for the job
// must leave as it is.
void InstallResetFolder() {
  FastEchoFixture f;
  f.links = {{{1}}};
  f.areas = {{"ONE", 1, 2, 0}};
  f.nodeStats = {{2, 250, 1, 0, 3, 4, 300, 400, {}}};
  f.areaStats = {{1, 5, 6, 2000, 1, 1, {}, {}}};
  InstallFastEchoFiles(f);
  // This setting makes the job rewrite fastecho.dat, so a run that does the job by mistake shows
  // in the files.
  InstallSettings({"[main]", "ResetData=YES"});
}

// Names and bytes together, so that a file added, removed or changed makes two of these maps
// differ.
std::map<std::string, std::string> AllFiles() {
  std::map<std::string, std::string> files;
  for (const std::string& name : MemoryPlatform::FileNames()) {
    files[name] = MemoryPlatform::FileBytes(name);
  }
  return files;
}

TEST(CommandLine, RequestWritesItsTextAndTouchesNothingElse) {
  const struct {
    const char* argument;
    std::string text;
  } cases[] = {
      {"-h", HelpText()}, {"--help", HelpText()}, {"-?", HelpText()},
      {"/?", HelpText()}, {"-V", VersionText()},  {"--version", VersionText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    MemoryPlatform::Reset();
    InstallResetFolder();
    const std::map<std::string, std::string> before = AllFiles();
    const RunResult result = RunToEnd({c.argument});
    EXPECT_EQ(c.text, result.console);
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, result.exitCode);
    // No console set-up, no colour, no clearing, no keystroke discarded, no
    // file opened: one write, then the end.
    EXPECT_EQ(std::vector<Operation>{Operation::kWriteConsole}, MemoryPlatform::OperationLog());
    EXPECT_EQ(before, AllFiles());
  }
}

TEST(CommandLine, AnyOtherArgumentRunsTheWholeJob) {
  // Two valid requests together are no request either: only one argument standing alone counts.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-v"}, {"/h"}, {"help"}, {"--help", "-V"}}) {
    SCOPED_TRACE(arguments[0] + " (" + std::to_string(arguments.size()) + ")");
    MemoryPlatform::Reset();
    InstallResetFolder();
    // Taken before the run, as the job replaces these bytes.
    const std::string counters = MemoryPlatform::FileBytes("fastecho.dat");
    const RunResult result = RunToEnd(arguments);
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(0u, result.console.find(ExpectedTitleScreen())) << result.console;
    EXPECT_EQ(StatusLine("Finished."),
              result.console.substr(result.console.size() - StatusLine("Finished.").size()));
    // The backup holds the old counters and the live file no longer does, which shows that the job
    // went through its reset and did not just draw its screens.
    EXPECT_EQ(counters, MemoryPlatform::FileBytes("fastecho.$$$"));
    EXPECT_NE(counters, MemoryPlatform::FileBytes("fastecho.dat"));
  }
}

TEST(CommandLine, FailedWriteOfTheTextEndsWithTheRunTimeError) {
  MemoryPlatform::Reset();
  // The number given here comes back unchanged, as the exit code and in the error line.
  MemoryPlatform::FailEvery(Operation::kWriteConsole, 232);
  const RunResult result = RunToEnd({"--version"});
  EXPECT_EQ(232, result.exitCode);
  EXPECT_EQ("Runtime error 232 at 00010010 TID=1.\r\n", result.standardError);
  // Even a run that ends with an error leaves no handle open.
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
}

}  // namespace
}  // namespace tavrin
