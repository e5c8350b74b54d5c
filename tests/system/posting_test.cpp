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
#include "tests/support/packet_bytes.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// An echo to post into, and enough areas and links that most reports need
// more than one message of 1000 bytes.
FastEchoFixture PostFixture() {
  FastEchoFixture f;
  f.areas = {{"TAVRIN.STATS", 1, 0, 0}};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 2, .exportCount = 3}};
  for (std::uint16_t i = 2; i <= 40; ++i) {
    const bool quiet = i % 3 == 0;
    f.areas.push_back({"AREA.NUMBER." + std::to_string(i), i,
                       static_cast<std::uint16_t>(i % 4 == 0 ? kPassThrough : 0), 0});
    f.areaStats.push_back(AreaStatRecord{.areaNumber = i,
                                         .importCount = quiet ? 0 : i * 7,
                                         .exportCount = quiet ? 0 : i * 3,
                                         .year = 2001});
  }
  f.links = {{{1, 2, 3}}, {{4}}};
  for (std::uint16_t node = 1; node <= 20; ++node) {
    f.nodeStats.push_back(NodeStatRecord{.zone = 2,
                                         .net = 5020,
                                         .node = node,
                                         .importedMessages = node * 11,
                                         .exportedMessages = node * 5,
                                         .importedBytes = node * 1100,
                                         .exportedBytes = node * 500});
  }
  return f;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The packets planted for the names that the clock can give a run started
// now: the next minute's seconds, in mixed letter cases.
std::map<std::string, std::string> PlantPackets(ScratchFolder& scratch) {
  std::map<std::string, std::string> planted;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  for (std::uint32_t seconds = now - 1; seconds <= now + 60; ++seconds) {
    std::string name = Hex8(seconds) + ".pkt";
    if (seconds % 2 == 0) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    planted["in/" + name] = "planted " + name;
    scratch.WriteFile("in/" + name, "planted " + name);
  }
  return planted;
}

// Only the planted packets as they were, and one more: the run's, 0644
// under the usual umask, no temporary file left. Returns the run's name.
std::string ExpectPlantedAndOneMore(const ScratchFolder& scratch,
                                    const std::map<std::string, std::string>& planted) {
  std::string added;
  for (const std::string& name : Names(scratch.InWork("in"))) {
    const auto found = planted.find("in/" + name);
    if (found != planted.end()) {
      EXPECT_EQ(found->second, ReadBytes(scratch.InWork(found->first))) << name;
      continue;
    }
    EXPECT_EQ("", added) << "a second new file " << name;
    added = name;
  }
  EXPECT_EQ(planted.size() + 1, Names(scratch.InWork("in")).size());
  EXPECT_EQ(12u, added.size());
  EXPECT_EQ(".pkt", added.substr(8));
  EXPECT_EQ(std::string::npos, added.substr(0, 8).find_first_not_of("0123456789abcdef"));
  struct stat status {};
  EXPECT_EQ(0, stat(scratch.InWork("in/" + added).c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 0777);
  return added;
}

void WritePostSettings(ScratchFolder& scratch, std::vector<std::string> extra = {}) {
  std::vector<std::string> lines = {"[main]", "PostReports=ZIEND", "PostArea=tavrin.stats",
                                    "PostAddress=2:5020/1042", "PostInbound=in"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  scratch.WriteSettings(lines);
}

TEST(Posting, ThePacketIsWrittenAsTmpThenRenamedBesidePlantedOnes) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(PostFixture());
  scratch.MakeFolder("in");
  WritePostSettings(scratch);
  const auto planted = PlantPackets(scratch);
  const std::string trace = scratch.Beside("trace");
  RunOptions options;
  options.prefix = {"strace", "-f", "-qq", "-o", trace, "-e",
                    "trace=openat,open,rename,renameat,renameat2,link,linkat,unlink,unlinkat"};
  const ProgramResult result = scratch.Run(options);
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  const std::string packet = ExpectPlantedAndOneMore(scratch, planted);
  const std::string number = packet.substr(0, 8);
  // Created new as NAME.tmp, then renamed to NAME.pkt in a call that
  // refuses to replace, and nothing else done to either name.
  const std::string calls = ReadBytes(trace);
  std::vector<std::string> touching;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(number) != std::string::npos) touching.push_back(line);
  }
  ASSERT_EQ(2u, touching.size()) << calls;
  EXPECT_NE(std::string::npos, touching[0].find("in/" + number + ".tmp\", O_WRONLY|O_CREAT|O_EXCL"))
      << touching[0];
  EXPECT_NE(std::string::npos, touching[1].find("renameat2(AT_FDCWD, \"in/" + number +
                                                ".tmp\", AT_FDCWD, \"in/" + number +
                                                ".pkt\", RENAME_NOREPLACE) = 0"))
      << touching[1];
}

TEST(Posting, WhereTheRenameCannotRefuseAReplacementNoPacketIsReplaced) {
  for (const char* mode : {"", "nolinks"}) {
    SCOPED_TRACE(*mode == 0 ? "by a second name" : "looked for first");
    ScratchFolder scratch;
    scratch.WriteFastEchoFiles(PostFixture());
    scratch.MakeFolder("in");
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
    const std::string text = ReadBytes(output);
    std::cout << "crashmail " << (security ? "TOSS" : "TOSS NOSECURITY") << ":\n"
              << text << "crashmail's log:\n"
              << ReadBytes(root_ + "/crashmail.log") << std::flush;
    return text;
  }

  // The texts of the messages of a *.MSG folder in their numbers' order,
  // each after the 190 bytes of its header up to its NUL.
  std::vector<std::string> Messages(const std::string& area) const {
    std::map<int, std::string> numbered;
    for (const auto& entry : fs::directory_iterator(root_ + "/" + area)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 5 || name.substr(name.size() - 4) != ".msg") continue;
      const std::string bytes = ReadBytes(entry.path().string());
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

// The report's part in a message's text: after the kludges, before the
// tear line.
std::string ReportPart(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == '\x01') start = text.find('\r', start) + 1;
  return text.substr(start, text.rfind("---\r * Origin: ") - start);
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
  scratch.WriteSettings([&] {
    std::vector<std::string> all = {"[main]", "PostReports=ZIEND", "PostArea=tavrin.stats"};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("PostAddress=2:5020/1042");
    return all;
  }());
  const ProgramResult result = scratch.Run();
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  const std::vector<std::string> packets = Names(crashmail.Inbound());
  ASSERT_EQ(1u, packets.size());
  const std::string kept = ReadBytes(crashmail.Inbound() + "/" + packets[0]);

  const std::string tossed = crashmail.Toss(security);
  EXPECT_EQ(std::vector<std::string>{}, Names(crashmail.Inbound())) << "no .bad packet";
  EXPECT_EQ(std::vector<std::string>{}, crashmail.Messages("bad"));
  EXPECT_EQ(0, Count(tossed, "Bad messages:"));
  EXPECT_EQ(0, Count(tossed, "Duplicate messages:"));
  const std::vector<std::string> messages = crashmail.Messages("area");
  const std::string posting = "Posting " + std::to_string(messages.size()) +
                              " messages to TAVRIN.STATS.";
  EXPECT_NE(std::string::npos, result.standardOutput.find(posting)) << result.standardOutput;
  // In the run's order, each report's parts one message each.
  std::size_t next = 0;
  for (const char* report : {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"}) {
    SCOPED_TRACE(report);
    const std::string text = WithCrOnly(ReadBytes(scratch.InWork(report)));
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

TEST(Crashmail, TossesEachPartAsOneMessageWithoutSecurityChecks) {
  PostAndToss({}, false);
}

TEST(Crashmail, TossesFromAPasswordProtectedPseudoPointTheAreaListsAsWriteOnly) {
  // The first PostAddress counts: this one comes before the common one.
  PostAndToss({"PostAddress=2:5020/1042.99", "PostPassword=postpw"}, true);
}

}  // namespace
}  // namespace tavrin::testing
