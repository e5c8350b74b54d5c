/*
 * Runs the whole program over small FastEcho files held in memory and checks the course of a run:
 * title, settings, validation, the reports in their fixed order, the closing of the files and the
 * last line. Faults found in the FastEcho files end a run with a message and exit code 0, while
 * failures of the platform end it with a run-time error line and that error's number as exit code.
 * A test installs files on the shared MemoryPlatform, damages them or sets a fault or hook, calls
 * RunToEnd, and then reads console, operation log and files back.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// The order is that of the run (Z, I, E, N, D), whatever the order of the letters in MakeReport.
std::string MakingAllLines() {
  return StatusLine("Making zero traffic report.") + StatusLine("Making import report.") +
         StatusLine("Making export report.") + StatusLine("Making link systems report.") +
         StatusLine("Making dead areas report.");
}

// The platform's state is static and outlives a test, so SetUp clears it before each one. It does
// so once per test: those that loop over a table call Reset again for each case.
class RunSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoryPlatform::Reset(); }
};

// Without TAVRIN.INI the defaults apply, and they make every report in the current folder. The
// whole console is compared, so an extra, missing or misplaced line fails.
TEST_F(RunSequenceTest, CompleteRunWithoutSettingsFileMakesEveryReport) {
  InstallFastEchoFiles(SmallFixture());
  const RunResult result = RunToEnd();
  EXPECT_EQ(ExpectedTitleScreen() + NoSettingsLine() + ExpectedValidationLines() +
                MakingAllLines() + StatusLine("Finished."),
            result.console);
  EXPECT_EQ("", result.standardError);
  EXPECT_EQ(0, result.exitCode);
  // Counts what the run still holds open on the platform, so a handle lost on the normal path
  // shows here.
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  for (const char* name : {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"}) {
    EXPECT_TRUE(MemoryPlatform::HasFile(name)) << name;
  }
  // Without ResetData=YES the counters are not reset, so the reset's file does not appear.
  EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
}

TEST_F(RunSequenceTest, LettersDecideEachStageLineInAFixedOrder) {
  struct Case {
    const char* name;
    const char* letters;
    std::string lines;
    std::vector<std::string> reports;
  };
  // X is the letter of no report, so that case skips all five; DNZEI names all five in another
  // order than the run's and must give the same lines as the default.
  const Case cases[] = {
      {"only D",
       "D",
       StatusLine("Zero traffic report skipped.") + StatusLine("Import report skipped.") +
           StatusLine("Export report skipped.") + StatusLine("Link systems report skipped.") +
           StatusLine("Making dead areas report."),
       {"dead.fst"}},
      {"none",
       "X",
       StatusLine("Zero traffic report skipped.") + StatusLine("Import report skipped.") +
           StatusLine("Export report skipped.") + StatusLine("Link systems report skipped.") +
           StatusLine("Dead areas report skipped."),
       {}},
      {"any order",
       "DNZEI",
       MakingAllLines(),
       {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"}},
      {"import and links",
       "NI",
       StatusLine("Zero traffic report skipped.") + StatusLine("Making import report.") +
           StatusLine("Export report skipped.") + StatusLine("Making link systems report.") +
           StatusLine("Dead areas report skipped."),
       {"Import.fst", "nodes.fst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a report made by the case before would still be there and be counted for this
    // one.
    MemoryPlatform::Reset();
    InstallFastEchoFiles(SmallFixture());
    InstallSettings({"[main]", std::string("MakeReport=") + c.letters});
    const RunResult result = RunToEnd();
    EXPECT_EQ(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() + c.lines +
                  StatusLine("Finished."),
              result.console);
    EXPECT_EQ(0, result.exitCode);
    std::vector<std::string> reports;
    for (const std::string& name : MemoryPlatform::FileNames()) {
      // The length test comes first because size() - 4 would wrap around for a shorter name.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".fst") reports.push_back(name);
    }
    std::vector<std::string> expected = c.reports;
    // c.reports stands in the order of the run and FileNames in its own. Sorting both the same
    // way, with the capital of Import.fst before dead.fst, compares them as sets.
    std::sort(expected.begin(), expected.end());
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(expected, reports);
  }
}

// The tables and the tag width are built whether or not a report is made, so a damaged record is
// met in a run that skips all reports too. The exact list of reads pins this down.
TEST_F(RunSequenceTest, SkippedReportsStillReadEveryAreaRecord) {
  const FastEchoFixture f = SmallFixture();
  InstallFastEchoFiles(f);
  InstallSettings({"[main]", "MakeReport=X"});
  // Without the images every record read reaches the files, where it shows.
  // The second memory request of a run, after the buffer of fastecho.cfg's
  // header, is the image of the configuration records; refused, it is
  // followed at once by the request for the image of the statistics records.
  MemoryPlatform::Fail(Second(Operation::kObtainMemory), 0);
  MemoryPlatform::Fail(Third(Operation::kObtainMemory), 0);
  const RunResult result = RunToEnd();
  // Refusing the two images must not end the run: it reads the records one by one instead.
  ASSERT_EQ(0, result.exitCode) << result.standardError;

  std::vector<FileRead> reads;
  for (const FileRead& read : MemoryPlatform::FileReads()) {
    // The settings file is read as well, but its reads are not the subject here.
    if (read.name != "tavrin.ini") reads.push_back(read);
  }
  // Record i of the areas, counted from 1; the offset comes from the fixture, 190 bytes is one
  // record.
  const auto area = [&](std::size_t i) {
    return FileRead{"fastecho.cfg", f.AreaRecordOffset(i), 190};
  };
  // The same for the statistics of area i, 26 bytes each.
  const auto stat = [&](std::size_t i) {
    return FileRead{"fastecho.dat", f.AreaStatOffset(i), 26};
  };
  // Position, size and order must all agree, so a read that is added, dropped or moved fails. Only
  // area 1 has traffic, so only its configuration record is read again for the tag width.
  const std::vector<FileRead> expected = {
      {"fastecho.cfg", 0, 4644},
      {"fastecho.dat", 0, 64},
      // The configuration table, then the statistics table.
      area(1),
      area(2),
      stat(1),
      stat(2),
      // The tag width: every AreaStat, and the area record of one with traffic.
      stat(1),
      area(1),
      stat(2)};
  EXPECT_EQ(expected, reads);
}

// Colours come before the text they colour: the title's four, then light
// grey for everything from the compile line on, and light grey again right
// before the last line.
TEST_F(RunSequenceTest, TitleAndLastLineHaveTheirColours) {
  InstallFastEchoFiles(SmallFixture());
  const RunResult result = RunToEnd();
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Operation::kPrepareConsole, log[0]);

  // Each position is the number of console bytes written before the colour changes. The first is
  // 5, the length of "TAVRN"; the second is 5 + 18 + 34 = 57, with CR LF counted in the 34.
  const std::size_t line1 = std::string("TAVRN").size();
  const std::size_t line2 = line1 + 18 + std::string("Fastecho 1.46 Statistics-utility\r\n").size();
  const std::size_t line3 =
      line2 +
      std::string("Traffic of FastEcho echo areas and links, read from its own files.\r\n").size();
  const std::size_t line4 =
      line3 +
      std::string("Framed text reports; optionally resets the counters afterwards.\r\n").size();
  // The last change is expected right where the closing line begins, counted back from the end of
  // the console.
  const std::size_t last = result.console.size() - StatusLine("Finished.").size();
  struct Change {
    std::size_t at;
    Operation operation;
    // -1 marks an operation that has no colour, the clearing of the console.
    int colour;
  };
  const Change expected[] = {
      {0, Operation::kClearConsole, -1},      {0, Operation::kSetBackground, 0},
      {0, Operation::kSetForeground, 15},     {line1, Operation::kSetForeground, 11},
      {line2, Operation::kSetForeground, 14}, {line3, Operation::kSetForeground, 10},
      {line4, Operation::kSetForeground, 7},  {last, Operation::kSetForeground, 7},
  };
  const std::vector<ConsoleColourChange>& changes = MemoryPlatform::ConsoleColourChanges();
  // Has to stop the test on a difference, because the loop below indexes both lists by one
  // counter.
  ASSERT_EQ(std::size(expected), changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].at, changes[i].consoleOffset);
    EXPECT_EQ(expected[i].operation, changes[i].operation);
    EXPECT_EQ(expected[i].colour, changes[i].colour);
  }
  // Nothing follows the last line, neither a change of colour nor the closing of a file.
  EXPECT_EQ(Operation::kWriteConsole, log.back());
}

// Every checked fault of the FastEcho files: its message where the status
// line stands, exit code 0, and nothing left open.
TEST_F(RunSequenceTest, ValidationFaultsEndWithTheirMessage) {
  // Each of these three texts continues the one before it, so a case shows by its prefix how far
  // the validation got. A fault after valid has passed every size and revision check.
  const std::string freeSpace = " \xFE Checking free space... ";
  const std::string reading = freeSpace + " OK. \r\n \xFE Reading FastEcho configuration file...";
  const std::string valid = reading + " OK.\r\n";
  struct Case {
    const char* name;
    // Called after the intact files are installed, so each case damages one thing in an otherwise
    // good system.
    std::function<void()> damage;
    std::string expected;
  };
  // These read the file when a case's damage runs, not when the table is built, at which time the
  // files are not installed yet.
  const auto config = [] { return MemoryPlatform::FileBytes("fastecho.cfg"); };
  const auto stat = [] { return MemoryPlatform::FileBytes("fastecho.dat"); };
  // The numbers lie one step outside what passes: the free space needs 106496 bytes, the headers
  // 4644 and 64 bytes. A read-only file gets the same message as a missing one.
  const Case cases[] = {
      {"free space below the minimum", [] { MemoryPlatform::SetFreeSpace(106495); },
       freeSpace + "Not enough drive space.\r\n"},
      {"free space unknown", [] { MemoryPlatform::SetFreeSpace(std::nullopt); },
       freeSpace + "Not enough drive space.\r\n"},
      {"config missing", [] { MemoryPlatform::RemoveFile("fastecho.cfg"); },
       reading + "FastEcho config file not found.\r\n"},
      {"config read-only",
       [&] { MemoryPlatform::SetFile("fastecho.cfg", config(), /*readOnly=*/true); },
       reading + "FastEcho config file not found.\r\n"},
      {"data missing", [] { MemoryPlatform::RemoveFile("fastecho.dat"); },
       reading + "Data file not found.\r\n"},
      {"data read-only", [&] { MemoryPlatform::SetFile("fastecho.dat", stat(), true); },
       reading + "Data file not found.\r\n"},
      {"config of 4643 bytes",
       [] { MemoryPlatform::SetFile("fastecho.cfg", std::string(4643, '\0')); },
       reading + "Wrong or corrupted config file.\r\n"},
      {"config one byte long",
       [&] {
         // The file's size has to agree exactly with what its header counts, so a single byte too
         // many is refused, as is one too few.
         std::string bytes = config();
         Append(bytes, 1);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Wrong config file contents.\r\n"},
      {"config one byte short",
       [&] {
         std::string bytes = config();
         Truncate(bytes, bytes.size() - 1);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Wrong config file contents.\r\n"},
      {"revision 5",
       [&] {
         std::string bytes = config();
         SetByte(bytes, 0, 5);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Config revision does not match.\r\n"},
      {"revision 7: a later FastEcho's layout is no more ours than an earlier one's",
       [&] {
         std::string bytes = config();
         SetByte(bytes, 0, 7);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Config revision does not match.\r\n"},
      {"revision 262, with 6 in its low byte",
       [&] {
         // Byte 1 is the high byte of the revision: 1 * 256 + 6 = 262. A check of the low byte
         // alone would let it through.
         std::string bytes = config();
         SetByte(bytes, 1, 1);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Config revision does not match.\r\n"},
      {"revision 5 and a byte too many: size first",
       [&] {
         // Two faults at once, to fix the order of the checks: the message is the one about the
         // size, not the one about the revision.
         std::string bytes = config();
         SetByte(bytes, 0, 5);
         Append(bytes, 1);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       reading + "Wrong config file contents.\r\n"},
      {"data of 63 bytes", [] { MemoryPlatform::SetFile("fastecho.dat", std::string(63, '\0')); },
       reading + "Wrong or corrupted data file.\r\n"},
      {"data one byte long",
       [&] {
         std::string bytes = stat();
         Append(bytes, 1);
         MemoryPlatform::SetFile("fastecho.dat", bytes);
       },
       reading + "Number of nodes/areas does not match original.\r\n"},
      {"data one byte short",
       [&] {
         std::string bytes = stat();
         Truncate(bytes, bytes.size() - 1);
         MemoryPlatform::SetFile("fastecho.dat", bytes);
       },
       reading + "Number of nodes/areas does not match original.\r\n"},
      {"4097 areas",
       [] {
         // StatBytes writes a file whose size fits its counts, so the size check passes and OK is
         // printed. Only the limit of 4096 areas then stops the run.
         FastEchoFixture f;
         f.areaStats.resize(4097);
         MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
       },
       valid + "Integer is out of range.\r\n"},
      {"1025 links",
       [] {
         FastEchoFixture f;
         f.nodeStats.resize(1025);
         MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
       },
       valid + "Integer is out of range.\r\n"},
      {"negative counts whose sizes cancel",
       [] {
         // The two sizes add up to 0, so a file of 64 bytes, the bare header, agrees with its
         // counts. The range check has to catch what the size check cannot.
         FastEchoFixture f;
         f.statNodeCount = -13;  // -468 bytes
         f.statAreaCount = 18;   // +468 bytes
         MemoryPlatform::SetFile("fastecho.dat", std::string(64, '\0'));
         std::string bytes = f.StatBytes();
         Truncate(bytes, 64);
         MemoryPlatform::SetFile("fastecho.dat", bytes);
       },
       valid + "Integer is out of range.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(SmallFixture());
    c.damage();
    const RunResult result = RunToEnd();
    // The console ends with the message: no report line and no "Finished." may follow it.
    EXPECT_EQ(ExpectedTitleScreen() + NoSettingsLine() + c.expected, result.console);
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
  }
}

// The one open is the failed attempt on fastecho.cfg; a second would be that of fastecho.dat. An
// open that failed gives no handle, so nothing is closed either.
TEST_F(RunSequenceTest, MissingConfigNeverOpensTheDataFile) {
  InstallFastEchoFiles(SmallFixture());
  MemoryPlatform::RemoveFile("fastecho.cfg");
  RunToEnd();
  const std::vector<Operation> log = MemoryPlatform::OperationLog();
  EXPECT_EQ(1, std::count(log.begin(), log.end(), Operation::kOpenShared));
  EXPECT_EQ(0, std::count(log.begin(), log.end(), Operation::kClose));
}

// fastecho.cfg is closed before fastecho.dat, and both after every report:
// at the end of a run and after a message alike.
TEST_F(RunSequenceTest, ClosesTheConfigurationFileBeforeTheDataFile) {
  const std::vector<std::string> both = {"fastecho.cfg", "fastecho.dat"};
  struct Case {
    const char* name;
    std::function<void()> damage;
    // All files closed in the run, in order, with the reports included.
    std::vector<std::string> closed;
  };
  // Each report is closed before the FastEcho files are, and a file that could not be opened is
  // not in the list.
  const Case cases[] = {
      {"complete run",
       [] {},
       {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst", "fastecho.cfg",
        "fastecho.dat"}},
      {"data missing", [] { MemoryPlatform::RemoveFile("fastecho.dat"); }, {"fastecho.cfg"}},
      {"config size disagrees",
       [] {
         // fastecho.dat is already open when the size of fastecho.cfg is checked, so this message,
         // too, has to close both.
         std::string bytes = MemoryPlatform::FileBytes("fastecho.cfg");
         Append(bytes, 1);
         MemoryPlatform::SetFile("fastecho.cfg", bytes);
       },
       both},
      {"data size disagrees",
       [] {
         std::string bytes = MemoryPlatform::FileBytes("fastecho.dat");
         Append(bytes, 1);
         MemoryPlatform::SetFile("fastecho.dat", bytes);
       },
       both},
      {"4097 areas, after OK",
       [] {
         // The refusal comes after the validation's OK, on a later path out of the run, and must
         // close the files in the same order.
         FastEchoFixture f;
         f.areaStats.resize(4097);
         MemoryPlatform::SetFile("fastecho.dat", f.StatBytes());
       },
       both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(SmallFixture());
    c.damage();
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(c.closed, MemoryPlatform::ClosedFiles());
  }
}

TEST_F(RunSequenceTest, LimitsAndOddLayoutsThatPass) {
  struct Case {
    const char* name;
    FastEchoFixture fixture;
    std::optional<std::int64_t> freeSpace;
  };
  // The largest counts allowed; one more of either is refused in
  // ValidationFaultsEndWithTheirMessage.
  FastEchoFixture largest;
  largest.nodeStats.resize(1024);
  largest.areaStats.resize(4096);
  // No links, no areas and maxAreas 0: a system without any record must still run to its end.
  FastEchoFixture headerOnly;
  headerOnly.maxAreas = 0;
  // 106496 is the smallest free space that passes. 5 << 30 is 5,368,709,120, more than 32 bits
  // hold, so it is shifted as a 64-bit number; a free space cut to 32 bits would be another value.
  const Case cases[] = {
      {"exactly the minimum free space", SmallFixture(), 106496},
      {"more than 4 GiB free", SmallFixture(), std::int64_t{5} << 30},
      {"4096 areas and 1024 links", largest, 1 << 30},
      {"bare headers", headerOnly, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    MemoryPlatform::SetFreeSpace(c.freeSpace);
    InstallFastEchoFiles(c.fixture);
    // No report is wanted: the test is about the validation and the building of the tables.
    InstallSettings({"[main]", "MakeReport=X"});
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_NE(std::string::npos, result.console.find(ExpectedValidationLines()));
    EXPECT_NE(std::string::npos, result.console.find(StatusLine("Finished.")));
  }
}

// A failure that is no checked fault gives one line on standard error with number and site, and
// the number is the exit code as well. The site tells which step failed, as with the two reads and
// the size query.
TEST_F(RunSequenceTest, UnexpectedFailuresEndWithTheRunTimeErrorLine) {
  struct Case {
    const char* name;
    Operation operation;
    // 0 makes a read come up short without an error of its own, which is reported as 100. Failed
    // memory is reported as 203, whatever number the system gave, here 8.
    platform::ErrorNumber error;
    std::string standardError;
    int exitCode;
  };
  const Case cases[] = {
      {"console write", Operation::kWriteConsole, 6, "Runtime error 6 at 00010010 TID=1.\r\n", 6},
      {"header read", Operation::kRead, 5, "Runtime error 5 at 00020030 TID=1.\r\n", 5},
      {"short header read", Operation::kRead, 0, "Runtime error 100 at 00020030 TID=1.\r\n", 100},
      {"size query", Operation::kQuerySize, 5, "Runtime error 5 at 00020010 TID=1.\r\n", 5},
      // The first request that the run cannot do without: the buffer of
      // fastecho.cfg's header.
      {"every memory request", Operation::kObtainMemory, 8,
       "Runtime error 203 at 000200D0 TID=1.\r\n", 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    InstallFastEchoFiles(SmallFixture());
    // Every call of the operation fails, so the site is that of the first one the run cannot do
    // without. No TAVRIN.INI is installed, hence the first read is that of the header of
    // fastecho.cfg.
    MemoryPlatform::FailEvery(c.operation, c.error);
    const RunResult result = RunToEnd();
    EXPECT_EQ(c.standardError, result.standardError);
    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(std::string::npos, result.console.find("Finished."));
  }
}

// With a settings file present, the first read that fails is that of TAVRIN.INI, and the site
// differs from the header's. An unreadable settings file is an error, while a missing one is not.
TEST_F(RunSequenceTest, SettingsReadErrorEndsTheRun) {
  InstallFastEchoFiles(SmallFixture());
  InstallSettings({"[main]", "MakeReport=D"});
  MemoryPlatform::FailEvery(Operation::kRead, 5);
  const RunResult result = RunToEnd();
  EXPECT_EQ("Runtime error 5 at 00010120 TID=1.\r\n", result.standardError);
  EXPECT_EQ(5, result.exitCode);
  // The status line stays unfinished: the error goes to standard error, and nothing is added to
  // the console.
  EXPECT_EQ(ExpectedTitleScreen() + " \xFE Reading TAVRIN.INI...", result.console);
}

// The standard streams are made safe before anything else; when that
// fails, the run ends there, before any file is opened.
TEST_F(RunSequenceTest, StartThatCannotSecureTheStandardStreamsOpensNothing) {
  InstallFastEchoFiles(SmallFixture());
  MemoryPlatform::Fail(First(Operation::kPrepareConsole), 4);
  const RunResult result = RunToEnd();
  EXPECT_EQ("Runtime error 4 at 00010020 TID=1.\r\n", result.standardError);
  EXPECT_EQ(4, result.exitCode);
  EXPECT_EQ("", result.console);
  // The whole log: the failed preparation and the error line, with no console write and no file
  // operation between or after.
  const std::vector<Operation> expected = {Operation::kPrepareConsole,
                                           Operation::kWriteStandardError};
  EXPECT_EQ(expected, MemoryPlatform::OperationLog());
}

// A report whose name is a link to a FastEcho file ends the run with access
// denied before it empties anything; the reports before it are made. Where
// the file system numbers no file, a lock tells the link.
TEST_F(RunSequenceTest, ReportLinkedToAFastEchoFileIsRefusedUntouched) {
  const FastEchoFixture f = SmallFixture();
  for (const bool numbers : {true, false}) {
    for (const char* target : {"fe/fastecho.cfg", "fe/fastecho.dat"}) {
      SCOPED_TRACE(std::string(target) + (numbers ? "" : ", no file numbers"));
      MemoryPlatform::Reset();
      // After Reset, which would put the platform back to its normal state. Without file numbers
      // the two names cannot be compared by number.
      MemoryPlatform::SetNoFileNumbers(!numbers);
      InstallFastEchoFiles(f, "fe/");
      InstallSettings({"[main]", "FastEchoDir=fe", "ReportDir=rep"});
      MemoryPlatform::AddDirectory("rep");
      // rep/Import.fst becomes a second name of the FastEcho file, so emptying the report would
      // empty that file.
      MemoryPlatform::LinkFile(target, "rep/Import.fst");
      const RunResult result = RunToEnd();
      EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
      EXPECT_EQ(5, result.exitCode);
      // empty.fst is the report before Import.fst and export.fst the one after it, so the two
      // lines show exactly where the run stopped.
      EXPECT_TRUE(MemoryPlatform::HasFile("rep/empty.fst"));
      EXPECT_FALSE(MemoryPlatform::HasFile("rep/export.fst"));
      // The bytes are compared in full, because an open that truncates would do its damage before
      // any check of the handle.
      EXPECT_EQ(f.ConfigBytes(), MemoryPlatform::FileBytes("fe/fastecho.cfg"));
      EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("fe/fastecho.dat"));
    }
  }
}

// A small system with its reports in rep/, and a folder old/ for other
// files.
void InstallReportSystem(const FastEchoFixture& f) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(f, "fe/");
  InstallSettings({"[main]", "FastEchoDir=fe", "ReportDir=rep"});
  MemoryPlatform::AddDirectory("rep");
  MemoryPlatform::AddDirectory("old");
}

// FastEcho renames a new file over fastecho.cfg or fastecho.dat after the
// run opened the old one, and a report name is a link that now leads to
// the new file, which the run has not open: it is refused as a link to an
// open one is, and the new file keeps every byte, also where only a lock
// can tell. A name that leads elsewhere, or no longer exists (on Windows,
// of a file deleted while the run holds it open, which refuses every open
// until then), does not stop the report.
TEST_F(RunSequenceTest, ReportLinkedToAFileRenamedOverAFastEchoNameIsRefused) {
  const FastEchoFixture f = SmallFixture();
  // A text that neither the fixture nor a report holds, so the comparisons below tell for certain
  // whose bytes are in a file.
  const std::string renamed = "a new file that FastEcho renamed over the old one";
  struct Case {
    const char* name;
    std::function<void()> change;  // right before the first report's open
    bool refused;
  };
  const Case cases[] = {
      {"a new fastecho.dat",
       [&] {
         // Replacing comes before linking, so the link leads to the new file and not to the one
         // that the run holds open.
         MemoryPlatform::ReplaceWithNewFile("fe/fastecho.dat", renamed);
         MemoryPlatform::LinkFile("fe/fastecho.dat", "rep/empty.fst");
       },
       true},
      {"a new fastecho.cfg",
       [&] {
         MemoryPlatform::ReplaceWithNewFile("fe/fastecho.cfg", renamed);
         MemoryPlatform::LinkFile("fe/fastecho.cfg", "rep/empty.fst");
       },
       true},
      {"a file of the same name elsewhere",
       [&] {
         // Only the last part of the name is the same. The folder differs, so the file is no
         // FastEcho file of this run and may be written over.
         MemoryPlatform::SetFile("old/fastecho.dat", renamed);
         MemoryPlatform::LinkFile("old/fastecho.dat", "rep/empty.fst");
       },
       false},
      {"fastecho.dat removed", [] { MemoryPlatform::RemoveFile("fe/fastecho.dat"); }, false},
      {"fastecho.dat deleted as Windows deletes an open file",
       [] { MemoryPlatform::DeleteWhileOpen("fe/fastecho.dat"); }, false},
      {"fastecho.cfg deleted as Windows deletes an open file",
       [] { MemoryPlatform::DeleteWhileOpen("fe/fastecho.cfg"); }, false},
  };
  for (const bool numbers : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (numbers ? "" : ", no file numbers"));
      InstallReportSystem(f);
      MemoryPlatform::SetNoFileNumbers(!numbers);
      // The hook runs right before the first report is opened, when the run already has both
      // FastEcho files open; done before the run, the change would only give it other files to
      // read.
      MemoryPlatform::Before(First(Operation::kOpenOutput).Of("rep/empty.fst"), c.change);
      const RunResult result = RunToEnd();
      if (c.refused) {
        EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
        EXPECT_EQ(5, result.exitCode);
        // Read through the link, which shows the new FastEcho file itself: it still has every
        // byte. Import.fst is missing because the run ended at the first report.
        EXPECT_EQ(renamed, MemoryPlatform::FileBytes("rep/empty.fst"));
        EXPECT_FALSE(MemoryPlatform::HasFile("rep/Import.fst"));
      } else {
        EXPECT_EQ("", result.standardError);
        EXPECT_EQ(0, result.exitCode);
        EXPECT_NE(std::string::npos, result.console.find("Finished."));
        // A report that was not stopped must really be written, also over the file that the link
        // in old/ leads to.
        const std::string report = MemoryPlatform::FileBytes("rep/empty.fst");
        EXPECT_FALSE(report.empty());
        EXPECT_NE(renamed, report);
      }
    }
  }
}

// A report name that is a link to the fastecho.dat the run holds open,
// after FastEcho renamed a new file over its name: only the open handle
// can tell, by its numbers or, where the drive numbers no file, by a lock.
TEST_F(RunSequenceTest, ReportLinkedToAnOpenFastEchoFileRenamedOverIsRefused) {
  const FastEchoFixture f = SmallFixture();
  for (const bool numbers : {true, false}) {
    SCOPED_TRACE(numbers ? "file numbers" : "no file numbers");
    InstallReportSystem(f);
    MemoryPlatform::SetNoFileNumbers(!numbers);
    MemoryPlatform::Before(First(Operation::kOpenOutput).Of("rep/empty.fst"), [] {
      // Here the link is made first and so keeps leading to the old file, the one held open, while
      // the name fe/fastecho.dat passes to the new one. Comparing with the file now under that
      // name would miss it.
      MemoryPlatform::LinkFile("fe/fastecho.dat", "rep/empty.fst");
      MemoryPlatform::ReplaceWithNewFile("fe/fastecho.dat", "a new file");
    });
    const RunResult result = RunToEnd();
    EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
    EXPECT_EQ(5, result.exitCode);
    // The link still shows the old statistics, byte for byte.
    EXPECT_EQ(f.StatBytes(), MemoryPlatform::FileBytes("rep/empty.fst"));
  }
}

}  // namespace
}  // namespace tavrin
