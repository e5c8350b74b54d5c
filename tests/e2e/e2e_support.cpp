/*
 * Runs the program in a scratch folder of its own and compares what it leaves behind with what a
 * test expects. A ScratchFolder holds a work folder for the input files, with the captured output
 * kept beside it so that a Snapshot of the work folder does not include it. A test writes its
 * files, may take a Snapshot, calls Run, and then compares file trees and console text. The
 * remaining helpers build the expected console lines and statistics bytes from the fixture.
 */
#include "tests/e2e/e2e_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "tests/support/golden.h"

namespace tavrin::testing {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStampLead = "Compiled at: ";
constexpr std::string_view kStampPlaceholder = "Mmm dd yyyy hh:mm:ss";

bool KeepScratch() {
  const char* keep = std::getenv("TAVRIN_KEEP_SCRATCH");
  // Any non-empty value keeps the folder, even "0".
  return keep != nullptr && *keep != '\0';
}

std::string ReadWholeFile(const fs::path& path) {
  // Binary mode keeps CR LF and every other byte as stored, which the byte comparisons depend on.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives back the write permission taken by MakeReadOnly, so that removal
// works for users other than root too.
void MakeWritableBelow(const fs::path& root) {
  std::error_code ignored;
  // The root comes first, because its entries cannot be listed or removed without rights on the
  // folder itself.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ignored);
    // A folder also needs the execute right to be entered. It is given here, before the iterator's
    // next step goes down into that folder.
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_exec, fs::perm_options::add, ignored);
    }
  }
}

// Names the program in the log once, before the first test.
class ProgramBanner : public ::testing::Environment {
 public:
  void SetUp() override {
    std::cout << "program under test: " << TheProgram().Describe() << std::endl;
    if (!fs::exists(TheProgram().program)) {
      // A fatal failure during the global set-up makes GoogleTest skip all the tests, so a missing
      // program is reported once instead of by each test.
      FAIL() << "no program at " << TheProgram().program
             << " (set TAVRIN_PROGRAM, or build the target tavrin)";
    }
  }
};

// Registration happens while static objects are initialised, so no main function has to do it.
// GoogleTest takes ownership of the object; it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kBanner =
    ::testing::AddGlobalTestEnvironment(new ProgramBanner);

std::string Listing(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "\n    " + name;
  return text;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = "/tmp/tavrin-e2e-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder under /tmp");
  }
  root_ = pattern;
  work_ = root_ + "/work";
  fs::create_directory(work_);
}

ScratchFolder::~ScratchFolder() {
  if (KeepScratch()) {
    std::cerr << "scratch folder kept: " << root_ << "\n";
    return;
  }
  MakeWritableBelow(root_);
  // A destructor must not throw, so errors while removing are dropped and at worst leave a folder
  // behind.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string ScratchFolder::InWork(const std::string& relative) const {
  // An empty name means the work folder itself, without a trailing slash. WriteFastEchoFiles
  // relies on this when no subfolder is wanted.
  return relative.empty() ? work_ : work_ + "/" + relative;
}

std::string ScratchFolder::Beside(const std::string& relative) const {
  return root_ + "/" + relative;
}

void ScratchFolder::WriteFastEchoFiles(const FastEchoFixture& fixture,
                                       const std::string& subfolder) {
  WriteFixtureFiles(fixture, InWork(subfolder));
}

void ScratchFolder::WriteSettings(std::initializer_list<std::string_view> lines,
                                  const std::string& name) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    // Every line gets CR LF, the last one too.
    text += "\r\n";
  }
  WriteFile(name, text);
}

void ScratchFolder::WriteSettings(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFile(name, text);
}

void ScratchFolder::MakeFolder(const std::string& relative) {
  fs::create_directories(InWork(relative));
}

void ScratchFolder::WriteFile(const std::string& relative, const std::string& bytes) {
  WriteBinaryFile(InWork(relative), bytes);
}

void ScratchFolder::Rename(const std::string& from, const std::string& to) {
  fs::rename(InWork(from), InWork(to));
}

void ScratchFolder::MakeReadOnly(const std::string& relative) {
  // The write right goes for owner, group and others alike. The destructor gives the owner's back
  // before it removes the folder.
  fs::permissions(InWork(relative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

FileTree ScratchFolder::Snapshot() const {
  FileTree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_)) {
    const std::string name = fs::relative(entry.path(), work_).generic_string();
    if (entry.is_directory()) {
      // The closing slash tells a folder from a file of the same name, and lets empty folders
      // count in a comparison.
      tree[name + "/"] = "";
    } else if (entry.is_regular_file()) {
      tree[name] = ReadWholeFile(entry.path());
    } else {
      tree[name] = "(neither a file nor a folder)";
    }
  }
  return tree;
}

ProgramResult ScratchFolder::Run() const { return Run(RunOptions{}); }

ProgramResult ScratchFolder::Run(const RunOptions& options) const {
  // The program starts in the work folder, while its two output streams go to files in the root,
  // outside the compared tree.
  return RunProgram(work_, root_ + "/stdout", root_ + "/stderr", options);
}

void ExpectSameTree(const FileTree& expected, const FileTree& actual) {
  // Names are compared before contents, and all the differences are reported without ending the
  // test. A file that is missing is listed once and then passed over in the content check.
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  for (const auto& [name, bytes] : expected) {
    if (actual.count(name) == 0) missing.push_back(name);
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) extra.push_back(name);
  }
  if (!missing.empty()) ADD_FAILURE() << "missing after the run:" << Listing(missing);
  if (!extra.empty()) ADD_FAILURE() << "appeared in the run:" << Listing(extra);
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) continue;
    EXPECT_TRUE(SameBytes(bytes, found->second)) << "file " << name;
  }
}

::testing::AssertionResult RanToItsEnd(const ProgramResult& result) {
  // Success here says nothing about the exit code, which callers check separately.
  if (result.started && result.finished) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << result.failure << "\n  standard output: " << result.standardOutput.size()
         << " bytes\n  standard error: " << result.standardError;
}

namespace {

// "Mmm dd yyyy hh:mm:ss": [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}
bool IsBuildStamp(std::string_view text) {
  // A upper-case letter, a lower-case letter, D blank or 1 to 3, 9 digit;
  // anything else stands for itself.
  constexpr std::string_view kForm = "Aaa D9 9999 99:99:99";
  // The length check must come first, since the loop reads text at every position of the form.
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[i];
    bool fits;
    switch (kForm[i]) {
      case 'A':
        fits = c >= 'A' && c <= 'Z';
        break;
      case 'a':
        fits = c >= 'a' && c <= 'z';
        break;
      case 'D':
        // A one-digit day has a blank in front, as in " 5". Only the shape is tested, so a day of
        // 39 would pass.
        fits = c == ' ' || (c >= '1' && c <= '3');
        break;
      case '9':
        fits = c >= '0' && c <= '9';
        break;
      default:
        fits = c == kForm[i];
        break;
    }
    if (!fits) return false;
  }
  return true;
}

}  // namespace

::testing::AssertionResult SameConsole(const std::string& expected, const std::string& actual) {
  std::string normalised = actual;
  const std::size_t lead = expected.find(kStampLead);
  // When the lead is not found this sum wraps round to a meaningless value. The npos test below
  // comes first in the condition and keeps it from being used.
  const std::size_t at = lead + kStampLead.size();
  if (lead != std::string::npos && actual.size() >= at + kStampPlaceholder.size() &&
      actual.compare(lead, kStampLead.size(), kStampLead) == 0 &&
      IsBuildStamp(std::string_view(actual).substr(at, kStampPlaceholder.size()))) {
    // The stamp changes with each build, so it is replaced by the placeholder of the same 20
    // characters and all later text keeps its position. A stamp that is malformed or stands
    // elsewhere stays as it is, and the comparison then fails.
    normalised.replace(at, kStampPlaceholder.size(), kStampPlaceholder);
  }
  return SameBytes(expected, normalised);
}

std::string ExpectedTitleScreen() {
  return std::string("TAVRN") + std::string(18, ' ') +
         "Fastecho 1.46 Statistics-utility\r\n"
         "Traffic of FastEcho echo areas and links, read from its own files.\r\n"
         "Framed text reports; optionally resets the counters afterwards.\r\n" +
         std::string(kStampLead) + std::string(kStampPlaceholder) + "\r\n\r\n";
}

// The blank after \xFE also ends the hex escape; a hex digit in its place would be read as part of
// the number.
std::string StatusLine(std::string_view text) { return " \xFE " + std::string(text) + "\r\n"; }

std::string NoSettingsLine() {
  return StatusLine("TAVRIN.INI not found. Starting with default settings.");
}

std::string SettingsReadLine() { return StatusLine("Reading TAVRIN.INI... OK."); }

std::string ExpectedValidationLines() {
  return StatusLine("Checking free space...  OK. ") +
         StatusLine("Reading FastEcho configuration file... OK.");
}

std::string StageLines(std::string_view made) {
  struct Stage {
    char letter;
    const char* report;
  };
  // The lines come in this order whatever the order of letters in made. For "N" the first three
  // stages are skipped, the link systems report is made, and dead areas is skipped.
  const Stage stages[] = {{'Z', "zero traffic"},
                          {'I', "import"},
                          {'E', "export"},
                          {'N', "link systems"},
                          {'D', "dead areas"}};
  std::string lines;
  for (const Stage& s : stages) {
    std::string name = s.report;
    if (made.find(s.letter) != std::string_view::npos) {
      lines += StatusLine("Making " + name + " report.");
    } else {
      // A skipped report's name opens the sentence and needs a capital: 'z' - 'a' + 'A' gives 'Z'.
      // This holds only while each name in the table starts with a lower-case letter.
      name[0] = static_cast<char>(name[0] - 'a' + 'A');
      lines += StatusLine(name + " report skipped.");
    }
  }
  return lines;
}

// The fixture is taken by value, so the caller's counters stay as they were and can still be
// compared with the saved file.
std::string ResetStatBytes(FastEchoFixture fixture) {
  for (NodeStatRecord& n : fixture.nodeStats) {
    n.importedMessages = n.exportedMessages = n.importedBytes = n.exportedBytes = 0;
  }
  for (AreaStatRecord& a : fixture.areaStats) {
    a.importCount = a.exportCount = 0;
    // Years below 1980 are raised to it and later ones kept: 0 becomes 1980, 1995 stays 1995.
    a.year = std::max<std::uint16_t>(a.year, 1980);
  }
  return fixture.StatBytes();
}

void ExpectLinkReportAndReset(const FastEchoFixture& f, const ScratchFolder& scratch,
                              const ProgramResult& result) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on.
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Finished."),
                          result.standardOutput));
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(ResetStatBytes(f), after.at("fastecho.dat"));
  // The old statistics must survive the reset under this name. The count is asserted first because
  // at() throws for a name that is not in the tree.
  ASSERT_EQ(1u, after.count("fastecho.$$$"));
  EXPECT_EQ(f.StatBytes(), after.at("fastecho.$$$"));
}

}  // namespace tavrin::testing
