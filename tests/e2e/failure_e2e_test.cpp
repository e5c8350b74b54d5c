// Runs of the built program that stop early or lose their backup: checked
// faults of the FastEcho files, a run-time error, and a backup copy that
// cannot be made while the reset still goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/golden.h"

namespace tavrin::testing {
namespace {

constexpr char kReadOnlySkip[] =
    "as root, wine ignores read-only attributes, so nothing can be made read-only "
    "for the program";

FastEchoFixture ResetFixture() {
  FastEchoFixture f = ImportExportExample();
  f.nodeStats = LinkReportExample().nodeStats;
  f.areaStats[0].year = 1975;
  return f;
}

std::string CheckingFreeSpace() { return " \xFE Checking free space... "; }

std::string ReadingConfiguration() {
  return CheckingFreeSpace() + " OK. \r\n \xFE Reading FastEcho configuration file...";
}

struct Fault {
  const char* name;
  std::function<void(ScratchFolder&)> damage;
  std::string expected;  // console after the settings line
};

// Every checked fault ends the run with its message where the status line
// stands and exit code 0, before any report or the reset: the folder is
// left exactly as it was.
void ExpectFaultsEndTheRun(const std::vector<Fault>& faults) {
  for (const Fault& c : faults) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(ResetFixture());
    scratch.WriteSettings({"[main]", "ResetData=YES"});
    c.damage(scratch);
    const FileTree before = scratch.Snapshot();
    const ProgramResult result = scratch.Run();
    const ::testing::AssertionResult ran = RanToItsEnd(result);
    EXPECT_TRUE(ran);
    if (!ran) continue;  // nothing else is worth comparing
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + c.expected,
                            result.standardOutput));
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, result.exitCode);
    ExpectSameTree(before, scratch.Snapshot());
  }
}

TEST(CheckedFault, EndsWithItsMessageAndExitCodeZero) {
  const auto removeFile = [](const char* name) {
    return [name](ScratchFolder& s) { std::filesystem::remove(s.InWork(name)); };
  };
  FastEchoFixture tooManyAreas = ResetFixture();
  tooManyAreas.areaStats.resize(4097);
  ExpectFaultsEndTheRun({
      {"fastecho.dat missing", removeFile("fastecho.dat"),
       ReadingConfiguration() + "Data file not found.\r\n"},
      {"fastecho.cfg missing", removeFile("fastecho.cfg"),
       ReadingConfiguration() + "FastEcho config file not found.\r\n"},
      {"FastEchoDir names a missing folder",
       [](ScratchFolder& s) {
         s.WriteSettings({"[main]", "FastEchoDir=nowhere", "ResetData=YES"});
       },
       ReadingConfiguration() + "FastEcho config file not found.\r\n"},
      {"configuration revision 5",
       [](ScratchFolder& s) {
         FastEchoFixture f = ResetFixture();
         f.revision = 5;
         s.WriteFile("fastecho.cfg", f.ConfigBytes());
       },
       ReadingConfiguration() + "Config revision does not match.\r\n"},
      {"statistics file a byte too long",
       [](ScratchFolder& s) {
         std::string bytes = ResetFixture().StatBytes();
         Append(bytes, 1);
         s.WriteFile("fastecho.dat", bytes);
       },
       ReadingConfiguration() + "Number of nodes/areas does not match original.\r\n"},
      {"4097 statistics areas",
       [tooManyAreas](ScratchFolder& s) { s.WriteFile("fastecho.dat", tooManyAreas.StatBytes()); },
       ReadingConfiguration() + " OK.\r\nInteger is out of range.\r\n"},
  });
}

TEST(CheckedFault, ReadOnlyFastEchoFileCountsAsMissing) {
  if (TheProgram().IgnoresReadOnly()) GTEST_SKIP() << kReadOnlySkip;
  ExpectFaultsEndTheRun({
      {"read-only fastecho.cfg", [](ScratchFolder& s) { s.MakeReadOnly("fastecho.cfg"); },
       ReadingConfiguration() + "FastEcho config file not found.\r\n"},
      {"read-only fastecho.dat", [](ScratchFolder& s) { s.MakeReadOnly("fastecho.dat"); },
       ReadingConfiguration() + "Data file not found.\r\n"},
  });
}

// A report that cannot be created ends the run on the spot: no message, the
// error line on standard error with the Windows error number as exit code,
// and no later stage, so the reset does not happen either.
TEST(RunTimeError, ReportThatCannotBeCreatedEndsTheRunBeforeTheReset) {
  struct Case {
    const char* name;
    const char* reportDir;
    std::function<void(ScratchFolder&)> prepare;
    int error;  // ERROR_PATH_NOT_FOUND 3, ERROR_ACCESS_DENIED 5
  };
  const Case cases[] = {
      {"ReportDir names a missing folder", "nowhere", [](ScratchFolder&) {}, 3},
      {"ReportDir names a missing folder inside another", "out\\nowhere\\",
       [](ScratchFolder& s) { s.MakeFolder("out"); }, 3},
      {"ReportDir names a file", "taken",
       [](ScratchFolder& s) { s.WriteFile("taken", "a file, not a folder\r\n"); }, 3},
      {"the report's name is taken by a folder", "",
       [](ScratchFolder& s) { s.MakeFolder("nodes.fst"); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(ResetFixture());
    scratch.WriteSettings(
        {"[main]", std::string("ReportDir=") + c.reportDir, "MakeReport=N", "ResetData=YES"});
    c.prepare(scratch);
    const FileTree before = scratch.Snapshot();
    const ProgramResult result = scratch.Run();
    const ::testing::AssertionResult ran = RanToItsEnd(result);
    EXPECT_TRUE(ran);
    if (!ran) continue;  // nothing else is worth comparing
    EXPECT_TRUE(SameConsole(
        ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
            StatusLine("Zero traffic report skipped.") + StatusLine("Import report skipped.") +
            StatusLine("Export report skipped.") + StatusLine("Making link systems report."),
        result.standardOutput));
    EXPECT_EQ("Runtime error " + std::to_string(c.error) + " at 00030010 TID=1.\r\n",
              result.standardError);
    EXPECT_EQ(c.error, result.exitCode);
    ExpectSameTree(before, scratch.Snapshot());
  }
}

struct BackupCase {
  const char* name;
  std::function<void(ScratchFolder&)> prepare;
  bool backupMade;
};

// The backup copy goes to the working folder; whether it could be made is
// never looked at, and the counters are cleared either way.
void ExpectResetWithBackup(const BackupCase& c) {
  SCOPED_TRACE(c.name);
  const FastEchoFixture fixture = ResetFixture();
  ScratchFolder scratch;
  scratch.MakeFolder("out");
  scratch.WriteFastEchoFiles(fixture);
  scratch.WriteSettings({"[main]", "ReportDir=out", "MakeReport=N", "ResetData=YES"});
  c.prepare(scratch);
  FileTree expected = scratch.Snapshot();
  if (c.backupMade) expected["fastecho.$$$"] = expected["fastecho.dat"];
  expected["fastecho.dat"] = ResetStatBytes(fixture);
  expected["out/nodes.fst"] = ReadGoldenFile("link_report_example", "nodes.fst");

  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                              StageLines("N") + StatusLine("Finished."),
                          result.standardOutput));
  EXPECT_EQ("", result.standardError);
  EXPECT_EQ(0, result.exitCode);
  ExpectSameTree(expected, scratch.Snapshot());
}

TEST(StatisticsReset, BackupReplacesOrFailsSilently) {
  const BackupCase cases[] = {
      {"an older backup is replaced",
       [](ScratchFolder& s) { s.WriteFile("fastecho.$$$", "an older, longer backup file\r\n"); },
       true},
      {"the backup name is taken by a folder",
       [](ScratchFolder& s) { s.MakeFolder("fastecho.$$$"); }, false},
  };
  for (const BackupCase& c : cases) ExpectResetWithBackup(c);
}

// A read-only earlier backup is kept as it was, as a read-only folder keeps
// out a new one; a writable earlier backup in a read-only folder is written
// in place.
TEST(StatisticsReset, AReadOnlyBackupIsKeptAndAWritableOneInAReadOnlyFolderWrittenInPlace) {
  if (TheProgram().IgnoresReadOnly()) GTEST_SKIP() << kReadOnlySkip;
  const BackupCase cases[] = {
      {"read-only working folder", [](ScratchFolder& s) { s.MakeReadOnly(""); }, false},
      {"read-only working folder, writable earlier backup",
       [](ScratchFolder& s) {
         s.WriteFile("fastecho.$$$", "an older, longer backup file\r\n");
         s.MakeReadOnly("");
       },
       true},
      {"read-only earlier backup",
       [](ScratchFolder& s) {
         s.WriteFile("fastecho.$$$", "an older backup, read-only\r\n");
         s.MakeReadOnly("fastecho.$$$");
       },
       false},
  };
  for (const BackupCase& c : cases) ExpectResetWithBackup(c);
}

// A report or the backup whose name is a link to a FastEcho file: the report
// is refused with access denied before anything is emptied; the backup
// replaces the link itself and the reset goes on. fastecho.cfg keeps every
// byte. Wine, as Windows does for a hard link, refuses to rename over a
// name whose file is open (a Unix symbolic link counts as its target
// there): the backup then fails, silently, and the link is left as it was.
TEST(LinkedOutputs, NeverEmptyAFastEchoFile) {
  namespace fs = std::filesystem;
  struct Case {
    std::string output;  // in the working folder
    std::string target;  // in fe/
    bool hard;
  };
  std::vector<Case> cases;
  for (const char* output : {"rep/Import.fst", "fastecho.$$$"}) {
    for (const char* target : {"fastecho.cfg", "fastecho.dat"}) {
      for (const bool hard : {false, true}) cases.push_back({output, target, hard});
    }
  }
  const bool renameOverOpenFileRefused = !TheProgram().runner.empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + (c.hard ? " hard link to " : " symbolic link to ") + c.target);
    ScratchFolder scratch;
    const FastEchoFixture f = ResetFixture();
    scratch.WriteFastEchoFiles(f, "fe");
    scratch.MakeFolder("rep");
    scratch.WriteSettings({"[main]", "FastEchoDir=fe", "ReportDir=rep", "ResetData=YES"});
    const std::string target = scratch.InWork("fe/" + c.target);
    const std::string output = scratch.InWork(c.output);
    if (c.hard) {
      fs::create_hard_link(target, output);
    } else {
      fs::create_symlink(target, output);
    }
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    const FileTree after = scratch.Snapshot();
    EXPECT_TRUE(SameBytes(f.ConfigBytes(), after.at("fe/fastecho.cfg")));
    const bool replaced = c.output == "fastecho.$$$" && !renameOverOpenFileRefused;
    if (c.output != "fastecho.$$$") {
      EXPECT_EQ(5, result.exitCode);
      EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
      EXPECT_TRUE(SameBytes(f.StatBytes(), after.at("fe/fastecho.dat")));
    } else {
      EXPECT_EQ(0, result.exitCode);
      EXPECT_EQ("", result.standardError);
      EXPECT_NE(std::string::npos, result.standardOutput.find(StatusLine("Finished.")));
      EXPECT_TRUE(SameBytes(ResetStatBytes(f), after.at("fe/fastecho.dat")));
      if (replaced) {
        EXPECT_TRUE(SameBytes(f.StatBytes(), after.at("fastecho.$$$")));
      }
      for (const auto& [name, bytes] : after) {
        EXPECT_EQ(std::string::npos, name.find(".TMP")) << name << ": no temporary file is left";
      }
    }
    if (replaced) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
      EXPECT_FALSE(fs::equivalent(target, output)) << "the link is replaced";
    } else {
      EXPECT_EQ(!c.hard, fs::is_symlink(fs::symlink_status(output)));
      EXPECT_TRUE(fs::equivalent(target, output)) << "the link is left as it was";
    }
  }
}

// FastEcho renames a new fastecho.dat over the one the run has open while
// the run writes its first report, and the next report's name is a
// symbolic link to fastecho.dat, so it now leads to the new file: refused
// as a link to the open file is, and the new file keeps every byte. The
// first report goes into a pipe of one page that the test does not drain
// until the rename is done, which holds the run in its write.
TEST(LinkedOutputs, AReportLinkedToAFastEchoDatRenamedOverTheOpenOneIsRefused) {
  if (!TheProgram().runner.empty()) GTEST_SKIP() << "a pipe by name is a POSIX matter";
  ScratchFolder scratch;
  FastEchoFixture f = ImportExportExample();
  // Enough areas without traffic for the first report to fill the pipe.
  for (std::uint16_t n = 1; n <= 200; ++n) {
    const auto number = static_cast<std::uint16_t>(1000 + n);
    f.areas.push_back({"QUIET.AREA." + std::to_string(n), number, kEchoArea, 0});
    f.areaStats.push_back(Filled(AreaStatRecord{.areaNumber = number}));
  }
  scratch.WriteFastEchoFiles(f, "fe");
  scratch.MakeFolder("rep");
  scratch.WriteSettings({"[main]", "FastEchoDir=fe", "ReportDir=rep"});
  const std::string pipe = scratch.InWork("rep/empty.fst");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  std::filesystem::create_symlink(scratch.InWork("fe/fastecho.dat"),
                                  scratch.InWork("rep/Import.fst"));
  // Open before the run, so that its open for writing finds a reader.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_LE(0, reader);
  ASSERT_LE(0, fcntl(reader, F_SETPIPE_SZ, 4096));
  ProgramResult result;
  std::thread run([&] { result = scratch.Run(); });
  pollfd ready = {reader, POLLIN, 0};
  const bool written = poll(&ready, 1, 30000) == 1;
  const std::string renamed = "a new fastecho.dat, renamed over the open one\r\n";
  scratch.WriteFile("fe/fastecho.new", renamed);
  scratch.Rename("fe/fastecho.new", "fe/fastecho.dat");
  // Drained to the end, so that the run goes on whatever happened.
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) != 0;) {
    if (got > 0) report.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR && errno != EAGAIN) break;
  }
  run.join();
  close(reader);
  ASSERT_TRUE(written) << "the first report was never written";
  ASSERT_GT(report.size(), 4096u) << "the first report did not fill the pipe";
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(5, result.exitCode);
  EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
  const FileTree after = scratch.Snapshot();
  EXPECT_EQ(renamed, after.at("fe/fastecho.dat"));
  EXPECT_TRUE(SameBytes(f.ConfigBytes(), after.at("fe/fastecho.cfg")));
}

// fastecho.dat a link to fastecho.cfg, whose bytes are valid as both: the
// reports are made from it, the reset is refused with error 5 before any
// backup, and fastecho.cfg keeps every byte.
TEST(LinkedInputs, FastEchoDatThatIsFastEchoCfgIsNeverReset) {
  const std::string both = ValidAsConfigAndStatistics();
  ASSERT_EQ(64u + 180u * 26u, both.size());
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ScratchFolder scratch;
    scratch.WriteFile("fastecho.cfg", both);
    if (hard) {
      std::filesystem::create_hard_link(scratch.InWork("fastecho.cfg"),
                                        scratch.InWork("fastecho.dat"));
    } else {
      std::filesystem::create_symlink(scratch.InWork("fastecho.cfg"),
                                      scratch.InWork("fastecho.dat"));
    }
    scratch.WriteSettings({"[main]", "MakeReport=N", "ResetData=YES"});
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ("Runtime error 5 at 000202C0 TID=1.\r\n", result.standardError);
    const FileTree after = scratch.Snapshot();
    EXPECT_TRUE(SameBytes(both, after.at("fastecho.cfg")));
    EXPECT_EQ(1u, after.count("nodes.fst"));
    EXPECT_EQ(0u, after.count("fastecho.$$$"));
    for (const auto& [name, bytes] : after) {
      EXPECT_EQ(std::string::npos, name.find(".TMP")) << name << ": no temporary file is left";
    }
  }
}

// A report that is a link to /dev/null, the usual way to drop an output,
// is written into it: neither checked nor emptied, and the run goes on to
// its reset.
TEST(LinkedOutputs, AReportLinkedToDevNullIsOnlyWritten) {
  ScratchFolder scratch;
  const FastEchoFixture f = ResetFixture();
  scratch.WriteFastEchoFiles(f);
  scratch.WriteSettings({"[main]", "MakeReport=ND", "ResetData=YES"});
  std::filesystem::create_symlink("/dev/null", scratch.InWork("dead.fst"));
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_EQ("", result.standardError);
  EXPECT_NE(std::string::npos, result.standardOutput.find(StatusLine("Finished.")));
  const FileTree after = scratch.Snapshot();
  EXPECT_TRUE(SameBytes(ResetStatBytes(f), after.at("fastecho.dat")));
  EXPECT_TRUE(SameBytes(f.StatBytes(), after.at("fastecho.$$$")));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.InWork("dead.fst")));
}

}  // namespace
}  // namespace tavrin::testing
