/*
 * Checks how finished reports become a FidoNet packet of one or more messages, and how addresses
 * and times are turned into its fields. One test compares a whole packet byte for byte; the tests
 * of splitting and cutting take the packet apart with Unpack and BodyOf and look at the pieces.
 * PointOptions and PointFields describe the same sender, once as input and once as expected
 * header, so a change to one needs the other. Packets are built for the fixed kRunTime, on which
 * the expected dates and serials rest.
 */
#include "report/packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/packet_bytes.h"

namespace tavrin {
namespace {

using namespace std::string_literals;
using namespace tavrin::testing;

// 2027-01-02 03:04:06 UTC: 1798859046 seconds since 1970, 6b386926h.
constexpr platform::CalendarTime kRunTime = {{2027, 1, 2}, 3, 4, 6};

PacketOptions PointOptions() {
  PacketOptions options;
  options.area = "TAVRIN.STATS";
  // Point 7 writes to its own node, which is the same address with point 0.
  options.from = {2, 5020, 1042, 7};
  options.to = {2, 5020, 1042, 0};
  options.password = "SECRET";
  options.fromName = "tavrin";
  options.toName = "All";
  options.subject = "FastEcho statistics";
  options.origin = "Home BBS";
  options.splitSize = 12000;
  options.version = "1.2.3";
  return options;
}

// Changes only what PointOptions sets apart from the common test fields. The 1 and 2 are the first
// two parts of version 1.2.3; the 3 shows up only in the PID line.
HeaderFields PointFields() {
  HeaderFields fields = TestPacketFields();
  fields.originPoint = 7;
  fields.password = "SECRET";
  fields.major = 1;
  fields.minor = 2;
  return fields;
}

TEST(Packet, OneSmallReportIsOneMessageByteForByte) {
  const std::string report = "\r\n Dead areas\r\n  1 PT.EMPTY\r\n";
  std::string expected = PacketHeader(PointFields());
  ASSERT_EQ(58u, expected.size());
  expected += PackedMessageStart(PointFields());
  // The s suffix keeps the zero byte at the end of each field; a plain literal would be appended
  // only up to it.
  expected += "02 Jan 27  03:04:06\0"s;
  expected += "All\0"s;
  expected += "tavrin\0"s;
  expected += "FastEcho statistics: dead.fst\0"s;
  // The serial 670d24c0 is the run time 6b386926h times 32, kept to 32 bits. The 01h before CHRS
  // stands in a literal of its own because C is a hex digit and would be read as part of the
  // escape. Each CR LF of the report has become a lone CR.
  expected +=
      "AREA:TAVRIN.STATS\r"
      "\x01MSGID: 2:5020/1042.7 670d24c0\r"
      "\x01PID: tavrin 1.2.3\r"
      "\x01TZUTC: 0000\r"
      "\x01"
      "CHRS: CP437 2\r"
      "\r Dead areas\r  1 PT.EMPTY\r"
      "---\r"
      " * Origin: Home BBS (2:5020/1042.7)\r"
      "SEEN-BY: 5020/1042\r"
      "\x01PATH: 5020/1042\r"s;
  expected += "\0"s;
  expected += "\0\0"s;  // end of the packet

  EXPECT_EQ(expected, BuildPacket(PointOptions(), {{"dead.fst", report}}, kRunTime));
}

// The messages of a packet: the strings of each packed message.
struct PackedMessage {
  std::string date, to, from, subject, text;
};

std::vector<PackedMessage> Unpack(const std::string& packet) {
  std::vector<PackedMessage> messages;
  // The first message follows the 58 bytes of the packet header.
  std::size_t at = 58;
  auto field = [&](std::string& out) {
    const std::size_t end = packet.find('\0', at);
    out = packet.substr(at, end - at);
    at = end + 1;
  };
  // Two bytes 02 00 open a message and 12 more fixed bytes follow, then five texts that each end
  // in a zero byte. The 00 00 at the end of the packet does not match and stops the loop; testing
  // the size first keeps compare from starting beyond the end.
  while (at + 14 <= packet.size() && packet.compare(at, 2, "\x02\x00"s) == 0) {
    at += 14;
    PackedMessage m;
    field(m.date);
    field(m.to);
    field(m.from);
    field(m.subject);
    field(m.text);
    messages.push_back(m);
  }
  EXPECT_EQ("\0\0"s, packet.substr(at)) << "the packet ends after its last message";
  return messages;
}

// count lines of 68 characters and CR LF, each naming its number.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string line = "line " + std::to_string(i);
    line.resize(68, '.');
    text += line + "\r\n";
  }
  return text;
}

// What lies between the kludges and the tear line.
std::string BodyOf(const std::string& text) {
  const std::size_t chrs = text.find("CHRS: CP437 2\r");
  // The report starts behind the CHRS line, or one line later where a SPLIT line follows it.
  std::size_t start = text.find('\r', chrs) + 1;
  if (text.compare(start, 7, "\x01SPLIT:") == 0) start = text.find('\r', start) + 1;
  // Searching from the end finds the closing tear line even if the report holds one like it.
  return text.substr(start, text.rfind("---\r * Origin:") - start);
}

TEST(Packet, LongReportsAreSplitIntoWholeLinesWithTheirSplitKludges) {
  PacketOptions options = PointOptions();
  options.splitSize = 1000;
  // 69 bytes a line once CR LF is CR: 14 lines fill 966 bytes, 15 would be
  // 1035, so 30 lines are parts of 14, 14 and 2.
  const std::string first = NumberedLines(30);
  // Cut by the same rule into parts of 14 and 6 lines, which makes five messages with the three of
  // the first report.
  const std::string second = NumberedLines(20);
  const std::string packet =
      BuildPacket(options, {{"Import.fst", first}, {"export.fst", second}}, kRunTime);
  const std::vector<PackedMessage> messages = Unpack(packet);
  ASSERT_EQ(5u, messages.size());
  EXPECT_EQ(5u, CountMessages({{"Import.fst", first}, {"export.fst", second}}, 1000));

  // Serials run on through both reports, c0 to c4, while the part numbers start again at 01. The
  // five digits before the part are the same in all parts of a report: 00000 for the first, and
  // 00003 for the second, which starts after three messages. Only later parts have their number
  // before the subject.
  const struct {
    const char* subject;
    const char* serial;
    const char* split;
    int firstLine;
    int lines;
  } expected[] = {
      {"FastEcho statistics: Import.fst", "670d24c0",
       "\x01SPLIT: 02 Jan 27 03:04:06 @5020/1042   00000 01/03 +++++++++++", 1, 14},
      {"02: FastEcho statistics: Import.fst", "670d24c1",
       "\x01SPLIT: 02 Jan 27 03:04:06 @5020/1042   00000 02/03 +++++++++++", 15, 14},
      {"03: FastEcho statistics: Import.fst", "670d24c2",
       "\x01SPLIT: 02 Jan 27 03:04:06 @5020/1042   00000 03/03 +++++++++++", 29, 2},
      {"FastEcho statistics: export.fst", "670d24c3",
       "\x01SPLIT: 02 Jan 27 03:04:06 @5020/1042   00003 01/02 +++++++++++", 1, 14},
      {"02: FastEcho statistics: export.fst", "670d24c4",
       "\x01SPLIT: 02 Jan 27 03:04:06 @5020/1042   00003 02/02 +++++++++++", 15, 6},
  };
  std::string joined[2];
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    const std::string& text = messages[i].text;
    EXPECT_EQ(expected[i].subject, messages[i].subject);
    EXPECT_NE(std::string::npos,
              text.find("\x01MSGID: 2:5020/1042.7 "s + expected[i].serial + "\r"));
    // The split kludge comes last of the kludges, right before the report.
    const std::string split = expected[i].split;
    EXPECT_NE(std::string::npos, text.find("\x01"
                                           "CHRS: CP437 2\r" +
                                           split + "\r"));
    // Its columns, counting the 01h as column 1.
    EXPECT_EQ(28u, split.find('@') + 1);
    EXPECT_EQ(41u, split.find("000") + 1);
    // The address holds a slash too, so the last one is taken. It has index 48, which puts the
    // part number in column 47 and the total in column 50.
    EXPECT_EQ(47u, split.rfind('/') - 1);
    EXPECT_EQ(50u, split.rfind('/') + 2);
    const std::string body = BodyOf(text);
    EXPECT_LE(body.size(), 1000u);
    EXPECT_EQ(WithCrOnly(NumberedLines(expected[i].firstLine + expected[i].lines - 1))
                  .substr(static_cast<std::size_t>(expected[i].firstLine - 1) * 69),
              body);
    joined[i < 3 ? 0 : 1] += body;
  }
  // Joined again, the parts give the report back, so no byte is lost or doubled at a cut.
  EXPECT_EQ(WithCrOnly(first), joined[0]);
  EXPECT_EQ(WithCrOnly(second), joined[1]);
}

TEST(Packet, TextEdgesOfTheMessages) {
  PacketOptions options = PointOptions();
  options.from = {1, 2, 3, 0};
  options.splitSize = 1000;
  options.toName = std::string(40, 'T');
  options.fromName = std::string(40, 'F');
  options.subject = std::string(80, 'S');
  options.origin = std::string(80, 'O');
  // No CR at the end, a lone LF kept, and a line longer than a message.
  const std::string report = "a\nb\r\n" + std::string(1500, 'x');
  const std::vector<PackedMessage> messages =
      Unpack(BuildPacket(options, {{"nodes.fst", report}}, kRunTime));
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(std::string(35, 'T'), messages[0].to);
  EXPECT_EQ(std::string(35, 'F'), messages[0].from);
  EXPECT_EQ(std::string(71, 'S'), messages[0].subject);
  // The number counts towards the limit: 4 characters and 67 of the subject make 71 again.
  EXPECT_EQ("02: " + std::string(67, 'S'), messages[1].subject);
  // The first line takes 4 bytes, so 996 of the long line fill the message to 1000. The other 504
  // go into the next one, which gets the CR that the report lacks.
  EXPECT_EQ("a\nb\r" + std::string(996, 'x'), BodyOf(messages[0].text));
  EXPECT_EQ(std::string(504, 'x') + "\r", BodyOf(messages[1].text));
  // No point: the addresses carry none, and the origin line is cut to 79.
  const std::string origin = " * Origin: " + std::string(60, 'O') + " (1:2/3)";
  EXPECT_EQ(79u, origin.size());
  EXPECT_NE(std::string::npos, messages[0].text.find("\r" + origin + "\rSEEN-BY: 2/3\r"));
  EXPECT_NE(std::string::npos, messages[0].text.find("\x01MSGID: 1:2/3 670d24c0\r"));
}

TEST(Packet, AddressesAreReadInTheirOneSpelling) {
  const struct {
    const char* text;
    bool valid;
    FidoAddress address;
  } cases[] = {
      {"2:5020/1042", true, {2, 5020, 1042, 0}},
      {"2:5020/1042.7", true, {2, 5020, 1042, 7}},
      {"65535:65534/65535.65535", true, {65535, 65534, 65535, 65535}},
      {"1:1/0", true, {1, 1, 0, 0}},
      {"1:1/0.0", true, {1, 1, 0, 0}},
      {"0:1/1", false, {}},          // zone 0
      {"65536:1/1", false, {}},      // zone too large
      {"1:0/1", false, {}},          // net 0
      {"1:65535/1", false, {}},      // net FFFFh
      {"1:1/65536", false, {}},      // node too large
      {"1:1/1.65536", false, {}},    // point too large
      {"1:1/01", false, {}},         // leading zero
      {"1:1/1.", false, {}},         // point missing
      {"1:1/1@fidonet", false, {}},  // domain
      {" 1:1/1", false, {}},
      {"1:1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FidoAddress parsed;
    EXPECT_EQ(c.valid, ParseFidoAddress(c.text, parsed));
    // A refused text is checked for its refusal only, not for what parsed then holds.
    if (!c.valid) continue;
    EXPECT_EQ(c.address.zone, parsed.zone);
    EXPECT_EQ(c.address.net, parsed.net);
    EXPECT_EQ(c.address.node, parsed.node);
    EXPECT_EQ(c.address.point, parsed.point);
    // Formatting leaves out a point of 0, so 1:1/0.0 comes back as 1:1/0; texts without a dot are
    // compared whole.
    EXPECT_EQ(std::string(c.text).substr(
                  0, c.address.point == 0 ? std::string(c.text).find('.') : std::string::npos),
              FormatFidoAddress(parsed));
  }
}

TEST(Packet, SecondsCountFromNineteenSeventy) {
  EXPECT_EQ(0u, UnixSeconds({{1970, 1, 1}, 0, 0, 0}));
  EXPECT_EQ(1798859046u, UnixSeconds(kRunTime));
  // 2000 is a leap year although it is a century year.
  EXPECT_EQ(951782400u, UnixSeconds({{2000, 2, 29}, 0, 0, 0}));
  // The largest value that 32 bits hold.
  EXPECT_EQ(4294967295u, UnixSeconds({{2106, 2, 7}, 6, 28, 15}));
}

}  // namespace
}  // namespace tavrin
