// A posting run of the built program: one packet in the inbound beside the
// packets already there, its messages holding the reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/posting_support.h"
#include "tests/support/packet_bytes.h"

namespace tavrin::testing {
namespace {

std::uint32_t WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + 1])) << 8;
}

// The header's date and time as seconds since 1970.
std::int64_t HeaderSeconds(const std::string& packet) {
  std::tm time{};
  time.tm_year = static_cast<int>(WordAt(packet, 4)) - 1900;
  time.tm_mon = static_cast<int>(WordAt(packet, 6));
  time.tm_mday = static_cast<int>(WordAt(packet, 8));
  time.tm_hour = static_cast<int>(WordAt(packet, 10));
  time.tm_min = static_cast<int>(WordAt(packet, 12));
  time.tm_sec = static_cast<int>(WordAt(packet, 14));
  return static_cast<std::int64_t>(timegm(&time));
}

TEST(Posting, OnePacketBesideThePlantedOnesHoldsEveryReport) {
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(PostFixture());
  // Before the planting, whose names start from the second it sees.
  const std::int64_t before = std::time(nullptr);
  const auto planted = PlantPackets(scratch);
  WritePostSettings(scratch, {"PostSplitSize=1000"});
  const ProgramResult result = scratch.Run();
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(RanToItsEnd(result));
  ASSERT_EQ(0, result.exitCode) << result.standardError;
  const std::string name = ExpectPlantedAndOneMore(scratch, planted);
  const std::string packet = BytesOfFile(scratch.InWork("in/" + name));
  ASSERT_LT(58u, packet.size());
  // The run's moment is in the header; the name is the first free from it.
  const std::int64_t seconds = HeaderSeconds(packet);
  EXPECT_LE(before, seconds);
  EXPECT_GE(after, seconds);
  EXPECT_LT(before + 60, std::stoll(name.substr(0, 8), nullptr, 16));
  EXPECT_EQ(1042u, WordAt(packet, 0));
  EXPECT_EQ(5020u, WordAt(packet, 20));
  EXPECT_EQ(2u, WordAt(packet, 46));

  const std::vector<std::string> texts = PacketMessageTexts(packet);
  EXPECT_NE(std::string::npos,
            result.standardOutput.find(StatusLine("Posting " + std::to_string(texts.size()) +
                                                  " messages to TAVRIN.STATS.") +
                                       StatusLine("Finished.")));
  std::size_t next = 0;
  for (const char* report : {"empty.fst", "Import.fst", "export.fst", "nodes.fst", "dead.fst"}) {
    SCOPED_TRACE(report);
    const std::string text = WithCrOnly(BytesOfFile(scratch.InWork(report)));
    std::string joined;
    while (next < texts.size() && joined.size() < text.size()) {
      EXPECT_EQ(0u, texts[next].find("AREA:TAVRIN.STATS\r\x01MSGID: 2:5020/1042 "));
      joined += ReportPart(texts[next++]);
    }
    EXPECT_EQ(text, joined);
  }
  EXPECT_EQ(texts.size(), next);
}

}  // namespace
}  // namespace tavrin::testing
