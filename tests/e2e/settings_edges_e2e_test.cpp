// Settings files at the edges of their format, on both builds: lines that
// end with LF alone, and a directory value of the full length.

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

}  // namespace
}  // namespace tavrin::testing
