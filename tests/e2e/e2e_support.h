#ifndef TAVRIN_TESTS_E2E_E2E_SUPPORT_H_
#define TAVRIN_TESTS_E2E_E2E_SUPPORT_H_

// Scratch folders, snapshots of what a folder holds, and the console texts
// that a run of the built program is expected to show.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/e2e/program_runner.h"

namespace tavrin::testing {

// Everything below a folder: relative names with "/" between the parts
// mapped to the file's bytes; a folder appears as its name with a trailing
// "/" and no bytes, so an empty folder and a folder where a file should be
// both show.
using FileTree = std::map<std::string, std::string>;

// A fresh folder under /tmp holding the program's working folder ("work")
// and, beside it, the captured streams. Removed with everything in it when
// the object goes, unless TAVRIN_KEEP_SCRATCH is set to anything non-empty.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Absolute path of the working folder, and of a name inside it given with
  // "/" separators.
  const std::string& Work() const { return work_; }
  std::string InWork(const std::string& relative) const;
  // Absolute path of a name beside the working folder, outside it.
  std::string Beside(const std::string& relative) const;

  // Writes fastecho.cfg and fastecho.dat into the subfolder ("" for the
  // working folder itself).
  void WriteFastEchoFiles(const FastEchoFixture& fixture, const std::string& subfolder = "");

  // tavrin.ini (or another name) from lines, each ended with CR LF.
  void WriteSettings(std::initializer_list<std::string_view> lines,
                     const std::string& name = "tavrin.ini");
  void WriteSettings(const std::vector<std::string>& lines, const std::string& name = "tavrin.ini");

  void MakeFolder(const std::string& relative);
  void WriteFile(const std::string& relative, const std::string& bytes);
  void Rename(const std::string& from, const std::string& to);

  // Takes the write permission bits off; the removal gives them back.
  void MakeReadOnly(const std::string& relative);

  FileTree Snapshot() const;

  // Runs the program under test in the working folder.
  ProgramResult Run() const;
  ProgramResult Run(const RunOptions& options) const;

 private:
  std::string root_;
  std::string work_;
};

// Adds a failure naming every entry that is missing or extra, and for each
// file whose bytes differ the first differing offset.
void ExpectSameTree(const FileTree& expected, const FileTree& actual);

// A run that started and ended by itself, with the exit code shown on failure.
::testing::AssertionResult RanToItsEnd(const ProgramResult& result);

// The console text, compared byte for byte except the build stamp after
// "Compiled at: ", which is only checked for its form ("Mmm dd yyyy
// hh:mm:ss", a blank before a one-digit day).
::testing::AssertionResult SameConsole(const std::string& expected, const std::string& actual);

// Title screen and the empty line after it, with a placeholder stamp that
// SameConsole accepts in place of any well-formed one.
std::string ExpectedTitleScreen();

// " \xFE " + text + CR LF.
std::string StatusLine(std::string_view text);

std::string NoSettingsLine();
std::string SettingsReadLine();

// The two status lines of a successful validation.
std::string ExpectedValidationLines();

// The five report stage lines in their fixed order; each report whose letter
// (Z, I, E, N, D) is in made is announced as made, the others as skipped.
std::string StageLines(std::string_view made);

// The statistics file as the reset leaves it: the four counters of each
// link and the two of each area zero, years below 1980 raised to 1980,
// every other byte as it was.
std::string ResetStatBytes(FastEchoFixture fixture);

// A run of scratch, whose settings ask for the link systems report and the
// reset, on the FastEcho files of f: every status line, the counters
// reset, and fastecho.$$$ the statistics file as it was.
void ExpectLinkReportAndReset(const FastEchoFixture& f, const ScratchFolder& scratch,
                              const ProgramResult& result);

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_E2E_E2E_SUPPORT_H_
