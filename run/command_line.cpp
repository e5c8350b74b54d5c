/*
 * Sorts the arguments of main into one of three requests and builds the text that answers the two
 * that don't run the job. The parser compares a lone argument with two fixed tables, help first,
 * and falls back to the job. The text builders return whole strings and write nothing, so output
 * is left to the caller. Nothing here keeps state between calls, so they can be called in any
 * order.
 */
#include "run/command_line.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/text_file.h"

namespace tavrin {
namespace {

// From project(... VERSION) in CMakeLists.txt.
constexpr std::string_view kVersion = TAVRIN_VERSION;

// "/?" is the DOS and Windows spelling; "-?" what some users try there too.
constexpr std::string_view kHelpSpellings[] = {"-h", "--help", "-?", "/?"};
// Case counts in the comparison: "-v" is not in the table and so runs the job.
constexpr std::string_view kVersionSpellings[] = {"-V", "--version"};

// Taking the table by reference to array lets n be deduced, so a spelling added to a table needs
// no count changed.
template <std::size_t n>
bool IsOneOf(std::string_view argument, const std::string_view (&spellings)[n]) {
  return std::find(std::begin(spellings), std::end(spellings), argument) != std::end(spellings);
}

// Each entry is one line of output without its line end, which HelpText adds; an empty entry gives
// a blank line.
constexpr std::string_view kHelpLines[] = {
    "",
    "Usage: tavrin",
    "",
    "Run it in a folder that holds a tavrin.ini, or in FastEcho's folder. It reads",
    "tavrin.ini (optional) from the current directory and FastEcho's fastecho.cfg",
    "and fastecho.dat, and writes up to five reports in code page 437: empty.fst",
    "(areas without traffic), Import.fst and export.fst (areas ranked by imported",
    "and by exported messages), nodes.fst (traffic per link) and dead.fst (dead",
    "pass-through areas). With ResetData=YES it then copies fastecho.dat to",
    "fastecho.$$$ and resets FastEcho's traffic counters to zero.",
    "",
    "The settings, in section [main] of tavrin.ini, each key at the very start of",
    "its line and directly followed by \"=\":",
    "  reports     FastEchoDir ReportDir MakeReport IncludeHidden DaysForDeadArea",
    "  reset       ResetData ResetNeedsBackup",
    "  unattended  MessageExitCode LogFile CsvFile",
    "  posting     PostReports PostArea PostAddress PostInbound PostPacketTo",
    "              PostPassword PostFrom PostTo PostSubject PostOrigin PostSplitSize",
    "The .deb installs a commented sample with every key as",
    "/usr/share/doc/tavrin/tavrin.ini; the Windows zip carries it as TAVRIN.INI.",
    "",
    "Exit codes: 0 when the run finished, and after a message (such as \"Data file",
    "not found.\") too, unless MessageExitCode=N is set: then the messages exit N,",
    "and so do \"Backup failed, counters not reset.\" of ResetNeedsBackup=YES and",
    "\"Posting skipped: KEY.\" of the Post keys. A run-time error (\"Runtime error",
    "3 at 00030010 TID=1.\" on standard error) exits with its error number, on",
    "Linux modulo 256.",
    "",
    "It takes no other options. -h, --help, -? or /? alone shows this text, -V or",
    "--version alone the version; any other argument is ignored and the whole job",
    "runs, the reset included.",
    "",
    "More in the man page tavrin(1) and in README.md (share/doc/tavrin) on Linux,",
    "and in README.TXT beside tavrin.exe on Windows.",
};

// The line end of the system's own text files: LF alone where a lone LF
// ends a line (POSIX), CR LF elsewhere.
std::string_view TextLineEnd() { return platform::LoneLineFeedEndsLine() ? "\n" : "\r\n"; }

}  // namespace

Request RequestFromCommandLine(int argc, const char* const* argv) {
  // argc counts the program's name too: "tavrin --help" gives 2, "tavrin --help x" gives 3 and
  // runs the job. The null tests must stay ahead of the string_view below, which may not be built
  // from a null pointer.
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return Request::kRunJob;
  const std::string_view argument = argv[1];
  if (IsOneOf(argument, kHelpSpellings)) return Request::kShowHelp;
  if (IsOneOf(argument, kVersionSpellings)) return Request::kShowVersion;
  return Request::kRunJob;
}

std::string HelpText() {
  const std::string_view lineEnd = TextLineEnd();
  // The title line is built here because it carries the version. kVersion is made a std::string
  // first, since + cannot join a literal and a string_view.
  std::string text = "tavrin " + std::string(kVersion) +
                     ": traffic reports for the FastEcho 1.46 echomail processor";
  text += lineEnd;
  for (std::string_view line : kHelpLines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

std::string VersionText() {
  std::string text = "tavrin " + std::string(kVersion);
  text += TextLineEnd();
  return text;
}

}  // namespace tavrin
