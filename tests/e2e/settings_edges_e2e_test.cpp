// Settings files at the edges of their format, on both builds: lines that
// end with LF alone, a directory value of the full length, and a file saved
// as UTF-8 that names folders beyond ASCII, and one saved without a mark
// that names them in the ANSI code page.

#include <gtest/gtest.h>

#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

bool UnderWine() { return !TheProgram().runner.empty(); }

// Written by a Unix editor: lines end with LF alone. The POSIX build reads
// them as lines; the Windows build keeps the DOS rule, so the whole file is
// one line, no section is found and every report is made, without a reset.
TEST(SettingsFile, LineFeedLineEndsAreLinesOnlyOnPosix) {
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  scratch.WriteFile("tavrin.ini", "[main]\nMakeReport=N\nResetData=YES\n");
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  const bool posix = !UnderWine();
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines(posix ? "N" : "ZIEND") + StatusLine("Finished."),
                          result.standardOutput));
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(posix ? ResetStatBytes(f) : f.StatBytes(), after.at("fastecho.dat"));
  EXPECT_EQ(posix ? 1u : 0u, after.count("fastecho.$$$"));
  EXPECT_EQ(posix ? 0u : 1u, after.count("Import.fst"));
}

// A directory value of exactly 127 characters still gets its backslash: the
// FastEcho files are found inside it and the reports are written there.
TEST(SettingsFile, DirectoryOfTheFullLengthGetsItsBackslash) {
  const std::string directory(127, 'd');
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f, directory);
  scratch.WriteSettings(
      {"[main]", "FastEchoDir=" + directory, "ReportDir=" + directory, "MakeReport=N"});
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Finished."),
                          result.standardOutput));
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(1u, after.count(directory + "/nodes.fst"));
  EXPECT_EQ(0u, after.count(directory + "nodes.fst"));
}

// Saved by Windows Notepad as UTF-8: a byte-order mark before [main]. Both
// builds skip it, so the settings, the reset among them, are taken.
TEST(SettingsFile, AByteOrderMarkBeforeTheSectionIsSkipped) {
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  scratch.WriteFile("tavrin.ini", "\xEF\xBB\xBF[main]\r\nMakeReport=N\r\nResetData=YES\r\n");
  ExpectLinkReportAndReset(f, scratch, scratch.Run());
}

// Saved by Notepad as UTF-8, with its mark, naming folders in UTF-8, as the
// folders' names are on this Linux system. "Gruesse" spelt with u umlaut
// and sharp s is in code page 1252, the ANSI code page of the Windows build
// under wine: both builds find
// the FastEcho files there and write the report into it. An Omega is not in
// 1252: the Windows build finds no such folder, not even the look-alike
// "Omega" beside it, where the POSIX build, whose names are UTF-8 bytes as
// the file gives them, finds it.
TEST(SettingsFile, AUtf8FileNamesFoldersBeyondAscii) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string gruesse =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  const std::string omega = "\xCE\xA9mega";
  const FastEchoFixture f = LinkReportExample();
  for (const std::string& folder : {gruesse, omega}) {
    SCOPED_TRACE(folder);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f, folder);
    scratch.WriteFastEchoFiles(f, "Omega");
    scratch.WriteFile("tavrin.ini", bom + "[main]\r\nFastEchoDir=" + folder +
                                        "\r\nReportDir=" + folder + "\r\nMakeReport=N\r\n");
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    const FileTree after = scratch.Snapshot();
    EXPECT_EQ(0u, after.count("Omega/nodes.fst"));
    if (folder == omega && UnderWine()) {
      EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() +
                                  StatusLine("Checking free space...  OK. ") +
                                  " \xFE Reading FastEcho configuration file..." +
                                  "FastEcho config file not found.\r\n",
                              result.standardOutput));
      EXPECT_EQ(0u, after.count(folder + "/nodes.fst"));
      continue;
    }
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                                StageLines("N") + StatusLine("Finished."),
                            result.standardOutput));
    EXPECT_EQ(1u, after.count(folder + "/nodes.fst"));
  }
}

// Saved without a mark, as a Windows editor saves text in the ANSI code
// page: its bytes beyond ASCII are names of that code page, not UTF-8. The
// Windows build takes "Gruesse" spelt in 1252 as it stands and finds the
// folder (whose name on this Linux system wine spells in UTF-8); the POSIX
// build takes the bytes as the name, as it takes any.
TEST(SettingsFile, AFileWithoutAMarkNamesFoldersInTheAnsiCodePage) {
  const std::string ansi =
      "Gr\xFC\xDF"
      "e";
  const std::string onDisk = UnderWine() ? "Gr\xC3\xBC\xC3\x9F"
                                           "e"
                                         : ansi;
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f, onDisk);
  scratch.WriteFile("tavrin.ini", "[main]\r\nFastEchoDir=" + ansi + "\r\nReportDir=" + ansi +
                                      "\r\nMakeReport=N\r\n");
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Finished."),
                          result.standardOutput));
  EXPECT_EQ(1u, scratch.Snapshot().count(onDisk + "/nodes.fst"));
}

}  // namespace
}  // namespace tavrin::testing
