// A drive that numbers no file, where only a lock can tell a link from
// another file. Wine makes one of a folder mapped as a drive letter while
// its server runs: the letter's link in the prefix's dosdevices folder is
// followed, but the volume is unknown to wine's mount manager, and every
// handle there has the volume serial number 0. Run by the wine leg alone,
// which names the Windows build's file_identity_check.exe in
// TAVRIN_FILE_IDENTITY_CHECK.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/golden.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// folder as a drive letter of the wine prefix, until the end of the scope.
class MappedDrive {
 public:
  explicit MappedDrive(const std::string& folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const fs::path devices = prefix != nullptr && *prefix != '\0'
                                 ? fs::path(prefix) / "dosdevices"
                                 : fs::path(home != nullptr ? home : "") / ".wine" / "dosdevices";
    for (const char letter : std::string("rstuvwxy")) {
      const fs::path link = devices / (std::string(1, letter) + ":");
      std::error_code error;
      if (fs::exists(fs::symlink_status(link, error))) continue;
      fs::create_symlink(folder, link, error);
      if (error) continue;
      link_ = link;
      root_ = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
      return;
    }
  }
  ~MappedDrive() {
    std::error_code ignored;
    if (!link_.empty()) fs::remove(link_, ignored);
  }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;

  // "X:\", or empty when no letter was free.
  const std::string& root() const { return root_; }

 private:
  fs::path link_;
  std::string root_;
};

// Runs the identity check under wine with the words given; its exit code,
// and what it printed in output.
int RunCheck(const std::string& check, const std::string& argument, const std::string& output) {
  const std::string command = "wine '" + check + "' " +
                              (argument.empty() ? "" : "'" + argument + "'") + " >'" + output +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// On the drive, the identity helpers tell links of both kinds from another
// file, and tavrin.exe refuses a report linked to fastecho.dat and a reset
// of a fastecho.dat linked to fastecho.cfg as it does where files have
// numbers, while a whole run with the reset goes on as anywhere.
TEST(UnnumberedDrive, ALockTellsALinkFromAnotherFile) {
  const char* check = std::getenv("TAVRIN_FILE_IDENTITY_CHECK");
  if (check == nullptr) GTEST_SKIP() << "the wine leg's TAVRIN_FILE_IDENTITY_CHECK is not set";
  ScratchFolder scratch;
  const FastEchoFixture f = LinkReportExample();
  scratch.WriteFastEchoFiles(f, "fe");
  const std::string output = scratch.Beside("check.txt");
  // Wine's server and mount manager are up before the letter exists.
  ASSERT_EQ(0, RunCheck(check, "", output)) << ReadText(output);
  const MappedDrive drive(scratch.InWork("fe"));
  ASSERT_FALSE(drive.root().empty()) << "no drive letter is free";

  fs::create_symlink(scratch.InWork("fe/fastecho.dat"), scratch.InWork("fe/nodes.fst"));
  fs::create_hard_link(scratch.InWork("fe/fastecho.dat"), scratch.InWork("fe/hard.fst"));
  scratch.WriteFile("fe/other.fst", "another file");
  EXPECT_EQ(0, RunCheck(check, drive.root(), output)) << ReadText(output);
  fs::remove(scratch.InWork("fe/hard.fst"));
  fs::remove(scratch.InWork("fe/other.fst"));

  const std::string fastEchoDir = "FastEchoDir=" + drive.root();
  const std::string reportDir = "ReportDir=" + drive.root();
  {
    SCOPED_TRACE("nodes.fst a link to fastecho.dat");
    scratch.WriteSettings({"[main]", fastEchoDir, reportDir, "MakeReport=N"});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
    EXPECT_TRUE(SameBytes(f.StatBytes(), ReadText(scratch.InWork("fe/fastecho.dat"))));
  }
  {
    SCOPED_TRACE("a whole run with the reset");
    fs::remove(scratch.InWork("fe/nodes.fst"));
    scratch.WriteSettings({"[main]", fastEchoDir, reportDir, "MakeReport=N", "ResetData=YES"});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_NE(std::string::npos, result.standardOutput.find(StatusLine("Finished.")));
    EXPECT_TRUE(fs::is_regular_file(scratch.InWork("fe/nodes.fst")));
    EXPECT_TRUE(SameBytes(ResetStatBytes(f), ReadText(scratch.InWork("fe/fastecho.dat"))));
    EXPECT_TRUE(SameBytes(f.StatBytes(), ReadText(scratch.InWork("fastecho.$$$"))));
  }
  {
    SCOPED_TRACE("fastecho.dat a link to fastecho.cfg");
    const std::string both = ValidAsConfigAndStatistics();
    fs::remove(scratch.InWork("fe/fastecho.dat"));
    fs::remove(scratch.InWork("fastecho.$$$"));
    scratch.WriteFile("fe/fastecho.cfg", both);
    fs::create_symlink(scratch.InWork("fe/fastecho.cfg"), scratch.InWork("fe/fastecho.dat"));
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ("Runtime error 5 at 000202C0 TID=1.\r\n", result.standardError);
    EXPECT_TRUE(SameBytes(both, ReadText(scratch.InWork("fe/fastecho.cfg"))));
    EXPECT_FALSE(fs::exists(scratch.InWork("fastecho.$$$")));
  }
}

}  // namespace
}  // namespace tavrin::testing
