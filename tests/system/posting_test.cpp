// The packet of a posting run on a real file system, and tossed by a real
// tosser: crashmail, as Debian carries it, stands in for the tossers that
// take packets from an inbound.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/posting_support.h"
#include "tests/support/packet_bytes.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

TEST(Posting, ThePacketIsWrittenAsTmpThenRenamedBesidePlantedOnes) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(PostFixture());
  WritePostSettings(scratch);
  const auto planted = PlantPackets(scratch);
  const std::string trace = scratch.Beside("trace");
  RunOptions options;
  options.prefix = {"strace",
                    "-f",
                    "-qq",
                    "-o",
                    trace,
                    "-e",
                    "trace=openat,open,rename,renameat,renameat2,link,linkat,unlink,unlinkat"};
  // The leak checker of a sanitized build cannot work under a tracer.
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  const std::string packet = ExpectPlantedAndOneMore(scratch, planted);
  const std::string number = packet.substr(0, 8);
  // Readable by a tosser of another user, under the usual umask.
  struct stat status {};
  EXPECT_EQ(0, stat(scratch.InWork("in/" + packet).c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 0777);
  // Created new as NAME.tmp, then renamed to NAME.pkt in a call that
  // refuses to replace, and nothing else done to either name.
  const std::string calls = BytesOfFile(trace);
  std::vector<std::string> touching;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(number) != std::string::npos) touching.push_back(line);
  }
  ASSERT_EQ(2u, touching.size()) << calls;
  EXPECT_NE(std::string::npos, touching[0].find("in/" + number + ".tmp\", O_WRONLY|O_CREAT|O_EXCL"))
      << touching[0];
  EXPECT_NE(std::string::npos,
            touching[1].find("renameat2(AT_FDCWD, \"in/" + number + ".tmp\", AT_FDCWD, \"in/" +
                             number + ".pkt\", RENAME_NOREPLACE) = 0"))
      << touching[1];
}

TEST(Posting, WhereTheRenameCannotRefuseAReplacementNoPacketIsReplaced) {
  for (const char* mode : {"", "nolinks"}) {
    SCOPED_TRACE(*mode == 0 ? "by a second name" : "looked for first");
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(PostFixture());
    WritePostSettings(scratch);
    const auto planted = PlantPackets(scratch);
    RunOptions options;
    options.starter = {TAVRIN_RENAME_UNSUPPORTED};
    if (*mode != 0) options.starter.push_back(mode);
    const ProgramResult result = scratch.Run(options);
    ASSERT_TRUE(RanToItsEnd(result));
    ASSERT_EQ(0, result.exitCode) << result.standardError;
    ExpectPlantedAndOneMore(scratch, planted);
  }
}

// A crashmail set-up of its own in a folder: our address 2:5020/1042, a
// link 2:5020/1 with a password, and a pseudo point 2:5020/1042.99 with its
// own password that the area lists as write-only; the area and BAD as
// *.MSG areas.
class Crashmail {
 public:
  explicit Crashmail(const std::string& root) : root_(root) {
    for (const char* folder : {"in", "out", "tmp", "area", "bad"}) {
      fs::create_directories(root_ + "/" + folder);
    }
    std::ofstream(root_ + "/crashmail.prefs")
        << "SYSOP \"Sysop\"\n"
        << "LOGFILE \"" << root_ << "/crashmail.log\"\n"
        << "LOGLEVEL 6\n"
        << "DUPEFILE \"" << root_ << "/dupes\" 200\n"
        << "DUPEMODE BAD\n"
        << "DEFAULTZONE 2\n"
        << "INBOUND \"" << root_ << "/in\"\n"
        << "OUTBOUND \"" << root_ << "/out\"\n"
        << "TEMPDIR \"" << root_ << "/tmp\"\n"
        << "CREATEPKTDIR \"" << root_ << "/tmp\"\n"
        << "PACKETDIR \"" << root_ << "/out\"\n"
        << "STATSFILE \"" << root_ << "/stats\"\n"
        << "IMPORTSEENBY\n"
        << "AKA 2:5020/1042\n"
        << "DOMAIN \"FidoNet\"\n"
        << "NODE 2:5020/1 \"\" \"LINKPW\"\n"
        << "NODE 2:5020/1042.99 \"\" \"POSTPW\"\n"
        << "AREA \"BAD\" 2:5020/1042 MSG \"" << root_ << "/bad\"\n"
        << "AREA \"TAVRIN.STATS\" 2:5020/1042 MSG \"" << root_ << "/area\"\n"
        << "EXPORT @2:5020/1042.99\n";
  }

  std::string Inbound() const { return root_ + "/in"; }

  // Tosses the inbound; its standard output and error, also shown in the
  // test's output with the log written so far.
  std::string Toss(bool security) {
    const std::string output = root_ + "/toss.out";
    const std::string command = "crashmail SETTINGS " + root_ + "/crashmail.prefs TOSS" +
                                (security ? "" : " NOSECURITY") + " >" + output + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(0, status) << command;
    const std::string text = BytesOfFile(output);
    std::cout << "crashmail " << (security ? "TOSS" : "TOSS NOSECURITY") << ":\n"
              << text << "crashmail's log:\n"
              << BytesOfFile(root_ + "/crashmail.log") << std::flush;
    return text;
  }

  // The texts of the messages of a *.MSG folder in their numbers' order,
  // each after the 190 bytes of its header up to its NUL.
  std::vector<std::string> Messages(const std::string& area) const {
    std::map<int, std::string> numbered;
    for (const auto& entry : fs::directory_iterator(root_ + "/" + area)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 5 || name.substr(name.size() - 4) != ".msg") continue;
      const std::string bytes = BytesOfFile(entry.path().string());
      EXPECT_GT(bytes.size(), 190u) << name;
      const std::string text = bytes.substr(std::min<std::size_t>(190, bytes.size()));
      numbered[std::stoi(name)] = text.substr(0, text.find('\0'));
    }
    std::vector<std::string> texts;
    for (const auto& [number, text] : numbered) texts.push_back(text);
    return texts;
  }

 private:
  std::string root_;
};

// The count crashmail's summary gives after label, -1 when there is none.
long Count(const std::string& summary, const std::string& label) {
  const std::size_t at = summary.find(label);
  if (at == std::string::npos) return -1;
  return std::strtol(summary.c_str() + at + label.size(), nullptr, 10);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Posts the fixture's five reports as from, with the settings' extra
// lines, into the set-up's inbound; tosses it; checks that each part is one
// message whose text is its report's; tosses a kept copy again and checks
// that it is caught as a duplicate.
void PostAndToss(const std::vector<std::string>& extra, bool security) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(PostFixture());
  Crashmail crashmail(scratch.Beside("crashmail"));
  std::vector<std::string> lines = extra;
  lines.push_back("PostSplitSize=1000");
  lines.push_back("PostInbound=" + crashmail.Inbound());
  WritePostSettings(scratch, lines);
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  const std::vector<std::string> packets = NamesIn(crashmail.Inbound());
  ASSERT_EQ(1u, packets.size());
  const std::string kept = BytesOfFile(crashmail.Inbound() + "/" + packets[0]);

  const std::string tossed = crashmail.Toss(security);
  EXPECT_EQ(std::vector<std::string>{}, NamesIn(crashmail.Inbound())) << "no .bad packet";
  EXPECT_EQ(std::vector<std::string>{}, crashmail.Messages("bad"));
  EXPECT_EQ(0, Count(tossed, "Bad messages:"));
  EXPECT_EQ(0, Count(tossed, "Duplicate messages:"));
  const std::vector<std::string> messages = crashmail.Messages("area");
  const std::string posting =
      "Posting " + std::to_string(messages.size()) + " messages to TAVRIN.STATS.";
  EXPECT_NE(std::string::npos, result.standardOutput.find(posting)) << result.standardOutput;
  // In the run's order, each report's parts one message each.
  std::size_t next = 0;
  for (const char* report : {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"}) {
    SCOPED_TRACE(report);
    const std::string text = WithCrOnly(BytesOfFile(scratch.InWork(report)));
    std::string joined;
    int parts = 0;
    while (next < messages.size() && joined.size() < text.size()) {
      EXPECT_TRUE(StartsWith(messages[next], "\x01MSGID: 2:5020/1042")) << messages[next];
      joined += ReportPart(messages[next++]);
      ++parts;
    }
    EXPECT_EQ(text, joined);
    if (text.size() > 1000) {
      EXPECT_LT(1, parts);
    }
  }
  EXPECT_EQ(messages.size(), next);

  // crashmail removes what it tossed; the same packet again is caught.
  std::ofstream(crashmail.Inbound() + "/" + packets[0], std::ios::binary) << kept;
  const std::string again = crashmail.Toss(security);
  EXPECT_EQ(static_cast<long>(messages.size()), Count(again, "Duplicate messages:")) << again;
  EXPECT_EQ(messages, crashmail.Messages("area"));
}

TEST(Crashmail, TossesEachPartAsOneMessageWithoutSecurityChecks) { PostAndToss({}, false); }

TEST(Crashmail, TossesFromAPasswordProtectedPseudoPointTheAreaListsAsWriteOnly) {
  // The first PostAddress counts: this one comes before the common one.
  PostAndToss({"PostAddress=2:5020/1042.99", "PostPassword=postpw"}, true);
}

}  // namespace
}  // namespace tavrin::testing
