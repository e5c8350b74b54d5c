// Every platform operation of a complete run, made to fail one at a time.
// A clean run is recorded first; then, for each k, the run is repeated with
// operation k failing (with an error number, and for reads and writes also
// as a short transfer) and its end is checked against what the failed
// operation must lead to: the run-time error line and its exit code, a
// validation message, a default setting, or an end as if nothing happened.
// Nothing may be written after the failure, and fastecho.dat must hold the
// records of the reset's transfers before it reset and none after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fixture/fastecho_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/memory_platform.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

constexpr platform::ErrorNumber kInjectedError = 31;

// The reports in the order the run makes them.
const std::vector<std::string> kReportNames = {"empty.fst", "Import.fst", "export.fst", "nodes.fst",
                                               "dead.fst"};

// Every key in the order the settings are read, those of unattended runs
// off: a file that gives every key is read once, without a read that finds
// its end.
const std::vector<std::string> kSettingsLines = {
    "FastEchoDir=fe", "ReportDir=rep",     "MakeReport=IENZD",    "IncludeHidden=YES",
    "ResetData=YES",  "DaysForDeadArea=2", "ResetNeedsBackup=NO", "MessageExitCode=0",
    "LogFile=",       "CsvFile="};

// Links, areas of every kind, statistics with traffic, one area without
// statistics and one statistics record without an area. The largest import
// count (NET.NEWS) occurs once.
FastEchoFixture SweepFixture() {
  FastEchoFixture f;
  f.maxAreas = 512;
  f.links = {{{10, 30, 40}, 0x11}, {{10, 30}, 0x22}, {{10, 20}, 0x33}};
  f.areas = {
      {"LOCAL.CHAT", 10, kEchoArea, 0},   {"NET.NEWS", 20, kEchoArea, 0},
      {"PT.LINKED", 30, kPassThrough, 0}, {"PT.DEAD", 40, kPassThrough, 0},
      {"HIDDEN", 50, kEchoArea, kHidden}, {"EXCLUDED", 60, kEchoArea | kExcluded, 0},
      {"NO.STATS", 70, kEchoArea, 0},
  };
  f.areaStats = {
      Filled(AreaStatRecord{
          .areaNumber = 10, .importCount = 100, .exportCount = 12, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 20, .importCount = 250, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 30, .exportCount = 40, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 40, .year = 1975, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 50,
                            .importCount = 7,
                            .exportCount = 60,
                            .year = 1999,
                            .day = 3,
                            .month = 4}),
      Filled(
          AreaStatRecord{.areaNumber = 60, .importCount = 3, .year = 1990, .day = 3, .month = 4}),
      Filled(AreaStatRecord{
          .areaNumber = 99, .importCount = 11, .exportCount = 11, .day = 3, .month = 4})};
  f.nodeStats = {Filled(NodeStatRecord{.zone = 2,
                                       .net = 250,
                                       .node = 1,
                                       .importedMessages = 300,
                                       .exportedMessages = 301,
                                       .importedBytes = 300000,
                                       .exportedBytes = 300001}),
                 Filled(NodeStatRecord{.zone = 2,
                                       .net = 250,
                                       .importedMessages = 20,
                                       .exportedMessages = 21,
                                       .importedBytes = 20000,
                                       .exportedBytes = 20001}),
                 Filled(NodeStatRecord{.zone = 2,
                                       .net = 1,
                                       .node = 1,
                                       .importedMessages = 5,
                                       .exportedMessages = 6,
                                       .importedBytes = 5000,
                                       .exportedBytes = 5001})};
  return f;
}

AreaStatRecord AfterReset(AreaStatRecord a) {
  a.importCount = 0;
  a.exportCount = 0;
  a.year = std::max<std::uint16_t>(a.year, 1980);
  return a;
}

NodeStatRecord AfterReset(NodeStatRecord n) {
  n.importedMessages = 0;
  n.exportedMessages = 0;
  n.importedBytes = 0;
  n.exportedBytes = 0;
  return n;
}

// The reset reads, clears and writes back this many records at a time,
// links first, and never links and areas in one transfer.
constexpr std::size_t kResetChunk = 1024;

template <typename Record>
std::size_t ChunksOf(const std::vector<Record>& records) {
  return (records.size() + kResetChunk - 1) / kResetChunk;
}

// Resets the records of the first `writes` chunks, as far as they go;
// returns how many writes are left.
template <typename Record>
std::size_t ResetChunks(std::vector<Record>& records, std::size_t writes) {
  for (std::size_t from = 0; from < records.size() && writes > 0; from += kResetChunk, --writes) {
    const std::size_t to = std::min(records.size(), from + kResetChunk);
    for (std::size_t r = from; r < to; ++r) records[r] = AfterReset(records[r]);
  }
  return writes;
}

// fastecho.dat after the reset's first `writes` chunks were written back.
std::string StatBytesWithReset(const FastEchoFixture& original, std::size_t writes) {
  FastEchoFixture f = original;
  ResetChunks(f.areaStats, ResetChunks(f.nodeStats, writes));
  return f.StatBytes();
}

std::string StatBytesAfterTheReset(const FastEchoFixture& f) {
  return StatBytesWithReset(f, ChunksOf(f.nodeStats) + ChunksOf(f.areaStats));
}

// One way of setting up the world for a run.
struct Scenario {
  std::string name;
  FastEchoFixture fixture;
  bool settingsFile = true;
  bool dataFile = true;
  std::string directory;  // of the FastEcho files: "fe/" or ""
  std::string reportDir;  // "rep/" or ""
  // The memory requests whose failure the run does not notice (the file
  // images that spare record reads) fail in every run, so that the records
  // are read from the files one by one. Only without a settings file, whose
  // reads would shift the operation numbers between a run and its reference.
  bool withoutImages = false;
  // An earlier backup in the working directory, and a step of the backup's
  // first way that fails in every run, so that the second way is swept.
  std::optional<std::string> earlierBackup = std::nullopt;
  std::optional<Operation> failingEvery = std::nullopt;
  // A file system that numbers no file: every comparison of two files is
  // then asked of the files themselves, by locks.
  bool noFileNumbers = false;
  // The settings name a counts file (kCountsFile), which the run appends
  // to before the reset.
  bool countsFile = false;
};

const std::string kCountsFile = "counts.csv";

std::string SettingsText(const Scenario& s) {
  std::string text = "[main]\r\n";
  for (const std::string& line : kSettingsLines) text += line + "\r\n";
  if (s.countsFile) text += "CsvFile=" + kCountsFile + "\r\n";
  return text;
}

struct Setup {
  bool settingsFile = true;
  // A settings file that is there but holds nothing.
  bool emptySettings = false;
};

constexpr platform::ErrorNumber kNotEnoughMemory = 8;

void Install(const Scenario& s, const Setup& setup = {},
             const std::vector<std::size_t>& failingObtains = {}) {
  MemoryPlatform::Reset();
  MemoryPlatform::SetNoFileNumbers(s.noFileNumbers);
  for (std::size_t at : failingObtains) MemoryPlatform::FailOperation(at + 1, kNotEnoughMemory);
  MemoryPlatform::AddDirectory("fe");
  MemoryPlatform::AddDirectory("rep");
  if (s.settingsFile && setup.settingsFile) {
    MemoryPlatform::SetFile("tavrin.ini", setup.emptySettings ? "" : SettingsText(s));
  }
  MemoryPlatform::SetFile(s.directory + "fastecho.cfg", s.fixture.ConfigBytes());
  if (s.dataFile) MemoryPlatform::SetFile(s.directory + "fastecho.dat", s.fixture.StatBytes());
  if (s.earlierBackup) MemoryPlatform::SetFile("fastecho.$$$", *s.earlierBackup);
  if (s.failingEvery) MemoryPlatform::FailEvery(*s.failingEvery, platform::kAccessDenied);
}

struct Snapshot {
  RunResult result;
  std::map<std::string, std::string> files;
  std::vector<Operation> log;
  int openHandles = 0;
};

Snapshot Capture(const RunResult& result) {
  Snapshot s;
  s.result = result;
  for (const std::string& name : MemoryPlatform::FileNames()) {
    s.files[name] = MemoryPlatform::FileBytes(name);
  }
  s.log = MemoryPlatform::OperationLog();
  s.openHandles = MemoryPlatform::OpenHandleCount();
  return s;
}

Snapshot RunWith(const Scenario& s, const Setup& setup, const std::vector<std::size_t>& base,
                 std::optional<std::pair<std::uint64_t, platform::ErrorNumber>> failure) {
  Install(s, setup, base);
  if (failure) MemoryPlatform::FailOperation(failure->first, failure->second);
  return Capture(RunToEnd());
}

// The call sites whose failure an operation of each kind may report.
const std::map<Operation, std::set<std::uint32_t>>& SitesOf() {
  using namespace sites;
  static const std::map<Operation, std::set<std::uint32_t>> table = {
      {Operation::kWriteConsole, {kConsoleWrite}},
      {Operation::kPrepareConsole, {kConsolePrepare}},
      {Operation::kOpenOutput, {kReportCreate}},
      // The numbers of both FastEcho files are asked once, before the
      // first report; each report, opened without emptying it, asks its own
      // and compares them with both, since its name may be a link to one of
      // them, then (as kQueryNameFileId, under the same site) with the files
      // their names lead to now. The reset compares the two FastEcho files,
      // which may be one.
      {Operation::kQueryFileId, {kReportIdentity}},
      {Operation::kSameFile, {kResetSameFile}},
      {Operation::kTruncate, {kReportTruncate}},
      // The reset reads the statistics header and size again before and
      // after the backup, and before each chunk is written: the file may
      // have changed its layout since the open, or been cut short.
      {Operation::kQuerySize, {kConfigSize, kStatSize, kStatRecheckSize}},
      {Operation::kSeek,
       {kConfigHeaderSeek, kStatHeaderSeek, kAreaRecordSeek, kNodeRecordSeek, kConfigCopySeek,
        kNodeStatSeek, kNodeStatWriteSeek, kAreaStatSeek, kAreaStatWriteSeek, kStatImageSeek,
        kStatHeaderRecheckSeek}},
      {Operation::kRead,
       {kSettingsRead, kConfigHeaderRead, kStatHeaderRead, kAreaRecordRead, kNodeRecordRead,
        kAreaBitmapRead, kConfigCopyRead, kNodeStatRead, kAreaStatRead, kStatImageRead,
        kStatHeaderRecheckRead}},
      {Operation::kWrite, {kReportWrite, kNodeStatWrite, kAreaStatWrite}},
      // The settings file is opened once and closed once, after the one
      // pass that reads every key.
      {Operation::kClose, {kSettingsClose, kConfigClose, kStatClose, kReportClose}},
      // The memory the run obtains from the platform: the area-number map,
      // zeroed (its failure is the error of the step that builds the
      // tables), and the buffers that keep
      // the stack small: fastecho.cfg's header, the one its records are read
      // through into their copy, the bitmap of each link record read for the
      // link cover, the cover itself, and the items of both sorts.
      {Operation::kObtainMemory,
       {kStatAreaTableMemory, kConfigAreaTableMemory, kAreaTablesBuildMemory, kSortKeysMemory,
        kDeadAreaTableMemory, kLinkListMemory, kConfigHeaderMemory, kConfigStreamMemory,
        kCoverBitmapMemory, kLinkCoverMemory, kSortItemsMemory, kLinkSortMemory, kResetBufferMemory,
        kCountsCsvPairingMemory}},
  };
  return table;
}

// The site of a run-time error line, if the line has the right form.
std::optional<std::uint32_t> SiteOfLine(const std::string& line, int number) {
  const std::string head = "Runtime error " + std::to_string(number) + " at ";
  const std::string tail = " TID=1.\r\n";
  if (line.size() != head.size() + 8 + tail.size()) return std::nullopt;
  if (line.compare(0, head.size(), head) != 0) return std::nullopt;
  if (line.compare(head.size() + 8, tail.size(), tail) != 0) return std::nullopt;
  std::uint32_t site = 0;
  for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
    const char c = line[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    site = site << 4 | static_cast<std::uint32_t>(digit);
  }
  return site;
}

using Files = std::map<std::string, std::string>;

// File by file, so that a difference names its file and first offset.
void ExpectSameFiles(const Files& expected, const Files& actual) {
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    EXPECT_TRUE(SameBytes(bytes, found->second)) << name;
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) ADD_FAILURE() << name << " should not exist";
  }
}

// The settings file differs between a run and its reference on purpose.
Files WithoutSettingsFile(Files files) {
  files.erase("tavrin.ini");
  return files;
}

bool IsPrefix(const std::string& prefix, const std::string& text) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The run's first temporary name for the backup: the memory platform's
// process id is 4242.
const std::string kTemporary = "TV001092.TMP";

// Where the events of the clean run stand, as indices into its log.
struct CleanRun {
  Snapshot snapshot;
  std::vector<std::string> operations;  // each in words, for the traces
  std::optional<std::size_t> settingsOpen;
  std::optional<std::size_t> settingsRead;  // the first
  std::optional<std::size_t> settingsEnd;   // the second, which finds the end
  std::optional<std::size_t> configOpen;
  // The run's turn, taken once the files are validated.
  std::optional<std::size_t> turn;
  // The closes of the handles opened to look at what a name leads to.
  std::set<std::size_t> probeCloses;
  // The reset's first check, which compares the two FastEcho files.
  std::optional<std::size_t> resetStart;
  // The backup: from the seek of its read of the statistics file, right
  // after the check before it, to the close of the file it made.
  std::optional<std::size_t> backupFrom;
  std::optional<std::size_t> temporaryCreate;
  std::optional<std::size_t> copy;
  // Where the second way of the backup, in place, begins.
  std::optional<std::size_t> inPlace;
  // One of each per report, in kReportNames order, as far as the run came.
  std::vector<std::size_t> creates;
  std::vector<std::size_t> reportCloses;
  // The writes of the statistics file: the reset's chunks.
  std::vector<std::size_t> statWrites;
  // The counts file: its open and its flush, the step's last call but the
  // close.
  std::optional<std::size_t> countsOpen;
  std::optional<std::size_t> countsFlush;
  Files initialFiles;
};

// The index in the last run's log of event, if it came.
std::optional<std::size_t> IndexOf(const Event& event) {
  const std::optional<std::uint64_t> number = MemoryPlatform::OperationNumberOf(event);
  if (!number) return std::nullopt;
  return static_cast<std::size_t>(*number - 1);
}

// The indices of every operation of this kind on file in the last run.
std::vector<std::size_t> IndicesOfEach(Operation operation, const std::string& file) {
  std::vector<std::size_t> found;
  for (int n = 1; auto at = IndexOf(Nth(n, operation).Of(file)); ++n) found.push_back(*at);
  return found;
}

CleanRun AnalyseClean(const Scenario& s, const std::vector<std::size_t>& base) {
  CleanRun clean;
  Install(s, {}, base);
  for (const std::string& name : MemoryPlatform::FileNames()) {
    clean.initialFiles[name] = MemoryPlatform::FileBytes(name);
  }
  clean.snapshot = Capture(RunToEnd());
  for (std::uint64_t k = 1; k <= clean.snapshot.log.size(); ++k) {
    clean.operations.push_back(MemoryPlatform::OperationText(k));
  }
  const std::string config = s.directory + "fastecho.cfg";
  const std::string stat = s.directory + "fastecho.dat";
  clean.settingsOpen = IndexOf(First(Operation::kOpenReadOnly).Of("tavrin.ini"));
  clean.settingsRead = IndexOf(First(Operation::kRead).Of("tavrin.ini"));
  clean.settingsEnd = IndexOf(Second(Operation::kRead).Of("tavrin.ini"));
  clean.configOpen = IndexOf(First(Operation::kOpenShared).Of(config));
  clean.turn = IndexOf(First(Operation::kTryLock).Of(stat));
  // Where files have no numbers, a name is looked at through a handle of
  // its own, closed again before anything else is done.
  for (const std::string& name : {config, stat}) {
    const std::vector<std::size_t> probes = IndicesOfEach(Operation::kOpenReadOnly, name);
    for (int n = 1; n <= static_cast<int>(probes.size()); ++n) {
      const Event probe = Nth(n, Operation::kOpenReadOnly).Of(name);
      if (auto close = IndexOf(First(Operation::kClose).Of(name).After(probe))) {
        clean.probeCloses.insert(*close);
      }
    }
  }
  for (const std::string& report : kReportNames) {
    const std::string name = s.reportDir + report;
    const auto create = IndexOf(First(Operation::kOpenOutput).Of(name));
    const auto close = IndexOf(First(Operation::kClose).Of(name));
    if (!create || !close) break;
    clean.creates.push_back(*create);
    clean.reportCloses.push_back(*close);
  }
  // Only the reset compares the two FastEcho files with each other.
  const Event resetStart = First(Operation::kSameFile).Of(config).And(stat);
  clean.resetStart = IndexOf(resetStart);
  clean.temporaryCreate = IndexOf(First(Operation::kCreateNew).Of(kTemporary));
  if (clean.resetStart && clean.temporaryCreate) {
    const Event checkBefore = First(Operation::kSameName).Of(stat).After(resetStart);
    clean.backupFrom = IndexOf(First(Operation::kSeek).Of(stat).After(checkBefore));
  }
  clean.inPlace = IndexOf(First(Operation::kOpenInPlace).Of("fastecho.$$$"));
  if (clean.backupFrom) {
    clean.copy = clean.inPlace ? IndexOf(First(Operation::kClose).Of("fastecho.$$$"))
                               : IndexOf(First(Operation::kClose).Of(kTemporary));
  }
  clean.statWrites = IndicesOfEach(Operation::kWrite, stat);
  clean.countsOpen = IndexOf(First(Operation::kOpenAppend).Of(kCountsFile));
  clean.countsFlush = IndexOf(First(Operation::kFlush).Of(kCountsFile));
  return clean;
}

// How many of the indices come before the index at.
std::size_t CountBefore(const std::vector<std::size_t>& indices, std::size_t at) {
  return static_cast<std::size_t>(
      std::count_if(indices.begin(), indices.end(), [&](std::size_t i) { return i < at; }));
}

class FailureSweep {
 public:
  explicit FailureSweep(Scenario scenario)
      : scenario_(std::move(scenario)),
        base_(scenario_.withoutImages ? UnnoticedObtains(scenario_) : std::vector<std::size_t>{}),
        clean_(AnalyseClean(scenario_, base_)) {}

  // The memory requests of a clean run whose failure changes nothing, each
  // found with the ones before it already failing: a request that is not
  // granted takes the file reads that filled it along, so the operations
  // after it move up.
  static std::vector<std::size_t> UnnoticedObtains(const Scenario& s) {
    std::vector<std::size_t> unnoticed;
    Install(s);
    const RunResult clean = RunToEnd();
    for (bool found = true; found;) {
      found = false;
      Install(s, {}, unnoticed);
      RunToEnd();
      const std::vector<Operation> log = MemoryPlatform::OperationLog();
      const std::size_t from = unnoticed.empty() ? 0 : unnoticed.back() + 1;
      for (std::size_t i = from; i < log.size() && !found; ++i) {
        if (log[i] != Operation::kObtainMemory) continue;
        const Snapshot run = RunWith(s, {}, unnoticed, std::make_pair(i + 1, kNotEnoughMemory));
        if (run.result.exitCode == clean.exitCode && run.result.console == clean.console) {
          unnoticed.push_back(i);
          found = true;
        }
      }
    }
    EXPECT_FALSE(unnoticed.empty()) << s.name << ": no memory request goes unnoticed";
    return unnoticed;
  }

  const CleanRun& clean() const { return clean_; }
  std::uint64_t operationCount() const { return clean_.snapshot.log.size(); }
  std::string statPath() const { return scenario_.directory + "fastecho.dat"; }

  // The console text up to and including a status text, and a message.
  std::string ConsoleWithMessage(const std::string& status, const std::string& message) const {
    const std::string& console = clean_.snapshot.result.console;
    const std::size_t at = console.find(status);
    EXPECT_NE(std::string::npos, at) << status;
    if (at == std::string::npos) return "";
    return console.substr(0, at + status.size()) + message + "\r\n";
  }

  const Snapshot& Reference(const Setup& setup) {
    const int key = !setup.settingsFile ? -1 : setup.emptySettings ? 1 : 0;
    auto found = references_.find(key);
    if (found == references_.end()) {
      found = references_.emplace(key, RunWith(scenario_, setup, base_, std::nullopt)).first;
    }
    return found->second;
  }

  // A normal end: everything as in the clean run.
  void ExpectSameAsClean(const Snapshot& run) const {
    const Snapshot& c = clean_.snapshot;
    EXPECT_EQ(c.result.console, run.result.console);
    EXPECT_EQ(c.result.standardError, run.result.standardError);
    EXPECT_EQ(c.result.exitCode, run.result.exitCode);
    ExpectSameFiles(c.files, run.files);
  }

  // fastecho.$$$ as it was before the run: the earlier backup, or none.
  void KeepEarlierBackup(Files& expected) const {
    const auto earlier = clean_.initialFiles.find("fastecho.$$$");
    if (earlier == clean_.initialFiles.end()) {
      expected.erase("fastecho.$$$");
    } else {
      expected["fastecho.$$$"] = earlier->second;
    }
  }

  void ExpectSameAs(const Snapshot& reference, const Snapshot& run) const {
    EXPECT_EQ(reference.result.console, run.result.console);
    EXPECT_EQ(reference.result.standardError, run.result.standardError);
    EXPECT_EQ(reference.result.exitCode, run.result.exitCode);
    ExpectSameFiles(WithoutSettingsFile(reference.files), WithoutSettingsFile(run.files));
    if (clean_.initialFiles.count("tavrin.ini") != 0) {
      EXPECT_EQ(clean_.initialFiles.at("tavrin.ini"), run.files.at("tavrin.ini"));
    }
  }

  // A validation message and exit code 0: only console writes and the
  // closing of the FastEcho files (with the release of the run's turn, once
  // it is taken) follow the failure, and no file changes.
  void ExpectMessage(const Snapshot& run, std::size_t failed, const std::string& console) const {
    EXPECT_EQ(console, run.result.console);
    EXPECT_EQ("", run.result.standardError);
    EXPECT_EQ(0, run.result.exitCode);
    EXPECT_EQ(0, run.openHandles);
    ExpectSameFiles(clean_.initialFiles, run.files);
    for (std::size_t i = failed + 1; i < run.log.size(); ++i) {
      EXPECT_TRUE(run.log[i] == Operation::kWriteConsole || run.log[i] == Operation::kClose ||
                  (clean_.turn && failed > *clean_.turn && run.log[i] == Operation::kUnlock))
          << "operation " << i + 1 << " after the failure: " << OperationName(run.log[i]);
    }
  }

  // The reset finds the statistics file changed (here: its name cannot be
  // examined) before it writes a record: message 8 on a line of its own in
  // place of the final status line, the reports and, after the first
  // check, the backup made, fastecho.dat untouched.
  void ExpectResetRefused(const Snapshot& run, std::size_t failed, bool withBackup) const {
    const Snapshot& c = clean_.snapshot;
    const std::string finished = " \xFE Finished.\r\n";
    ASSERT_TRUE(c.result.console.size() > finished.size());
    EXPECT_EQ(c.result.console.substr(0, c.result.console.size() - finished.size()) +
                  "Number of nodes/areas does not match original.\r\n",
              run.result.console);
    EXPECT_EQ("", run.result.standardError);
    EXPECT_EQ(0, run.result.exitCode);
    EXPECT_EQ(0, run.openHandles);
    Files expected = c.files;
    if (!withBackup) KeepEarlierBackup(expected);
    // The chunks written before the check that failed stay reset.
    const std::size_t writes = CountBefore(clean_.statWrites, failed);
    expected[statPath()] = StatBytesWithReset(scenario_.fixture, writes);
    ExpectSameFiles(expected, run.files);
    for (std::size_t i = failed + 1; i < run.log.size(); ++i) {
      EXPECT_TRUE(run.log[i] == Operation::kWriteConsole || run.log[i] == Operation::kClose ||
                  run.log[i] == Operation::kUnlock || run.log[i] == Operation::kSetForeground)
          << "operation " << i + 1 << " after the failure: " << OperationName(run.log[i]);
    }
  }

  // Whether operation i is one of the counts file's calls, from its open
  // to its close.
  bool InCountsFile(std::size_t i) const {
    return clean_.countsOpen && clean_.countsFlush && i >= *clean_.countsOpen &&
           i <= *clean_.countsFlush + 1;
  }

  // A call of the counts file failed, with error number (a write short with
  // kShortWrite): the run ends with the run-time error of its call before
  // the reset, the file cut back to what it held, which was nothing: the
  // open made it. Its close, after the flush, loses nothing: the run goes
  // on. Returns the site, for the short transfers.
  std::optional<std::uint32_t> ExpectCountsFileStepFailed(const Snapshot& run, std::size_t i,
                                                          int number) const {
    const Operation op = clean_.snapshot.log[i];
    if (op == Operation::kClose) {
      ExpectSameAsClean(run);
      return std::nullopt;
    }
    const std::optional<std::uint32_t> site = ExpectRunTimeError(run, i, number);
    switch (op) {
      case Operation::kQuerySize:
        EXPECT_EQ(sites::kCountsCsvSize, site);
        break;
      case Operation::kSeek:
      case Operation::kWrite:
        EXPECT_EQ(sites::kCountsCsvWrite, site);
        break;
      case Operation::kFlush:
        EXPECT_EQ(sites::kCountsCsvFlush, site);
        break;
      default:
        // The open, and the looks at what it opened and at the FastEcho
        // names.
        EXPECT_EQ(sites::kCountsCsvOpen, site);
        break;
    }
    return site;
  }

  // Whether operation i is one of the backup's own steps, whose failure
  // is silent: the reset goes on.
  bool InBackup(std::size_t i) const {
    return clean_.backupFrom && clean_.copy && i >= *clean_.backupFrom && i <= *clean_.copy;
  }

  // A step of the backup failed: the reset went on as in the clean run, and
  // fastecho.$$$ holds what that step leaves. A failed read of fastecho.dat
  // leaves the earlier backup, or none; a failed step of the temporary
  // file's way is made good in place; in place, a failed open or look at
  // whether it is a FastEcho file leaves the earlier backup (or the empty
  // file the open made), a failed write, cut or flush an empty file, and
  // the rest costs nothing. Only a failed removal leaves the temporary file
  // behind.
  void ExpectBackupStepFailed(const Snapshot& run, std::size_t i) const {
    const Snapshot& c = clean_.snapshot;
    EXPECT_EQ(c.result.console, run.result.console);
    EXPECT_EQ(c.result.standardError, run.result.standardError);
    EXPECT_EQ(c.result.exitCode, run.result.exitCode);
    EXPECT_EQ(0, run.openHandles);
    Files expected = c.files;
    const Operation op = c.log[i];
    const bool readingTheFile = i < *clean_.temporaryCreate;
    const bool inPlace = clean_.inPlace && i >= *clean_.inPlace;
    if (readingTheFile || (inPlace && op == Operation::kOpenInPlace)) {
      KeepEarlierBackup(expected);
    } else if (inPlace && (op == Operation::kSameFile || op == Operation::kSameName)) {
      // Opened, and created where it was missing, but never written.
      KeepEarlierBackup(expected);
      expected.try_emplace("fastecho.$$$", "");
    } else if (inPlace && (op == Operation::kWrite || op == Operation::kSetLength ||
                           op == Operation::kFlush)) {
      expected["fastecho.$$$"] = "";
    }
    if (op == Operation::kRemove) {
      for (const auto& [name, bytes] : run.files) {
        if (name.rfind("TV", 0) == 0 && c.files.count(name) == 0) expected[name] = bytes;
      }
      EXPECT_EQ(expected.size(), c.files.size() + 1) << "the temporary file is gone";
    }
    ExpectSameFiles(expected, run.files);
  }

  // The run-time error line of number, and the run stopped right there:
  // the history up to the failure is the clean one, nothing but the error
  // line follows it, and every file is as the clean run had it at that
  // moment. Returns the site of the line.
  std::optional<std::uint32_t> ExpectRunTimeError(const Snapshot& run, std::size_t failed,
                                                  int number) const {
    const Snapshot& c = clean_.snapshot;
    EXPECT_EQ(number, run.result.exitCode);
    // An operation that fails in every run may be the error line itself:
    // then only the exit code tells.
    const bool lineFails = std::count(base_.begin(), base_.end(), failed + 1) != 0;
    const std::optional<std::uint32_t> site =
        lineFails ? std::nullopt : SiteOfLine(run.result.standardError, number);
    if (lineFails) {
      EXPECT_EQ("", run.result.standardError);
    } else {
      EXPECT_TRUE(site.has_value()) << run.result.standardError;
    }
    // The counts file's calls share sites across kinds of calls; their own
    // check says which.
    const auto allowed = SitesOf().find(c.log[failed]);
    if (site && allowed != SitesOf().end() && !InCountsFile(failed)) {
      EXPECT_EQ(1u, allowed->second.count(*site))
          << "site " << std::hex << *site << " for " << OperationName(c.log[failed]);
    }
    EXPECT_TRUE(IsPrefix(run.result.console, c.result.console)) << run.result.console;

    // A counts file whose write or flush failed is cut back first.
    const Operation op = c.log[failed];
    const std::size_t cutBack =
        InCountsFile(failed) &&
                (op == Operation::kSeek || op == Operation::kWrite || op == Operation::kFlush)
            ? 1
            : 0;
    EXPECT_EQ(failed + 2 + cutBack, run.log.size());
    if (cutBack != 0 && run.log.size() > failed + 1) {
      EXPECT_EQ(Operation::kSetLength, run.log[failed + 1]);
    }
    EXPECT_TRUE(std::equal(c.log.begin(), c.log.begin() + static_cast<std::ptrdiff_t>(failed) + 1,
                           run.log.begin(),
                           run.log.begin() + std::min(run.log.size(), failed + 1)));
    if (run.log.size() == failed + 2) {
      EXPECT_EQ(Operation::kWriteStandardError, run.log.back());
    }

    Files expected = clean_.initialFiles;
    for (std::size_t r = 0; r < clean_.creates.size(); ++r) {
      if (clean_.creates[r] >= failed) break;
      const std::string name = scenario_.reportDir + kReportNames[r];
      const bool complete = clean_.reportCloses[r] < failed;
      const auto made = run.files.find(name);
      if (complete) {
        expected[name] = c.files.at(name);
      } else if (made != run.files.end()) {
        EXPECT_TRUE(IsPrefix(made->second, c.files.at(name))) << name << " is no prefix";
        expected[name] = made->second;
      }
    }
    if (clean_.copy && *clean_.copy < failed) {
      expected["fastecho.$$$"] = clean_.initialFiles.at(statPath());
    }
    if (clean_.countsFlush && *clean_.countsFlush < failed) {
      expected[kCountsFile] = c.files.at(kCountsFile);
    } else if (clean_.countsOpen && *clean_.countsOpen < failed) {
      expected[kCountsFile] = "";
    }
    if (scenario_.dataFile) {
      expected[statPath()] =
          StatBytesWithReset(scenario_.fixture, CountBefore(clean_.statWrites, failed));
    }
    ExpectSameFiles(expected, run.files);
    return site;
  }

  // A short read that is no error (an area record or, before the reset, an
  // AreaStat): the run ends normally and the reset is complete.
  void ExpectSilentShortRead(const Snapshot& run, std::size_t failed) const {
    const Snapshot& c = clean_.snapshot;
    EXPECT_EQ(c.result.console, run.result.console);
    EXPECT_EQ("", run.result.standardError);
    EXPECT_EQ(0, run.result.exitCode);
    EXPECT_EQ(0, run.openHandles);
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(1u, run.files.count(name)) << name;
    }
    EXPECT_EQ(clean_.initialFiles.at(scenario_.directory + "fastecho.cfg"),
              run.files.at(scenario_.directory + "fastecho.cfg"));
    if (!clean_.copy) {
      EXPECT_EQ(clean_.initialFiles.at(statPath()), run.files.at(statPath()));
      return;
    }
    EXPECT_LT(failed, *clean_.copy) << "a short read in the reset ends the run";
    EXPECT_EQ(clean_.initialFiles.at(statPath()), run.files.at("fastecho.$$$"));
    const FastEchoFixture& f = scenario_.fixture;
    EXPECT_TRUE(SameBytes(StatBytesAfterTheReset(f), run.files.at(statPath())));
  }

  // Runs every operation failing with an error number; returns the site
  // each one reported, for the short transfers.
  std::map<std::size_t, std::uint32_t> SweepErrors() {
    std::map<std::size_t, std::uint32_t> sites;
    std::vector<std::uint32_t> memorySites;
    const std::vector<Operation>& log = clean_.snapshot.log;
    const std::string freeSpace = " \xFE Checking free space... ";
    const std::string reading = " \xFE Reading FastEcho configuration file...";
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (std::count(base_.begin(), base_.end(), i) != 0) continue;
      const Operation op = log[i];
      SCOPED_TRACE(scenario_.name + ": operation " + std::to_string(i + 1) + " " +
                   clean_.operations[i] + " fails with error " + std::to_string(kInjectedError));
      const Snapshot run = RunWith(scenario_, {}, base_, std::make_pair(i + 1, kInjectedError));
      // Every step of the backup fails silently, and the reset goes on.
      if (InBackup(i)) {
        ExpectBackupStepFailed(run, i);
        continue;
      }
      if (InCountsFile(i)) {
        if (auto site = ExpectCountsFileStepFailed(run, i, static_cast<int>(kInjectedError))) {
          sites[i] = *site;
        }
        continue;
      }
      switch (op) {
        // Preparing the console may fail since it makes the closed standard
        // streams safe; it then ends the run like any failed call (default).
        case Operation::kClearConsole:
        case Operation::kSetForeground:
        case Operation::kSetBackground:
          ExpectSameAsClean(run);
          break;
        // The lock by which runs take turns: a file system that cannot
        // lock leaves the run to go on without it, exactly as a run with no
        // other run beside it; the close releases what the release did not.
        case Operation::kTryLock:
        case Operation::kUnlock:
          ExpectSameAsClean(run);
          break;
        case Operation::kSameName:
          // The reset's check of the statistics file's name, before the
          // backup, after it and before each chunk, at a site of its own.
          // Only "not found" means that the name has changed.
          EXPECT_EQ(sites::kResetNameCheck,
                    ExpectRunTimeError(run, i, static_cast<int>(kInjectedError)));
          break;
        case Operation::kQueryNameFileId:
          // A report's look at a FastEcho name, which may be a link to
          // FastEcho's live file since it renamed a new one over the old,
          // fails as the numbers of its own handle do.
          EXPECT_EQ(sites::kReportIdentity,
                    ExpectRunTimeError(run, i, static_cast<int>(kInjectedError)));
          break;
        case Operation::kQueryFreeSpace:
          ExpectMessage(run, i, ConsoleWithMessage(freeSpace, "Not enough drive space."));
          break;
        case Operation::kOpenShared: {
          const bool config = i == clean_.configOpen;
          ExpectMessage(run, i,
                        ConsoleWithMessage(reading, config ? "FastEcho config file not found."
                                                           : "Data file not found."));
          break;
        }
        case Operation::kOpenReadOnly:
          if (i == clean_.settingsOpen) {
            ExpectSameAs(Reference({.settingsFile = false}), run);
            break;
          }
          // The probe's open of a FastEcho name fails as the look at the
          // name does.
          EXPECT_EQ(clean_.resetStart && i > *clean_.resetStart ? sites::kResetNameCheck
                                                                : sites::kReportIdentity,
                    ExpectRunTimeError(run, i, static_cast<int>(kInjectedError)));
          break;
        case Operation::kClose:
          // The probe's handle of a name, which only read, has nothing to
          // lose at its close.
          if (clean_.probeCloses.count(i) != 0) {
            ExpectSameAsClean(run);
            break;
          }
          if (auto site = ExpectRunTimeError(run, i, static_cast<int>(kInjectedError))) {
            sites[i] = *site;
          }
          break;
        case Operation::kObtainMemory:
          // A work array the run cannot do without, or memory that only
          // spares file reads, and then nothing may show.
          if (run.result.exitCode == 0) {
            ExpectSameAsClean(run);
          } else if (auto site = ExpectRunTimeError(run, i, static_cast<int>(kOutOfMemory))) {
            memorySites.push_back(*site);
          }
          break;
        default:
          if (auto site = ExpectRunTimeError(run, i, static_cast<int>(kInjectedError))) {
            sites[i] = *site;
          }
          break;
      }
    }
    // Each work array and buffer that the run obtains ends it with error 203
    // once: the header's wherever fastecho.cfg's header is read. The copy of
    // the configuration records comes with the link cover and the buffer
    // they are read through; read one by one, the records give the cover
    // only to a dead-area test, through a bitmap of its own.
    std::vector<std::uint32_t> tables;
    if (scenario_.dataFile) tables.push_back(sites::kConfigHeaderMemory);
    if (clean_.snapshot.result.console.find("Finished.") != std::string::npos) {
      tables.insert(tables.end(),
                    {sites::kStatAreaTableMemory, sites::kConfigAreaTableMemory,
                     sites::kAreaTablesBuildMemory, sites::kSortKeysMemory, sites::kSortItemsMemory,
                     sites::kLinkListMemory, sites::kLinkSortMemory, sites::kDeadAreaTableMemory});
      const std::vector<ConfigArea>& areas = scenario_.fixture.areas;
      const bool passThrough = std::any_of(areas.begin(), areas.end(), [](const ConfigArea& a) {
        return (a.flags & 0x0F) == kPassThrough;
      });
      if (!scenario_.withoutImages) {
        tables.insert(tables.end(), {sites::kLinkCoverMemory, sites::kConfigStreamMemory});
      } else if (passThrough) {
        tables.insert(tables.end(), {sites::kLinkCoverMemory, sites::kCoverBitmapMemory});
      }
      if (clean_.resetStart) tables.push_back(sites::kResetBufferMemory);
      if (clean_.countsOpen) tables.push_back(sites::kCountsCsvPairingMemory);
    }
    std::sort(tables.begin(), tables.end());
    std::sort(memorySites.begin(), memorySites.end());
    EXPECT_EQ(tables, memorySites) << scenario_.name;
    return sites;
  }

  // Every read and write once more, as a short transfer.
  void SweepShortTransfers(const std::map<std::size_t, std::uint32_t>& sites) {
    const std::vector<Operation>& log = clean_.snapshot.log;
    for (std::size_t i = 0; i < log.size(); ++i) {
      const Operation op = log[i];
      if (op != Operation::kRead && op != Operation::kWrite) continue;
      SCOPED_TRACE(scenario_.name + ": operation " + std::to_string(i + 1) + " " +
                   clean_.operations[i] + " is a short transfer");
      const Snapshot run = RunWith(scenario_, {}, base_, std::make_pair(i + 1, platform::kSuccess));
      // A backup read short is none, one written short is made again in
      // place, and one written short in place is emptied.
      if (InBackup(i)) {
        ExpectBackupStepFailed(run, i);
        continue;
      }
      const auto site = sites.find(i);
      ASSERT_NE(sites.end(), site) << "no site known from the error sweep";
      if (InCountsFile(i)) {
        ExpectCountsFileStepFailed(run, i, static_cast<int>(kShortWrite));
        continue;
      }
      if (op == Operation::kWrite) {
        EXPECT_EQ(site->second, ExpectRunTimeError(run, i, static_cast<int>(kShortWrite)));
        continue;
      }
      switch (site->second) {
        case sites::kSettingsRead: {
          // A text file that gives nothing more has ended. The file is read
          // once for all the keys, and here in its first read: every key is
          // missing, as in a settings file that holds nothing. Where a key
          // has no line, the reader goes on to the end, and the read that
          // finds it gives nothing anyway.
          if (i == clean_.settingsRead) {
            ExpectSameAs(Reference({.emptySettings = true}), run);
          } else {
            ASSERT_EQ(clean_.settingsEnd, i) << "the settings file needed more than two reads";
            ExpectSameAsClean(run);
          }
          break;
        }
        case sites::kAreaStatRead:
          // The reset must not write back a record that came short.
          if (clean_.copy && *clean_.copy < i) {
            EXPECT_EQ(site->second, ExpectRunTimeError(run, i, static_cast<int>(kShortRead)));
            break;
          }
          ExpectSilentShortRead(run, i);
          break;
        case sites::kAreaRecordRead:
          ExpectSilentShortRead(run, i);
          break;
        case sites::kStatHeaderRecheckRead:
          // A header cut short since the open is a changed layout, before
          // the backup or after it.
          ExpectResetRefused(run, i, clean_.copy && *clean_.copy < i);
          break;
        default:
          EXPECT_EQ(site->second, ExpectRunTimeError(run, i, static_cast<int>(kShortRead)));
          break;
      }
    }
  }

 private:
  Scenario scenario_;
  std::vector<std::size_t> base_;  // operations that fail in every run, from 0
  CleanRun clean_;
  std::map<int, Snapshot> references_;
};

Scenario CompleteRun() { return {"complete run", SweepFixture(), true, true, "fe/", "rep/"}; }

// The sweep's links and areas with statistics records enough for the reset
// to need more than one transfer of a kind, and a last one that is not
// full; years below 1980 in every chunk.
Scenario ManyRecords(const std::string& name, std::size_t links, std::size_t areas) {
  FastEchoFixture f = SweepFixture();
  f.nodeStats.clear();
  for (std::size_t i = 0; i < links; ++i) {
    const auto traffic = static_cast<std::int32_t>(i % 13);
    f.nodeStats.push_back(Filled(NodeStatRecord{.zone = 2,
                                                .net = static_cast<std::uint16_t>(i / 100),
                                                .node = static_cast<std::uint16_t>(i),
                                                .importedMessages = traffic,
                                                .exportedMessages = traffic + 1,
                                                .importedBytes = traffic * 1000,
                                                .exportedBytes = traffic * 1000 + 1}));
  }
  f.areaStats.clear();
  for (std::size_t i = 0; i < areas; ++i) {
    f.areaStats.push_back(
        Filled(AreaStatRecord{.areaNumber = static_cast<std::uint16_t>(i + 1),
                              .importCount = static_cast<std::int32_t>(i % 7),
                              .exportCount = static_cast<std::int32_t>(i % 5),
                              .year = static_cast<std::uint16_t>(i % 3 == 0 ? 1979 : 2001),
                              .day = 3,
                              .month = 4}));
  }
  return {name, f, true, true, "fe/", "rep/"};
}

// The most links a file may have, which is one chunk; areas in two full
// chunks and part of a third; either kind on its own.
std::vector<Scenario> ChunkedScenarios() {
  return {ManyRecords("1024 links, 2500 areas", 1024, 2500),
          ManyRecords("no links, 1025 areas", 0, 1025),
          ManyRecords("1000 links, no areas", 1000, 0)};
}

std::vector<Scenario> AllScenarios() {
  Scenario noSettings{"no settings file", SweepFixture(), false, true, "", ""};
  Scenario noData{"data file missing", SweepFixture(), true, false, "fe/", "rep/"};
  FastEchoFixture outOfRange = SweepFixture();
  outOfRange.nodeStats.clear();
  outOfRange.areaStats.clear();
  outOfRange.statNodeCount = -13;  // -468 bytes, cancelled by 18 areas
  outOfRange.statAreaCount = 18;
  Scenario limits{"counts out of range", outOfRange, true, true, "fe/", "rep/"};
  Scenario recordByRecord{"no settings file, records read one by one",
                          SweepFixture(),
                          false,
                          true,
                          "",
                          "",
                          /*withoutImages=*/true};
  // One area with imports and one with exports: when its counter is read
  // again for the sort and that read comes back short, the busiest count
  // is whatever the buffer held before.
  FastEchoFixture single;
  single.maxAreas = 64;
  single.areas = {{"QUIET", 1, kEchoArea, 0}, {"BUSY", 2, kEchoArea, 0}};
  single.areaStats = {
      Filled(AreaStatRecord{.areaNumber = 1, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 2, .importCount = 9, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 3, .exportCount = 4, .day = 3, .month = 4})};
  Scenario oneBusyArea{"one area with imports, records read one by one",
                       single,
                       false,
                       true,
                       "",
                       "",
                       /*withoutImages=*/true};
  // The temporary file cannot be renamed over another user's fastecho.$$$,
  // nor be given its owner: the backup is written in place.
  Scenario renameRefused = CompleteRun();
  renameRefused.name = "backup in place, the rename refused";
  renameRefused.earlierBackup = "an earlier backup";
  renameRefused.failingEvery = Operation::kRename;
  Scenario ownerRefused = CompleteRun();
  ownerRefused.name = "backup in place, the owner refused, no earlier backup";
  ownerRefused.failingEvery = Operation::kCopyOwner;
  Scenario noNumbers = CompleteRun();
  noNumbers.name = "complete run, no file numbers";
  noNumbers.noFileNumbers = true;
  Scenario countsFile = CompleteRun();
  countsFile.name = "complete run with a counts file";
  countsFile.countsFile = true;
  std::vector<Scenario> all = {CompleteRun(),  noSettings,  noData,        limits,
                               recordByRecord, oneBusyArea, renameRefused, ownerRefused,
                               noNumbers,      countsFile};
  for (Scenario& chunked : ChunkedScenarios()) all.push_back(std::move(chunked));
  return all;
}

TEST(FailureSweep, TheCompleteRunUsesEveryKindOfOperation) {
  FailureSweep sweep(CompleteRun());
  const Snapshot& clean = sweep.clean().snapshot;
  EXPECT_EQ(0, clean.result.exitCode);
  EXPECT_NE(std::string::npos, clean.result.console.find("Finished."));
  EXPECT_EQ(kReportNames.size(), sweep.clean().creates.size());
  EXPECT_TRUE(sweep.clean().copy.has_value());
  // The settings file is opened and read once for all its keys.
  EXPECT_EQ(1, std::count(clean.log.begin(), clean.log.end(), Operation::kOpenReadOnly));
  for (const std::string& name : kReportNames) EXPECT_EQ(1u, clean.files.count("rep/" + name));
  // The run takes its turn once both files are validated (the statistics
  // header read and the size checked) and before the memory of the images
  // the reports read is asked for, and gives it up after its last write,
  // once fastecho.cfg is closed, before fastecho.dat, the file it holds the
  // turn on, is closed last.
  const std::string dat = "fe/fastecho.dat";
  EXPECT_EQ(1, std::count(clean.log.begin(), clean.log.end(), Operation::kTryLock));
  EXPECT_EQ(1, std::count(clean.log.begin(), clean.log.end(), Operation::kUnlock));
  const auto at = [](const Event& event) {
    const std::optional<std::uint64_t> number = MemoryPlatform::OperationNumberOf(event);
    EXPECT_TRUE(number.has_value()) << event.Description();
    return number.value_or(0);
  };
  const Event turn = First(Operation::kTryLock).Of(dat);
  EXPECT_LT(at(First(Operation::kRead).Of(dat)), at(turn));
  EXPECT_LT(at(First(Operation::kQuerySize).Of(dat)), at(turn));
  EXPECT_LT(at(turn), at(Second(Operation::kObtainMemory)));
  const Event release = First(Operation::kUnlock).Of(dat);
  EXPECT_LT(at(First(Operation::kClose).Of("fe/fastecho.cfg")), at(release));
  EXPECT_FALSE(MemoryPlatform::OperationNumberOf(First(Operation::kWrite).Of(dat).After(release)));
  EXPECT_LT(at(release), at(First(Operation::kClose).Of(dat)));
  EXPECT_EQ(dat, MemoryPlatform::ClosedFiles().back());
  EXPECT_TRUE(sweep.clean().resetStart.has_value());
  // The reports show the traffic and the reset cleared it.
  EXPECT_NE(SweepFixture().StatBytes(), clean.files.at("fe/fastecho.dat"));
  EXPECT_EQ(StatBytesAfterTheReset(SweepFixture()), clean.files.at("fe/fastecho.dat"));
}

// Where no file has numbers, every comparison is asked of the files by a
// lock, and the run ends as where the numbers tell.
TEST(FailureSweep, WithoutFileNumbersLocksTellTheSame) {
  Scenario noNumbers = CompleteRun();
  noNumbers.noFileNumbers = true;
  const Snapshot numbered = FailureSweep(CompleteRun()).clean().snapshot;
  const Snapshot probed = FailureSweep(noNumbers).clean().snapshot;
  EXPECT_EQ(numbered.result.console, probed.result.console);
  ExpectSameFiles(numbered.files, probed.files);
  const auto count = [&](Operation op) {
    return std::count(probed.log.begin(), probed.log.end(), op);
  };
  EXPECT_GT(count(Operation::kTryLock), 1);
  EXPECT_GT(count(Operation::kOpenReadOnly), 1);
}

// The sweep tells the calls apart by the sites they report.
TEST(FailureSweep, EverySiteNamesOneCall) {
  std::vector<std::uint32_t> all;
  for (const auto& [op, sites] : SitesOf()) all.insert(all.end(), sites.begin(), sites.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
}

TEST(FailureSweep, EveryFailedOperationEndsTheRunAsItShould) {
  for (const Scenario& scenario : AllScenarios()) {
    FailureSweep sweep(scenario);
    EXPECT_EQ(scenario.failingEvery.has_value(), sweep.clean().inPlace.has_value())
        << scenario.name;
    const std::map<std::size_t, std::uint32_t> sites = sweep.SweepErrors();
    sweep.SweepShortTransfers(sites);
  }
}

// The reset reads the statistics header again, then treats links before
// areas, a chunk of records at a time, each read in one transfer and written
// back in one; the sites say which record kind a failed read or write
// belongs to.
TEST(FailureSweep, TheResetReadsAndWritesLinksFirstInChunks) {
  std::vector<Scenario> scenarios = ChunkedScenarios();
  scenarios.insert(scenarios.begin(), CompleteRun());
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    FailureSweep sweep(scenario);
    const std::map<std::size_t, std::uint32_t> sites = sweep.SweepErrors();
    const std::vector<Operation>& log = sweep.clean().snapshot.log;
    std::vector<std::uint32_t> transfers;
    for (std::size_t i = *sweep.clean().copy + 1; i < log.size(); ++i) {
      if (log[i] == Operation::kRead || log[i] == Operation::kWrite) {
        transfers.push_back(sites.at(i));
      }
    }
    const FastEchoFixture& f = scenario.fixture;
    // Each chunk read, then the file checked (the header read again),
    // then the chunk written.
    std::vector<std::uint32_t> expectedSites = {sites::kStatHeaderRecheckRead};
    const std::string dat = "fe/fastecho.dat";
    const FileRead header{dat, 0, 64};
    std::vector<FileRead> expectedReads = {header};
    for (std::size_t first = 0; first < f.nodeStats.size(); first += kResetChunk) {
      expectedSites.insert(
          expectedSites.end(),
          {sites::kNodeStatRead, sites::kStatHeaderRecheckRead, sites::kNodeStatWrite});
      const std::size_t count = std::min(kResetChunk, f.nodeStats.size() - first);
      expectedReads.push_back({dat, f.NodeStatOffset(first + 1), count * 36});
      expectedReads.push_back(header);
    }
    for (std::size_t first = 0; first < f.areaStats.size(); first += kResetChunk) {
      expectedSites.insert(
          expectedSites.end(),
          {sites::kAreaStatRead, sites::kStatHeaderRecheckRead, sites::kAreaStatWrite});
      const std::size_t count = std::min(kResetChunk, f.areaStats.size() - first);
      expectedReads.push_back({dat, f.AreaStatOffset(first + 1), count * 26});
      expectedReads.push_back(header);
    }
    EXPECT_EQ(expectedSites, transfers);

    Install(scenario);
    RunToEnd();
    const std::vector<FileRead>& reads = MemoryPlatform::FileReads();
    ASSERT_GE(reads.size(), expectedReads.size());
    EXPECT_EQ(expectedReads,
              std::vector<FileRead>(reads.end() - static_cast<std::ptrdiff_t>(expectedReads.size()),
                                    reads.end()));
  }
}

}  // namespace
}  // namespace tavrin
