/*
 * Runs the whole program on an in-memory platform with posting switched on and checks what it
 * leaves: the packet's bytes and name, the console and log lines, and the order of file
 * operations. SetUpWorld first resets and fills the shared MemoryPlatform; the settings and any
 * planted files, hooks or faults come after it, and RunToEnd last. The tests then read the results
 * from the same platform. The clock is fixed, so the names, serials and dates derived from it can
 * be written as constants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/failure_sites.h"
#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;
using namespace std::string_literals;

// 2027-01-02 03:04:06 UTC: 1798859046 seconds since 1970, 6b386926h; the
// serials' window is 1798859046 / 2 = 899429523, and 899429523 mod 2^26
// times 64 is 670d24c0h.
constexpr platform::CalendarTime kRunTime = {{2027, 1, 2}, 3, 4, 6};
// The name is the second of kRunTime in eight hex digits, in the folder that PostInbound gives. A
// test that moves the clock or plants a file under this name has to expect a later one.
const std::string kPacket = "in/6b386926.pkt";

// STATS has traffic, while PT.DEAD has no counts and the year 1999, which puts it into dead.fst.
// The log line's links=1 and areas=2 count these records.
FastEchoFixture PostFixture() {
  FastEchoFixture f;
  f.links = {{{1}}};
  f.areas = {{"STATS", 1, 2, 0}, {"PT.DEAD", 2, kPassThrough, 0}};
  f.nodeStats = {NodeStatRecord{.zone = 2, .net = 5020, .node = 1, .importedMessages = 3}};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 5, .exportCount = 6},
                 AreaStatRecord{.areaNumber = 2, .year = 1999}};
  return f;
}

// [main] with the lines given after the posting keys that every case needs.
void InstallPostSettings(std::vector<std::string> lines) {
  std::string text = "[main]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  MemoryPlatform::SetFile("tavrin.ini", text);
}

// The keys that a posting needs, behind the case's own lines. With PostArea=OTHER in front, the
// default stats does not count; an empty PostArea= hides it too, which is how a missing key is
// tested. The default tag is in lower case although the area is STATS, so a posted packet also
// shows that the tag's case does not matter.
std::vector<std::string> PostLines(std::vector<std::string> extra = {}) {
  std::vector<std::string> lines = {"PostReports=D", "PostArea=stats", "PostAddress=2:5020/1042",
                                    "PostInbound=in"};
  // A later line of a key does not count: each case puts its own first.
  extra.insert(extra.end(), lines.begin(), lines.end());
  return extra;
}

// Reset comes first: it puts the platform back to its start, so whatever was installed before it
// would be lost. The settings are left to the test.
void SetUpWorld() {
  MemoryPlatform::Reset();
  MemoryPlatform::SetTime(kRunTime);
  MemoryPlatform::AddDirectory("in");
  InstallFastEchoFiles(PostFixture());
}

// Lists planted and temporary files as well as packets, so a test can also find leftovers.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : MemoryPlatform::FileNames()) {
    if (name.rfind(folder + "/", 0) == 0) names.push_back(name);
  }
  return names;
}

// The first two numbers of the version.
std::uint8_t VersionPart(int which) {
  // stoi stops at the first character that is no digit: of a version 3.12.4, part 0 reads "3" and
  // part 1 reads "12.4" as 12.
  const std::string version = TAVRIN_VERSION;
  const std::size_t first = version.find('.');
  return static_cast<std::uint8_t>(
      std::stoi(which == 0 ? version.substr(0, first) : version.substr(first + 1)));
}

TEST(Posting, ThePacketOfAFixtureReportUnderASetClock) {
  SetUpWorld();
  InstallPostSettings(PostLines({"MakeReport=D"}));
  const RunResult result = RunToEnd();
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  // Comparing everything from the first of these lines to the end makes them the last three, with
  // nothing between or after them.
  EXPECT_EQ(StatusLine("Making dead areas report.") + StatusLine("Posting 1 messages to STATS.") +
                StatusLine("Finished."),
            result.console.substr(result.console.find(StatusLine("Making dead areas report."))));
  EXPECT_EQ(std::vector<std::string>{kPacket}, FilesIn("in"));

  HeaderFields fields = TestPacketFields();
  fields.major = VersionPart(0);
  fields.minor = VersionPart(1);
  std::string expected = PacketHeader(fields) + PackedMessageStart(fields);
  // Date, addressee, sender and subject each end in a NUL. The s suffix keeps them; as a plain
  // char pointer the literal would stop at the first one.
  expected += "02 Jan 27  03:04:06\0All\0tavrin\0FastEcho statistics: dead.fst\0"s;
  // The literal is split before CHRS because C is a hex digit: joined, the escape would take it in
  // as \x01C.
  expected += "AREA:STATS\r\x01MSGID: 2:5020/1042 670d24c0\r\x01PID: tavrin " TAVRIN_VERSION
              "\r\x01TZUTC: 0000\r\x01"
              "CHRS: CP437 2\r";
  // The report as its own tests know it, each CR LF as CR.
  const std::string report = MemoryPlatform::FileBytes("dead.fst");
  ASSERT_NE(std::string::npos, report.find("PT.DEAD"));
  expected += WithCrOnly(report);
  expected +=
      "---\r * Origin: FastEcho statistics (2:5020/1042)\rSEEN-BY: 5020/1042\r"
      "\x01PATH: 5020/1042\r\0"s;
  // A zero word after the last message's closing NUL ends the packet.
  expected += "\0\0"s;
  EXPECT_EQ(expected, MemoryPlatform::FileBytes(kPacket));
}

// Z and D are the letters both made and listed. Their messages come in the order of the run, Z
// first, although PostReports names D first; the letter x is passed over.
TEST(Posting, EveryReportMadeAndListedIsOneMessageInTheRunsOrder) {
  SetUpWorld();
  // N and I are not listed; E is listed but not made.
  InstallPostSettings(PostLines({"MakeReport=ZIND", "PostReports=DZEx"}));
  const RunResult result = RunToEnd();
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_NE(std::string::npos, result.console.find(StatusLine("Making dead areas report.") +
                                                   StatusLine("Posting 2 messages to STATS.") +
                                                   StatusLine("Finished.")));
  const std::vector<std::string> texts = PacketMessageTexts(MemoryPlatform::FileBytes(kPacket));
  ASSERT_EQ(2u, texts.size());
  const char* files[] = {"empty.fst", "dead.fst"};
  // Serials count up by one from the window's first, which is a multiple of 64. A window therefore
  // has room for 64 of them, c0h to ffh in the last byte here.
  const char* serials[] = {"670d24c0", "670d24c1"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(0u, texts[i].find("AREA:STATS\r\x01MSGID: 2:5020/1042 "s + serials[i] + "\r"));
    // The report must stand whole between the last control line and the tear line, so a message
    // with the other report's text fails here.
    EXPECT_NE(std::string::npos,
              texts[i].find("CHRS: CP437 2\r" + WithCrOnly(MemoryPlatform::FileBytes(files[i])) +
                            "---\r"));
  }
}

// A bad or missing key costs only the posting: one console line names the key, while the reports,
// the reset and exit code 0 stay as they are.
TEST(Posting, AKeyMissingOrWrongSkipsThePostingAndTheRunGoesOn) {
  const std::string above126 = "\x80";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    // The key that the message must name. When area and address are both wrong, the area is named.
    const char* key;
  } cases[] = {
      {"tag not in fastecho.cfg", {"PostArea=OTHER"}, "PostArea"},
      {"tag with a blank", {"PostArea=ST ATS"}, "PostArea"},
      {"tag of 61 characters", {"PostArea=" + std::string(61, 'A')}, "PostArea"},
      {"tag missing, address wrong too", {"PostArea=", "PostAddress=0:1/1"}, "PostArea"},
      {"zone 0", {"PostAddress=0:5020/1042"}, "PostAddress"},
      {"net 65535", {"PostAddress=2:65535/1042"}, "PostAddress"},
      {"node 65536", {"PostAddress=2:5020/65536"}, "PostAddress"},
      {"point 65536", {"PostAddress=2:5020/1042.65536"}, "PostAddress"},
      {"address with a domain", {"PostAddress=2:5020/1042@fidonet"}, "PostAddress"},
      {"address missing", {"PostAddress="}, "PostAddress"},
      {"inbound missing", {"PostInbound="}, "PostInbound"},
      {"destination out of range", {"PostPacketTo=2:5020/70000"}, "PostPacketTo"},
      {"password of 9", {"PostPassword=ABCDEFGHI"}, "PostPassword"},
      {"password with a sign", {"PostPassword=AB-CD"}, "PostPassword"},
      {"from above 126", {"PostFrom=Ren" + above126}, "PostFrom"},
      {"to with a control", {"PostTo=A\tB"}, "PostTo"},
      {"subject with DEL", {"PostSubject=Stats\x7F"}, "PostSubject"},
      {"origin above 126", {"PostOrigin=" + above126}, "PostOrigin"},
      {"split size 999", {"PostSplitSize=999"}, "PostSplitSize"},
      {"split size 16001", {"PostSplitSize=16001"}, "PostSplitSize"},
      {"split size not a number", {"PostSplitSize=12k"}, "PostSplitSize"},
      {"no listed report made", {"MakeReport=IE"}, "PostReports"},
      {"none of the letters", {"PostReports=x"}, "PostReports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpWorld();
    std::vector<std::string> lines = c.lines;
    lines.push_back("ResetData=YES");
    InstallPostSettings(PostLines(lines));
    const RunResult result = RunToEnd();
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.standardError);
    // Without MakeReport every report is made, so the dead areas line comes last. MakeReport=IE
    // leaves that report out, and with it the only one that PostReports=D lists. The s makes the
    // first comparison one of text, not of pointers.
    const std::string lastReport = c.key == "PostReports"s && c.lines[0] == "MakeReport=IE"
                                       ? "Dead areas report skipped."
                                       : "Making dead areas report.";
    EXPECT_NE(std::string::npos,
              result.console.find(StatusLine(lastReport) +
                                  StatusLine("Posting skipped: "s + c.key + ".") +
                                  StatusLine("Finished.")))
        << result.console;
    EXPECT_EQ(std::vector<std::string>{}, FilesIn("in"));
    // The reset went on.
    EXPECT_TRUE(MemoryPlatform::HasFile("fastecho.$$$"));
    // A skipped posting uses no serial, so there is no window to wait out.
    EXPECT_EQ(0u, MemoryPlatform::PausedMilliseconds());
  }
}

// At PostSplitSize=1000, 64 messages hold 64,000 bytes at most. 500 areas give about 40,000 bytes,
// which are posted in pieces; 1000 areas give about 80,000, and the posting is skipped.
TEST(Posting, MoreThanSixtyFourMessagesAreTooMany) {
  // Over 32 KiB, the import report goes to its file in more than one write.
  for (const int areas : {500, 1000}) {
    SCOPED_TRACE(std::to_string(areas) + " areas");
    SetUpWorld();
    FastEchoFixture f = PostFixture();
    for (int i = 3; i <= areas; ++i) {
      const auto number = static_cast<std::uint16_t>(i);
      f.areas.push_back({"AREA." + std::to_string(i), number, 2, 0});
      f.areaStats.push_back(AreaStatRecord{.areaNumber = number, .importCount = i});
    }
    InstallFastEchoFiles(f);
    InstallPostSettings(PostLines({"MakeReport=I", "PostReports=I", "PostSplitSize=1000"}));
    const RunResult result = RunToEnd();
    ASSERT_EQ(0, result.exitCode) << result.standardError;
    // A line of the import report is 80 bytes with its CR.
    const std::size_t size = WithCrOnly(MemoryPlatform::FileBytes("Import.fst")).size();
    if (size > 64 * 1000) {
      EXPECT_NE(std::string::npos,
                result.console.find(StatusLine("Posting skipped: PostSplitSize.")));
      EXPECT_EQ(std::vector<std::string>{}, FilesIn("in"));
    } else {
      const std::vector<std::string> texts = PacketMessageTexts(MemoryPlatform::FileBytes(kPacket));
      const std::size_t messages = texts.size();
      // The division rounds down: 40,480 bytes give 40, and pieces of at most 1000 bytes need at
      // least 41 messages.
      EXPECT_LT(size / 1000, messages);
      std::string joined;
      for (const std::string& text : texts) {
        // A piece runs from behind the SPLIT line to the tear line. rfind takes the last "---\r",
        // so a line of dashes inside the report cannot end the piece early.
        const std::size_t split = text.find("\x01SPLIT: ");
        const std::size_t start = text.find('\r', split) + 1;
        joined += text.substr(start, text.rfind("---\r") - start);
      }
      EXPECT_EQ(WithCrOnly(MemoryPlatform::FileBytes("Import.fst")), joined);
      EXPECT_NE(std::string::npos,
                result.console.find(
                    StatusLine("Posting " + std::to_string(messages) + " messages to STATS.")));
    }
  }
}

// A number is taken when its .pkt or its .tmp exists in any letter case, so the names ending in
// 26, 27 and 28 are passed over. The packet is written as 29, finds that name taken at the rename
// and moves on to 2a.
TEST(Posting, TakenNamesInAnyCaseAreLeftAndTheNextNumberTaken) {
  SetUpWorld();
  MemoryPlatform::SetFile("in/6b386926.pkt", "planted one");
  MemoryPlatform::SetFile("in/6B386927.TMP", "planted two");
  MemoryPlatform::SetFile("in/6b386928.Pkt", "planted three");
  InstallPostSettings(PostLines({"MakeReport=D"}));
  // Another program takes 6b386929.pkt between the write and the rename.
  MemoryPlatform::Before(First(Operation::kRenameWithoutReplacing),
                         [] { MemoryPlatform::SetFile("in/6b386929.pkt", "planted four"); });
  const RunResult result = RunToEnd();
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  EXPECT_EQ("planted one", MemoryPlatform::FileBytes("in/6b386926.pkt"));
  EXPECT_EQ("planted two", MemoryPlatform::FileBytes("in/6B386927.TMP"));
  EXPECT_EQ("planted three", MemoryPlatform::FileBytes("in/6b386928.Pkt"));
  EXPECT_EQ("planted four", MemoryPlatform::FileBytes("in/6b386929.pkt"));
  // Written as 6b386929.tmp, renamed to the next free number.
  EXPECT_EQ(1u, MemoryPlatform::OperationNumberOf(
                    First(Operation::kCreateExclusive).Of("in/6b386929.tmp"))
                    .has_value());
  // 1042 is 0412h, stored low byte first: origin node, then destination node, equal here because
  // no PostPacketTo is given.
  EXPECT_EQ(0u, MemoryPlatform::FileBytes("in/6b38692a.pkt").find("\x12\x04\x12\x04"s));
  // Four planted files and the packet; the temporary file is gone.
  EXPECT_EQ(5u, FilesIn("in").size());
}

// The .pkt name may appear only when the bytes are written and flushed and the file is closed, so
// a program that watches the folder cannot pick up half a packet. A second write would also fail
// the test.
TEST(Posting, WrittenWholeUnderTheTemporaryNameThenRenamed) {
  SetUpWorld();
  InstallPostSettings(PostLines({"MakeReport=D"}));
  RunToEnd();
  const auto number = [](const Event& event) {
    const auto n = MemoryPlatform::OperationNumberOf(event);
    EXPECT_TRUE(n.has_value());
    return n.value_or(0);
  };
  const std::uint64_t created = number(First(Operation::kCreateExclusive).Of("in/6b386926.tmp"));
  const std::uint64_t written = number(First(Operation::kWrite).Of("in/6b386926.tmp"));
  const std::uint64_t flushed = number(First(Operation::kFlush).Of("in/6b386926.tmp"));
  const std::uint64_t closed = number(First(Operation::kClose).Of("in/6b386926.tmp"));
  const std::uint64_t renamed = number(
      First(Operation::kRenameWithoutReplacing).Of("in/6b386926.tmp").And("in/6b386926.pkt"));
  EXPECT_LT(created, written);
  EXPECT_LT(written, flushed);
  EXPECT_LT(flushed, closed);
  EXPECT_LT(closed, renamed);
  EXPECT_FALSE(MemoryPlatform::OperationNumberOf(Second(Operation::kWrite).Of("in/6b386926.tmp")));
}

// Unlike a bad key, a failed file operation ends the run with an error number and a site. It
// strikes before the reset, so fastecho.dat keeps the counters that were not posted.
TEST(Posting, AFileFaultIsARunTimeErrorBeforeTheReset) {
  const struct {
    const char* name;
    // The write cases name the temporary file, because the report's own writes come earlier in the
    // run.
    Event event;
    // 0 stands for an operation that moves fewer bytes than asked without an error of its own; the
    // run reports that as 101.
    platform::ErrorNumber error;
    std::uint32_t site;
  } cases[] = {
      {"inbound missing", First(Operation::kQueryNameTaken), platform::kPathNotFound,
       sites::kPostNameCheck},
      {"create", First(Operation::kCreateExclusive), platform::kAccessDenied, sites::kPostCreate},
      {"write", First(Operation::kWrite).Of("in/6b386926.tmp"), platform::kDiskFull,
       sites::kPostWrite},
      {"short write", First(Operation::kWrite).Of("in/6b386926.tmp"), 0, sites::kPostWrite},
      {"flush", First(Operation::kFlush).Of("in/6b386926.tmp"), 5, sites::kPostFlush},
      {"close", First(Operation::kClose).Of("in/6b386926.tmp"), 5, sites::kPostClose},
      {"rename", First(Operation::kRenameWithoutReplacing), platform::kAccessDenied,
       sites::kPostRename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpWorld();
    InstallPostSettings(PostLines({"MakeReport=D", "ResetData=YES"}));
    const std::string stat = MemoryPlatform::FileBytes("fastecho.dat");
    MemoryPlatform::Fail(c.event, c.error);
    const RunResult result = RunToEnd();
    const int number = c.error == 0 ? 101 : static_cast<int>(c.error);
    char site[9];
    std::snprintf(site, sizeof site, "%08X", c.site);
    EXPECT_EQ("Runtime error " + std::to_string(number) + " at " + site + " TID=1.\r\n",
              result.standardError);
    EXPECT_EQ(number, result.exitCode);
    EXPECT_EQ(stat, MemoryPlatform::FileBytes("fastecho.dat"));
    EXPECT_FALSE(MemoryPlatform::HasFile("fastecho.$$$"));
    EXPECT_FALSE(MemoryPlatform::HasFile(kPacket));
  }
}

// Two runs in the same two-second window would start from the same serial, so the turn is kept
// until the window is over. Second 6 opens its window and waits 2000 ms; second 7 is the window's
// other half and waits 1000.
TEST(Posting, TheSoleTurnIsHeldTillTheSerialsWindowHasPassed) {
  const struct {
    std::uint8_t second;
    std::uint64_t paused;
  } cases[] = {{6, 2000}, {7, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("second " + std::to_string(c.second));
    SetUpWorld();
    platform::CalendarTime time = kRunTime;
    time.second = c.second;
    MemoryPlatform::SetTime(time);
    InstallPostSettings(PostLines({"MakeReport=D"}));
    bool exclusive = false;
    // The lock has to be looked at during a pause, as it is released by the end. Without a pause
    // the hook does not run, exclusive stays false and the test fails.
    MemoryPlatform::Before(First(Operation::kPause), [&] {
      const std::vector<ByteLock> locks = MemoryPlatform::LocksOf("fastecho.dat");
      exclusive = locks.size() == 1 && locks[0].exclusive;
    });
    RunToEnd();
    EXPECT_TRUE(exclusive);
    EXPECT_EQ(c.paused, MemoryPlatform::PausedMilliseconds());
    // Every pause lies between the packet's rename and the turn's release.
    const std::vector<Operation> log = MemoryPlatform::OperationLog();
    const auto renamed = std::find(log.begin(), log.end(), Operation::kRenameWithoutReplacing);
    const auto released = std::find(renamed, log.end(), Operation::kUnlock);
    // A pause lasts 100 ms, so 2000 ms are 20 pauses. The total is checked above; finding all 20
    // in this span leaves none outside it.
    EXPECT_EQ(static_cast<long>(c.paused / 100), std::count(renamed, released, Operation::kPause));
  }
}

// The log line tells what the posting came to; a posting skipped ends the
// run with the exit code of a message. The instant is the one taken once
// the run holds its turn: the log, the packet's header and its name show it.
TEST(Posting, TheLogLineAndTheExitCodeTellWhatThePostingCameTo) {
  const platform::CalendarTime later = {{2027, 1, 2}, 3, 4, 9};
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int exitCode;
    const char* fields;
  } cases[] = {
      {"posted", {"MessageExitCode=7"}, 0, "reset=none post=1"},
      {"skipped", {"MessageExitCode=7", "PostArea=OTHER"}, 7, "reset=none post=skipped:PostArea"},
      {"skipped without an exit code", {"PostArea=OTHER"}, 0, "reset=none post=skipped:PostArea"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpWorld();
    std::vector<std::string> lines = c.lines;
    lines.insert(lines.end(), {"MakeReport=D", "LogFile=run.log"});
    InstallPostSettings(PostLines(lines));
    // The clock moves on while the run waits for its turn.
    MemoryPlatform::Before(First(Operation::kTryLock), [&] { MemoryPlatform::SetTime(later); });
    const RunResult result = RunToEnd();
    EXPECT_EQ(c.exitCode, result.exitCode) << result.standardError;
    // Position plus length minus the console's size is 0 when the line stands at the very end.
    EXPECT_EQ(0u, result.console.rfind(StatusLine("Finished.")) + StatusLine("Finished.").size() -
                      result.console.size());
    EXPECT_EQ("time=2027-01-02T03:04:09Z stamp=20270102-030409 version=" TAVRIN_VERSION
              " outcome=finished reports=D backup=none "s +
                  c.fields + " links=1 areas=2\r\n",
              MemoryPlatform::FileBytes("run.log"));
    if (c.name == "posted"s) {
      // 03:04:09 is 1798859049 seconds, 6b386929h.
      const std::string packet = MemoryPlatform::FileBytes("in/6b386929.pkt");
      // Guards the index below: byte 14 is the low byte of the seconds in the packet's header.
      ASSERT_LT(16u, packet.size());
      EXPECT_EQ('\x09', packet[14]);
    }
  }
}

// PostArea alone asks for no posting. The settings go in without PostLines, which would add
// PostReports and so start one.
TEST(Posting, WithoutAPostKeyTheLogLineHasNoPostField) {
  SetUpWorld();
  InstallPostSettings({"MakeReport=D", "LogFile=run.log", "PostArea=STATS"});
  const RunResult result = RunToEnd();
  EXPECT_EQ(0, result.exitCode);
  EXPECT_NE(std::string::npos, MemoryPlatform::FileBytes("run.log").find(" reset=none links="));
  EXPECT_EQ(std::vector<std::string>{}, FilesIn("in"));
}

// The optional keys as the packet carries them: the password in upper case,
// the destination from PostPacketTo, the names, subject and origin given.
TEST(Posting, TheOptionalKeysGoIntoThePacketAsGiven) {
  SetUpWorld();
  InstallPostSettings(
      PostLines({"MakeReport=D", "PostAddress=2:5020/1042.99", "PostPacketTo=2:5020/1042.5",
                 "PostPassword=secret9", "PostFrom=Stats Robot", "PostTo=Sysops",
                 "PostSubject=Weekly", "PostOrigin=Home BBS"}));
  ASSERT_EQ(0, RunToEnd().exitCode);
  const std::string packet = MemoryPlatform::FileBytes(kPacket);
  ASSERT_LT(58u, packet.size());
  // The password field has 8 bytes: seven letters and a NUL that fills it up.
  EXPECT_EQ("SECRET9\0"s, packet.substr(26, 8));
  EXPECT_EQ("\x63\x00"s, packet.substr(50, 2));  // origin point 99
  EXPECT_EQ("\x05\x00"s, packet.substr(52, 2));  // destination point 5
  // Behind the 58 bytes of the packet's header, the message's fixed start takes 14 more before the
  // date. The report's file name is added to the subject given.
  EXPECT_EQ(58u + 14, packet.find("02 Jan 27  03:04:06\0Sysops\0Stats Robot\0Weekly: dead.fst\0"s));
  EXPECT_NE(std::string::npos, packet.find("\r * Origin: Home BBS (2:5020/1042.99)\r"));
}

}  // namespace
}  // namespace tavrin
