// Runs of the built program under the conditions a real Linux system sets
// for it: standard streams closed by cron, a reader that goes away, limits,
// read-only mounts, odd files in place of the settings file, permission
// bits, terminals that take no escapes, and the bytes of each colour on one
// that does. Links among its files are in the end-to-end suite, since the
// Windows build under wine sees them too.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fastecho/fastecho_files.h"
#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

FastEchoFixture Sample() {
  FastEchoFixture f = ImportExportExample();
  f.nodeStats = LinkReportExample().nodeStats;
  return f;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ErrorLine(int number, const char* site) {
  return "Runtime error " + std::to_string(number) + " at " + site + " TID=1.\r\n";
}

// The two FastEcho files as they lie in folder, to be compared after a run.
FileTree FastEchoFilesIn(const ScratchFolder& scratch, const std::string& folder) {
  const FileTree tree = scratch.Snapshot();
  return {{folder + "fastecho.cfg", tree.at(folder + "fastecho.cfg")},
          {folder + "fastecho.dat", tree.at(folder + "fastecho.dat")}};
}

void ExpectFastEchoFilesUnchanged(const FileTree& before, const ScratchFolder& scratch,
                                  const std::string& folder) {
  ExpectSameTree(before, FastEchoFilesIn(scratch, folder));
}

// A stream closed at start stays closed to the program, yet no file it opens
// may take its number: fastecho.cfg and fastecho.dat keep their bytes, a
// closed output ends the run at its first write, and the error line of a
// closed error stream goes nowhere.
TEST(ClosedStandardStreams, NeverReachTheFastEchoFiles) {
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    for (const bool failing : {true, false}) {
      std::string name = "closed:";
      for (int d : closed) name += " " + std::to_string(d);
      SCOPED_TRACE(name + (failing ? ", report folder missing" : ", complete run"));
      ScratchFolder scratch;
      scratch.WriteFastEchoFiles(Sample());
      if (failing) scratch.WriteSettings({"[main]", "ReportDir=/nonexistent"});
      const FileTree before = FastEchoFilesIn(scratch, "");
      RunOptions options;
      options.closedDescriptors = closed;
      const ProgramResult result = scratch.Run(options);
      ASSERT_TRUE(RanToItsEnd(result));
      const bool outputClosed = std::count(closed.begin(), closed.end(), 1) != 0;
      const bool errorClosed = std::count(closed.begin(), closed.end(), 2) != 0;
      const int exitCode = outputClosed ? 6 : failing ? 3 : 0;
      EXPECT_EQ(exitCode, result.exitCode);
      std::string line;
      if (outputClosed) line = ErrorLine(6, "00010010");
      if (!outputClosed && failing) line = ErrorLine(3, "00030010");
      EXPECT_EQ(errorClosed ? "" : line, result.standardError);
      ExpectFastEchoFilesUnchanged(before, scratch, "");
      if (!outputClosed && !failing) {
        EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + NoSettingsLine() +
                                    ExpectedValidationLines() + StageLines("ZIEND") +
                                    StatusLine("Finished."),
                                result.standardOutput));
      }
    }
  }
}

// A reader that is gone (tavrin | head) fails the first console write with
// EPIPE instead of killing the process with SIGPIPE.
TEST(BrokenPipe, FirstConsoleWriteEndsTheRunWithItsError) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(Sample());
  scratch.WriteSettings({"[main]", "ResetData=YES"});
  const FileTree before = scratch.Snapshot();
  RunOptions options;
  options.outputToClosedPipe = true;
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(232, result.exitCode);
  EXPECT_EQ(ErrorLine(232, "00010010"), result.standardError);
  ExpectSameTree(before, scratch.Snapshot());
}

// A file-size limit fails the write that crosses it with EFBIG instead of
// killing the process with SIGXFSZ.
TEST(FileSizeLimit, ReportPastTheLimitEndsTheRunWithItsError) {
  FastEchoFixture f = Sample();
  for (std::uint16_t n = 1; n <= 200; ++n) {
    f.areas.push_back(
        {"BIG.AREA." + std::to_string(n), static_cast<std::uint16_t>(1000 + n), 2, 0});
    f.areaStats.push_back(AreaStatRecord{
        .areaNumber = static_cast<std::uint16_t>(1000 + n), .importCount = n, .exportCount = n});
  }
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  scratch.WriteSettings({"[main]", "MakeReport=I"});
  const FileTree before = FastEchoFilesIn(scratch, "");
  RunOptions options;
  options.fileSizeLimit = 4096;  // above the console text, below the report
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(223, result.exitCode);
  EXPECT_EQ(ErrorLine(223, "00030020"), result.standardError);
  EXPECT_EQ(4096u, fs::file_size(scratch.InWork("Import.fst")));
  ExpectFastEchoFilesUnchanged(before, scratch, "");
}

// "unshare -m" as root, else "unshare -rm" (in a user namespace), whichever
// can make a private read-only bind mount on this system; empty when
// neither can. Nothing mounted inside is seen outside.
const std::vector<std::string>& MountNamespace() {
  static const std::vector<std::string> command = [] {
    std::string folder = "/tmp/tavrin-mount-probe-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return std::vector<std::string>{};
    std::vector<std::vector<std::string>> ways;
    if (geteuid() == 0) ways.push_back({"unshare", "-m"});
    ways.push_back({"unshare", "-rm"});
    std::vector<std::string> found;
    for (const std::vector<std::string>& way : ways) {
      const std::string probe = way[0] + " " + way[1] +
                                " sh -c 'mount --bind -o ro \"$0\" \"$0\" && ! touch \"$0/x\"' '" +
                                folder + "' >/dev/null 2>&1";
      if (std::system(probe.c_str()) == 0) {
        found = way;
        break;
      }
    }
    fs::remove_all(folder);
    return found;
  }();
  return command;
}

constexpr char kNoMountNamespace[] =
    "neither 'unshare -m' (as root) nor 'unshare -rm' can make a private bind mount here";

// The words that run the program in a mount namespace of its own once the
// shell commands in script have succeeded; they see arguments as $1, $2...
std::vector<std::string> AfterMounting(const std::string& script,
                                       const std::vector<std::string>& arguments) {
  std::vector<std::string> words = MountNamespace();
  const std::string shift = std::to_string(arguments.size());
  words.insert(
      words.end(),
      {"sh", "-c", "{ " + script + "; } || exit 97; shift " + shift + "; exec \"$@\"", "sh"});
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// Where /dev/null cannot be opened (here a socket is mounted over it, which
// open refuses with ENXIO), a start with a closed stream ends at once with
// that open's error, before any file is opened.
TEST(ClosedStandardStreams, WithoutDevNullTheRunEndsBeforeOpeningAnything) {
  if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(Sample());
  scratch.WriteSettings({"[main]", "ResetData=YES"});
  const std::string socketPath = scratch.Beside("null.sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  const int bound = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, bound);
  ASSERT_EQ(0, bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  close(bound);  // the socket file stays
  const FileTree before = scratch.Snapshot();
  RunOptions options;
  options.closedDescriptors = {0};
  options.prefix = AfterMounting("mount --bind \"$1\" /dev/null", {socketPath});
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(21, result.exitCode);  // ENXIO: Windows' device not ready
  EXPECT_EQ(ErrorLine(21, "00010020"), result.standardError);
  EXPECT_EQ("", result.standardOutput);
  ExpectSameTree(before, scratch.Snapshot());
}

// A read-only file system, as a mount gives it: EROFS, which the program
// reports as Windows' write-protect error 19, and otherwise as the rules
// for unwritable places say.
TEST(ReadOnlyMount, EachPlaceFailsAsItsRulesSay) {
  if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
  struct Case {
    const char* name;
    const char* readOnly;  // "work", or a folder beside it
    int exitCode;
    std::string standardError;
    bool finished;
    bool backup;
  };
  const Case cases[] = {
      {"report folder", "rep", 19, ErrorLine(19, "00030010"), false, false},
      {"FastEcho folder", "fe", 0, "", false, false},
      {"working folder", "work", 0, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const FastEchoFixture f = Sample();
    WriteFixtureFiles(f, scratch.Beside("fe"));
    fs::create_directories(scratch.Beside("rep"));
    scratch.WriteSettings({"[main]", "FastEchoDir=" + scratch.Beside("fe"),
                           "ReportDir=" + scratch.Beside("rep"), "ResetData=YES"});
    const std::string folder =
        std::string(c.readOnly) == "work" ? scratch.Work() : scratch.Beside(c.readOnly);
    RunOptions options;
    // The program must start in the read-only working folder, not in the
    // one it covered.
    options.prefix =
        AfterMounting("mount --bind -o ro \"$1\" \"$1\" && cd \"$2\"", {folder, scratch.Work()});
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(c.exitCode, result.exitCode) << result.standardError;
    EXPECT_EQ(c.standardError, result.standardError);
    EXPECT_EQ(c.finished, result.standardOutput.find("Finished.") != std::string::npos);
    if (std::string(c.readOnly) == "fe") {
      EXPECT_NE(std::string::npos,
                result.standardOutput.find("file...FastEcho config file not found.\r\n"));
    }
    EXPECT_FALSE(fs::exists(scratch.InWork("fastecho.$$$")));
    EXPECT_EQ(f.ConfigBytes(), ReadFileBytes(scratch.Beside("fe/fastecho.cfg")));
    EXPECT_EQ(c.finished ? ResetStatBytes(f) : f.StatBytes(),
              ReadFileBytes(scratch.Beside("fe/fastecho.dat")));
  }
}

// Only a regular file counts as tavrin.ini; a pipe without a writer or an
// endless device must neither hold the run nor feed it.
TEST(SettingsFile, AnythingButARegularFileCountsAsMissing) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0644)); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(Sample());
    c.make(scratch.InWork("tavrin.ini"));
    RunOptions options;
    options.timeout = std::chrono::seconds(10);
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode);
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + NoSettingsLine() + ExpectedValidationLines() +
                                StageLines("ZIEND") + StatusLine("Finished."),
                            result.standardOutput));
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
  return status.st_mode & 07777;
}

// The backup is as private as the statistics file, also where it replaces
// an older copy that everyone could read. Execute bits too, as a DOS or
// Windows share mounted on Linux gives them to every file.
TEST(Backup, KeepsThePermissionBitsOfTheStatisticsFile) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0755}}) {
    for (const bool older : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (older ? ", replacing an older copy" : ""));
      ScratchFolder scratch;
      const FastEchoFixture f = Sample();
      scratch.WriteFastEchoFiles(f);
      scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
      fs::permissions(scratch.InWork("fastecho.dat"), static_cast<fs::perms>(mode));
      if (older) {
        scratch.WriteFile("fastecho.$$$", "an older copy");
        fs::permissions(scratch.InWork("fastecho.$$$"), static_cast<fs::perms>(0644));
      }
      const ProgramResult result = scratch.Run();
      ASSERT_TRUE(RanToItsEnd(result));
      EXPECT_EQ(0, result.exitCode);
      EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
      EXPECT_EQ(mode, ModeOf(scratch.InWork("fastecho.$$$")));
    }
  }
}

std::string WithoutEscapes(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      plain += text[i];
      continue;
    }
    // CSI: ESC [ parameters, then one final byte from @ to ~.
    i += 2;
    while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) ++i;
  }
  return plain;
}

// A terminal that is dumb, or does not say what it is, gets the same text
// with no clearing and no colours.
TEST(Terminal, DumbOrUnknownGetsNoEscapeSequences) {
  const auto runOn = [](const std::string& term) {
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(Sample());
    RunOptions options;
    options.outputToTerminal = true;
    options.environment = {"LC_ALL=C", term};
    ProgramResult result = scratch.Run(options);
    EXPECT_TRUE(RanToItsEnd(result)) << term;
    EXPECT_EQ(0, result.exitCode) << term;
    return result.standardOutput;
  };
  const std::string capable = runOn("TERM=xterm");
  ASSERT_NE(std::string::npos, capable.find("\x1b[2J")) << "a terminal that takes them";
  const std::string text = WithoutEscapes(capable);
  EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + NoSettingsLine() + ExpectedValidationLines() +
                              StageLines("ZIEND") + StatusLine("Finished."),
                          text));
  for (const char* term : {"TERM=dumb", "TERM", "TERM="}) {
    SCOPED_TRACE(term);
    const std::string shown = runOn(term);
    EXPECT_EQ(std::string::npos, shown.find('\x1b'));
    EXPECT_EQ(text, shown);
  }
}

// A terminal that took the run's colours gets its attributes reset after
// the last line, however the run ends: the shell's prompt comes in the
// terminal's own colours, not light grey on black.
TEST(Terminal, AttributesAreResetAfterTheLastLineHoweverTheRunEnds) {
  struct Case {
    const char* name;
    const char* settings;  // a line after [main]
    bool withStatistics;
    const char* lastLine;
  };
  const Case cases[] = {
      {"finished", "MakeReport=N", true, " \xFE Finished.\r\n"},
      {"a message", "MakeReport=N", false, "Data file not found.\r\n"},
      {"a run-time error", "ReportDir=missing", true, "Making zero traffic report.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(Sample());
    if (!c.withStatistics) fs::remove(scratch.InWork("fastecho.dat"));
    scratch.WriteSettings({"[main]", c.settings});
    RunOptions options;
    options.outputToTerminal = true;
    options.environment = {"LC_ALL=C", "TERM=xterm"};
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    const std::string& shown = result.standardOutput;
    EXPECT_TRUE(shown.ends_with(std::string(c.lastLine) + "\x1b[0m")) << shown;
    EXPECT_EQ(shown.find("\x1b[0m"), shown.size() - 4) << "only once, at the end";
  }
}

// The bytes of each console colour on a terminal that takes escapes: the
// eight DOS colours are ANSI 0 to 7 in the order red, green, blue as bits
// 1, 2, 4; the bright eight take 90 and 100 in place of 30 and 40.
TEST(Terminal, EachColourHasItsEscapeSequenceAsForegroundAndBackground) {
  struct Colour {
    const char* name;
    const char* foreground;
    const char* background;
  };
  const Colour colours[16] = {
      {"black", "\x1b[30m", "\x1b[40m"},        {"blue", "\x1b[34m", "\x1b[44m"},
      {"green", "\x1b[32m", "\x1b[42m"},        {"cyan", "\x1b[36m", "\x1b[46m"},
      {"red", "\x1b[31m", "\x1b[41m"},          {"magenta", "\x1b[35m", "\x1b[45m"},
      {"brown", "\x1b[33m", "\x1b[43m"},        {"light grey", "\x1b[37m", "\x1b[47m"},
      {"dark grey", "\x1b[90m", "\x1b[100m"},   {"light blue", "\x1b[94m", "\x1b[104m"},
      {"light green", "\x1b[92m", "\x1b[102m"}, {"light cyan", "\x1b[96m", "\x1b[106m"},
      {"light red", "\x1b[91m", "\x1b[101m"},   {"light magenta", "\x1b[95m", "\x1b[105m"},
      {"yellow", "\x1b[93m", "\x1b[103m"},      {"white", "\x1b[97m", "\x1b[107m"},
  };
  ScratchFolder scratch;
  RunOptions options;
  options.program = TAVRIN_COLOUR_PROBE;
  options.outputToTerminal = true;
  options.environment = {"LC_ALL=C", "TERM=xterm"};
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode);
  // One line per colour number: its foreground, then its background; then
  // the reset of the terminal's attributes.
  const std::string reset = "\x1b[0m";
  ASSERT_TRUE(result.standardOutput.ends_with("\n" + reset)) << result.standardOutput;
  std::vector<std::string> lines;
  std::istringstream shown(
      result.standardOutput.substr(0, result.standardOutput.size() - reset.size()));
  for (std::string line; std::getline(shown, line, '\n');) lines.push_back(line);
  ASSERT_EQ(16u, lines.size()) << result.standardOutput;
  for (std::size_t colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colours[colour].name);
    EXPECT_EQ(std::string(colours[colour].foreground) + colours[colour].background + "\r",
              lines[colour]);
  }
}

// The largest statistics file the limits allow, 143,424 bytes, with traffic
// in every record.
FastEchoFixture LargestStatistics() {
  FastEchoFixture f = Sample();
  f.nodeStats.resize(1024, f.nodeStats[0]);
  for (std::size_t i = 0; i < f.nodeStats.size(); ++i) {
    f.nodeStats[i].node = static_cast<std::uint16_t>(i);
    f.nodeStats[i].importedMessages = static_cast<std::int32_t>(i + 1);
  }
  f.areaStats.resize(4096, f.areaStats[0]);
  for (std::size_t i = 0; i < f.areaStats.size(); ++i) {
    f.areaStats[i].areaNumber = static_cast<std::uint16_t>(i + 1);
    f.areaStats[i].importCount = static_cast<std::int32_t>(i + 7);
  }
  return f;
}

const std::string kEarlierBackup = "the backup of an earlier run\r\n";

// The temporary name of a run that is process 1, as in a container, at its
// attempt: TV, the attempt and the process id in six hexadecimal digits.
std::string TemporaryNameOfProcessOne(int attempt) {
  char name[16];
  std::snprintf(name, sizeof name, "TV%06X.TMP", static_cast<unsigned>(attempt) << 17 | 1u);
  return name;
}

// No temporary file of a run is left in folder.
void ExpectNoTemporaryFile(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(".TMP", entry.path().extension()) << entry.path();
  }
}

// The words that run the program in the scratch's working folder after
// mounting a file system over it (mount, with $work the folder and $1
// argument) that gets the folder's files, then set (a command, or empty).
// The mount goes with the namespace: what the run left there is copied to
// the folder "after" beside the scratch. Exit code 97 when the mount fails.
std::vector<std::string> OnAFreshMount(const ScratchFolder& scratch, const std::string& mount,
                                       const std::string& set, const std::string& argument) {
  fs::create_directories(scratch.Beside("after"));
  std::vector<std::string> words = MountNamespace();
  words.insert(
      words.end(),
      {"sh", "-c",
       "after=$1; work=$2; shift 2; mkdir \"$work.t\" && cp -a \"$work/.\" \"$work.t\" && " +
           mount + " && cp -a \"$work.t/.\" \"$work\" && " + (set.empty() ? "" : set + " && ") +
           "cd \"$work\" || exit 97; shift; \"$@\"; status=$?; cp -a ./. \"$after\"; "
           "chattr -a \"$work\" 2>/dev/null; exit $status",
       "sh", scratch.Beside("after"), scratch.Work(), argument});
  return words;
}

// A FIFO without a reader never holds the run: as a report it fails at once
// with ENXIO (device not ready, 21) at the create; as fastecho.$$$ it is
// replaced by the backup.
TEST(Fifo, WithoutAReaderNeverHoldsTheRun) {
  const FastEchoFixture f = Sample();
  for (const char* name : {"nodes.fst", "fastecho.$$$"}) {
    SCOPED_TRACE(name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=N", "ResetData=YES"});
    ASSERT_EQ(0, mkfifo(scratch.InWork(name).c_str(), 0644));
    RunOptions options;
    options.timeout = std::chrono::seconds(10);
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    if (std::string(name) == "nodes.fst") {
      EXPECT_EQ(21, result.exitCode);
      EXPECT_EQ(ErrorLine(21, "00030010"), result.standardError);
      EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.dat")));
    } else {
      EXPECT_EQ(0, result.exitCode) << result.standardError;
      EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
      EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.InWork("fastecho.dat")));
    }
  }
}

// Room for one copy of the largest statistics file but not for a second,
// in a small tmpfs as the working folder, with room enough for the
// free-space check: the temporary file cannot be written, and the earlier
// backup, of the same size, is written over in place. Where even that room
// is missing, the copy written in part is cut to nothing, never left as a
// mix of two copies. No temporary file is left either way.
TEST(Backup, TooLittleRoomForASecondCopyWritesTheBackupInPlace) {
  if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
  struct Case {
    const char* name;
    const char* size;
    bool earlierOfTheSameSize;
    bool made;
  };
  const Case cases[] = {
      {"room for one copy", "256k", true, true},
      {"room for none", "128k", false, false},
  };
  const FastEchoFixture f = LargestStatistics();
  FastEchoFixture yesterday = f;
  yesterday.areaStats[0].importCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    WriteFixtureFiles(f, scratch.Beside("fe"));
    scratch.WriteSettings(
        {"[main]", "FastEchoDir=" + scratch.Beside("fe"), "MakeReport=X", "ResetData=YES"});
    scratch.WriteFile("fastecho.$$$",
                      c.earlierOfTheSameSize ? yesterday.StatBytes() : kEarlierBackup);
    RunOptions options;
    options.prefix =
        OnAFreshMount(scratch, "mount -t tmpfs -o size=\"$1\" tmpfs \"$work\"", "", c.size);
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
    EXPECT_EQ(c.made ? f.StatBytes() : "", ReadFileBytes(scratch.Beside("after/fastecho.$$$")));
    ExpectNoTemporaryFile(scratch.Beside("after"));
    EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.Beside("fe/fastecho.dat")));
  }
}

// A file-size limit below the copy: neither the temporary file nor the
// earlier backup in place can take it, and the part written in place is
// cut to nothing. The reset's writes meet the limit too and end the run
// with EFBIG (223).
TEST(Backup, AFileSizeLimitOnTheCopyLeavesAnEmptyBackup) {
  ScratchFolder scratch;
  const FastEchoFixture f = LargestStatistics();
  scratch.WriteFastEchoFiles(f);
  scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
  scratch.WriteFile("fastecho.$$$", kEarlierBackup);
  RunOptions options;
  options.fileSizeLimit = 100000;
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(223, result.exitCode);
  EXPECT_EQ(ErrorLine(223, "00020280"), result.standardError);
  EXPECT_TRUE(fs::exists(scratch.InWork("fastecho.$$$")));
  EXPECT_EQ("", ReadFileBytes(scratch.InWork("fastecho.$$$")));
  ExpectNoTemporaryFile(scratch.Work());
  EXPECT_EQ(f.ConfigBytes(), ReadFileBytes(scratch.InWork("fastecho.cfg")));
}

// fastecho.dat after the reset has written its first chunks back: the links
// in one, the areas 1024 at a time.
std::string StatBytesAfterChunks(FastEchoFixture f, std::size_t chunks) {
  const std::string reset = ResetStatBytes(f);
  const std::string original = f.StatBytes();
  std::size_t end = 64;
  if (chunks > 0) end += f.nodeStats.size() * 36;
  if (chunks > 1) end += std::min(f.areaStats.size(), (chunks - 1) * 1024) * 26;
  return reset.substr(0, end) + original.substr(end);
}

// Two runs with the reset at once, as a scheduler may start them: each
// backup is one whole state of fastecho.dat, never a mix of two, and no
// temporary file is left.
TEST(Backup, TwoRunsAtOnceLeaveOneWholeCopy) {
  const FastEchoFixture f = LargestStatistics();
  std::vector<std::string> states;
  for (std::size_t chunks = 0; chunks <= 5; ++chunks) {
    states.push_back(StatBytesAfterChunks(f, chunks));
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
    ProgramResult results[2];
    std::thread second([&] {
      results[1] =
          RunProgram(scratch.Work(), scratch.Beside("out2"), scratch.Beside("err2"), RunOptions{});
    });
    results[0] =
        RunProgram(scratch.Work(), scratch.Beside("out1"), scratch.Beside("err1"), RunOptions{});
    second.join();
    for (const ProgramResult& result : results) {
      ASSERT_TRUE(RanToItsEnd(result));
      EXPECT_EQ(0, result.exitCode) << result.standardError;
    }
    const std::string backup = ReadFileBytes(scratch.InWork("fastecho.$$$"));
    EXPECT_NE(states.end(), std::find(states.begin(), states.end(), backup))
        << "a backup of " << backup.size() << " bytes that fastecho.dat never held";
    EXPECT_EQ(states.back(), ReadFileBytes(scratch.InWork("fastecho.dat")));
    ExpectNoTemporaryFile(scratch.Work());
  }
}

// Another process holding a turn on fastecho.dat (here this one, through
// an open file description of its own), a shared one as a run that only
// reads takes it or the sole one of a reset, holds back a run whose turn it
// excludes: the run makes no report and leaves the file and the earlier
// backup alone, and goes on as soon as the turn is released. Two runs that
// only read go on side by side.
TEST(Turns, ARunWaitsWhileAnotherProcessHoldsATurnThatExcludesIt) {
  struct Case {
    const char* name;
    bool holderExclusive;
    bool resetting;
    bool waits;
  };
  const Case cases[] = {
      {"a reader while another process resets", true, false, true},
      {"a reset while another process reads", false, true, true},
      {"a reader beside another reader", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const FastEchoFixture f = Sample();
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings(
        {"[main]", "MakeReport=N", c.resetting ? "ResetData=YES" : "ResetData=NO"});
    scratch.WriteFile("fastecho.$$$", kEarlierBackup);
    const int holder = open(scratch.InWork("fastecho.dat").c_str(),
                            (c.holderExclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    ASSERT_LE(0, holder);
    struct flock lock = {};
    lock.l_type = c.holderExclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kTurnLockOffset);
    lock.l_len = 1;
    ASSERT_EQ(0, fcntl(holder, F_OFD_SETLK, &lock));

    std::atomic<bool> ended{false};
    ProgramResult result;
    const auto started = std::chrono::steady_clock::now();
    std::thread run([&] {
      result = scratch.Run();
      ended = true;
    });
    const std::string report = scratch.InWork("nodes.fst");
    if (c.waits) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      EXPECT_FALSE(ended) << "the run did not wait for its turn";
      EXPECT_FALSE(fs::exists(report)) << "a report was made before the run's turn";
      EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.dat")));
      EXPECT_EQ(kEarlierBackup, ReadFileBytes(scratch.InWork("fastecho.$$$")));
      close(holder);
      run.join();
    } else {
      run.join();
      close(holder);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
          << "the run waited for a turn it shares";
    }

    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(c.resetting ? f.StatBytes() : kEarlierBackup,
              ReadFileBytes(scratch.InWork("fastecho.$$$")));
    EXPECT_EQ(c.resetting ? ResetStatBytes(f) : f.StatBytes(),
              ReadFileBytes(scratch.InWork("fastecho.dat")));
    ExpectNoTemporaryFile(scratch.Work());
  }
}

// In a process-id namespace of its own, as in a container, tavrin is always
// process 1, so a temporary file left by a run killed there has the name
// every later run tries first. The backup is still made, under the next
// name, and the leftover is never touched.
TEST(Backup, ALeftoverOfAKilledRunWithTheSameProcessIdDoesNotBlockIt) {
  ScratchFolder scratch;
  const FastEchoFixture f = Sample();
  scratch.WriteFastEchoFiles(f);
  scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
  scratch.WriteFile("fastecho.$$$", kEarlierBackup);
  const std::string leftover = "left by a killed run";
  scratch.WriteFile(TemporaryNameOfProcessOne(0), leftover);
  RunOptions options;
  options.prefix = {"unshare", geteuid() == 0 ? "--pid" : "-rp", "--fork"};
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
  EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
  EXPECT_EQ(leftover, ReadFileBytes(scratch.InWork(TemporaryNameOfProcessOne(0))));
  EXPECT_FALSE(fs::exists(scratch.InWork(TemporaryNameOfProcessOne(1))));
  EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.InWork("fastecho.dat")));

  // With every name of its hundred attempts taken, the earlier backup is
  // written in place.
  for (int attempt = 1; attempt < 100; ++attempt) {
    scratch.WriteFile(TemporaryNameOfProcessOne(attempt), leftover);
  }
  scratch.WriteFastEchoFiles(f);
  scratch.WriteFile("fastecho.$$$", kEarlierBackup);
  const ProgramResult again = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(again));
  EXPECT_EQ(0, again.exitCode) << again.standardError;
  EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
  for (int attempt = 0; attempt < 100; ++attempt) {
    EXPECT_EQ(leftover, ReadFileBytes(scratch.InWork(TemporaryNameOfProcessOne(attempt))));
  }
  EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.InWork("fastecho.dat")));
}

// On a file system that cannot set permission bits, the temporary file
// keeps the mode it was made with (0600) where that lets nobody do more
// than fastecho.dat's does, and replaces the earlier backup; where it would
// let someone read what fastecho.dat does not, the earlier backup is
// written in place and keeps its own mode.
TEST(Backup, APermissionCopyTheFileSystemCannotMakeCostsNoBackup) {
  struct Case {
    const char* name;
    mode_t statMode;
    mode_t backupMode;  // afterwards
  };
  const Case cases[] = {
      {"the new file's mode grants no more", 0640, 0600},
      {"the new file's mode grants more", 0220, 0644},
  };
  const FastEchoFixture f = Sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
    scratch.WriteFile("fastecho.$$$", kEarlierBackup);
    fs::permissions(scratch.InWork("fastecho.$$$"), static_cast<fs::perms>(0644));
    fs::permissions(scratch.InWork("fastecho.dat"), static_cast<fs::perms>(c.statMode));
    RunOptions options;
    options.starter = {TAVRIN_FCHMOD_UNSUPPORTED};
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
    EXPECT_EQ(c.backupMode, ModeOf(scratch.InWork("fastecho.$$$")));
    ExpectNoTemporaryFile(scratch.Work());
  }
}

// Users other than root, as numbers that need no entry in the user list.
constexpr uid_t kCronUser = 65534;
constexpr uid_t kOtherUser = 4321;

// Words that run the program as user, with user as its group and no other.
std::vector<std::string> AsUser(uid_t user) {
  return {"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
          "--clear-groups"};
}

void ChangeOwner(const std::string& path, uid_t user) {
  ASSERT_EQ(0, lchown(path.c_str(), user, user)) << path;
}

struct stat StatusOf(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
  return status;
}

// Set-ups in which the temporary file cannot be made, given the earlier
// backup's owner or renamed, while the earlier fastecho.$$$ can be written:
// the run, as the user a scheduler starts it as, writes the backup into it
// in place, and the file keeps its owner and mode.
TEST(Backup, IsWrittenInPlaceWhereTheTemporaryFileCannotBe) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as other users";
  struct Case {
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t backupOwner;
    mode_t backupMode;
  };
  const Case cases[] = {
      {"a working folder without write permission", kCronUser, 0555, kCronUser, 0644},
      {"a folder of root's with the files of the user", 0, 0755, kCronUser, 0644},
      {"a sticky folder with another user's fastecho.$$$", 0, 01777, kOtherUser, 0666},
  };
  const FastEchoFixture f = Sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::permissions(fs::path(scratch.Work()).parent_path(), static_cast<fs::perms>(0755));
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
    scratch.WriteFile("fastecho.$$$", kEarlierBackup);
    for (const char* name : {"fastecho.cfg", "fastecho.dat", "tavrin.ini"}) {
      ChangeOwner(scratch.InWork(name), kCronUser);
    }
    ChangeOwner(scratch.InWork("fastecho.$$$"), c.backupOwner);
    fs::permissions(scratch.InWork("fastecho.$$$"), static_cast<fs::perms>(c.backupMode));
    ChangeOwner(scratch.Work(), c.folderOwner);
    fs::permissions(scratch.Work(), static_cast<fs::perms>(c.folderMode));
    RunOptions options;
    options.prefix = AsUser(kCronUser);
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
    EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
    const struct stat backup = StatusOf(scratch.InWork("fastecho.$$$"));
    EXPECT_EQ(c.backupOwner, backup.st_uid);
    EXPECT_EQ(c.backupMode, backup.st_mode & 07777);
    EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.InWork("fastecho.dat")));
    ExpectNoTemporaryFile(scratch.Work());
    fs::permissions(scratch.Work(), static_cast<fs::perms>(0755));
  }
}

// fastecho.$$$ mounted as a file of its own, as into a container: the
// rename over it is refused (EBUSY), and the backup is written in place,
// into the file behind the mount.
TEST(Backup, ABindMountedBackupIsWrittenInPlace) {
  if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
  ScratchFolder scratch;
  const FastEchoFixture f = Sample();
  scratch.WriteFastEchoFiles(f);
  scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
  scratch.WriteFile("fastecho.$$$", "under the mount");
  std::ofstream(scratch.Beside("mounted")) << kEarlierBackup;
  RunOptions options;
  options.prefix = AfterMounting("mount --bind \"$1\" \"$2\"",
                                 {scratch.Beside("mounted"), scratch.InWork("fastecho.$$$")});
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
  EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.Beside("mounted")));
  EXPECT_EQ("under the mount", ReadFileBytes(scratch.InWork("fastecho.$$$")));
  EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.InWork("fastecho.dat")));
  ExpectNoTemporaryFile(scratch.Work());
}

// An append-only working folder (chattr +a, which ext4 takes and tmpfs does
// not) lets a new name in but never out again: a temporary file made there
// could be neither renamed nor removed. The backup is written in place and
// no temporary file is made. The ext4 image is mounted in the namespace and
// goes with it; what the run left there is copied out after it.
TEST(Backup, AnAppendOnlyFolderGetsTheBackupInPlaceAndNoTemporaryFile) {
  if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
  ScratchFolder scratch;
  const FastEchoFixture f = Sample();
  WriteFixtureFiles(f, scratch.Beside("fe"));
  scratch.WriteSettings(
      {"[main]", "FastEchoDir=" + scratch.Beside("fe"), "MakeReport=X", "ResetData=YES"});
  scratch.WriteFile("fastecho.$$$", kEarlierBackup);
  const std::string image = scratch.Beside("ext4.img");
  const std::string format =
      "truncate -s 4M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1";
  if (std::system(format.c_str()) != 0) GTEST_SKIP() << "mkfs.ext4 cannot make an image here";
  RunOptions options;
  options.prefix =
      OnAFreshMount(scratch, "mount -o loop \"$1\" \"$work\"", "chattr +a \"$work\"", image);
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  if (result.exitCode == 97) GTEST_SKIP() << "no ext4 image can be mounted append-only here";
  EXPECT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_NE(std::string::npos, result.standardOutput.find("Finished."));
  EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.Beside("after/fastecho.$$$")));
  ExpectNoTemporaryFile(scratch.Beside("after"));
  EXPECT_EQ(ResetStatBytes(f), ReadFileBytes(scratch.Beside("fe/fastecho.dat")));
}

// Root resetting FastEcho's statistics gives the new backup the owner and
// group of the one it replaces, so that FastEcho's user can still read it;
// the mode is fastecho.dat's. With no earlier backup it is root's own.
TEST(Backup, RootKeepsTheOwnerAndGroupOfTheEarlierBackup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier backup of another user" : "no earlier backup");
    ScratchFolder scratch;
    const FastEchoFixture f = Sample();
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
    fs::permissions(scratch.InWork("fastecho.dat"), static_cast<fs::perms>(0640));
    if (earlier) {
      scratch.WriteFile("fastecho.$$$", kEarlierBackup);
      ChangeOwner(scratch.InWork("fastecho.$$$"), kCronUser);
      fs::permissions(scratch.InWork("fastecho.$$$"), static_cast<fs::perms>(0600));
    }
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(0, result.exitCode) << result.standardError;
    EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
    const struct stat backup = StatusOf(scratch.InWork("fastecho.$$$"));
    EXPECT_EQ(earlier ? kCronUser : 0, backup.st_uid);
    EXPECT_EQ(earlier ? kCronUser : 0, backup.st_gid);
    EXPECT_EQ(0640u, backup.st_mode & 07777);
    ExpectNoTemporaryFile(scratch.Work());
  }
}

// The backup carries fastecho.dat's modification time, as the system's
// copy does, on either way.
TEST(Backup, KeepsTheModificationTimeOfTheStatisticsFile) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through the temporary file");
    ScratchFolder scratch;
    const FastEchoFixture f = Sample();
    scratch.WriteFastEchoFiles(f);
    scratch.WriteSettings({"[main]", "MakeReport=X", "ResetData=YES"});
    scratch.WriteFile("fastecho.$$$", kEarlierBackup);
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(scratch.InWork("fastecho.dat"), then);
    RunOptions options;
    // A file that is a mount point of its own cannot be renamed over.
    if (inPlace) {
      if (MountNamespace().empty()) GTEST_SKIP() << kNoMountNamespace;
      options.prefix =
          AfterMounting("mount --bind \"$1\" \"$1\"", {scratch.InWork("fastecho.$$$")});
    }
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(f.StatBytes(), ReadFileBytes(scratch.InWork("fastecho.$$$")));
    EXPECT_EQ(then, fs::last_write_time(scratch.InWork("fastecho.$$$")));
  }
}

}  // namespace
}  // namespace tavrin::testing
