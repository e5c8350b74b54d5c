/*
 * Builds the input of a posting run and checks the inbound folder afterwards. A test plants
 * packets before it runs the program, then hands the map from the planting to the check together
 * with the same scratch folder. That map ties the two steps together: its keys are paths under the
 * working folder, its values the exact bytes written. The planted names reach only a minute past
 * the clock reading, so the run has to start soon after the planting.
 */
#include "tests/e2e/posting_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// Eight digits and the terminator fill the buffer exactly; a 32-bit value never needs more.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

std::string BytesOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FastEchoFixture PostFixture() {
  FastEchoFixture f;
  f.areas = {{"TAVRIN.STATS", 1, 0, 0}};
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 2, .exportCount = 3}};
  for (std::uint16_t i = 2; i <= 40; ++i) {
    // Every third area has no traffic but still carries a year: area 6 gets counts 0 and 0, area 7
    // gets 49 and 21. Area 12 is both quiet and pass-through.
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

void WritePostSettings(ScratchFolder& scratch, const std::vector<std::string>& extra) {
  std::vector<std::string> lines = {"[main]"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.insert(lines.end(), {"PostReports=ZIEND", "PostArea=tavrin.stats",
                             "PostAddress=2:5020/1042", "PostInbound=in"});
  scratch.WriteSettings(lines);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so sorting keeps results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> PlantPackets(ScratchFolder& scratch) {
  scratch.MakeFolder("in");
  std::map<std::string, std::string> planted;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  // Both ends are included, which makes 62 names. With now at 0x65000000 the first two are
  // 64ffffff.pkt and 65000000.PKT, as even seconds have the extension raised too.
  for (std::uint32_t seconds = now - 1; seconds <= now + 60; ++seconds) {
    std::string name = Hex8(seconds) + ".pkt";
    if (seconds % 2 == 0) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    planted["in/" + name] = "planted " + name;
    scratch.WriteFile("in/" + name, "planted " + name);
  }
  return planted;
}

std::string ExpectPlantedAndOneMore(const ScratchFolder& scratch,
                                    const std::map<std::string, std::string>& planted) {
  std::string added;
  for (const std::string& name : NamesIn(scratch.InWork("in"))) {
    // The lookup is case-sensitive, so a planted packet whose name changed case counts as new.
    const auto found = planted.find("in/" + name);
    if (found != planted.end()) {
      EXPECT_EQ(found->second, BytesOfFile(scratch.InWork(found->first))) << name;
      continue;
    }
    EXPECT_EQ("", added) << "a second new file " << name;
    added = name;
  }
  // The loop sees only files that are present; this count catches a planted packet that has
  // vanished.
  EXPECT_EQ(planted.size() + 1, NamesIn(scratch.InWork("in")).size());
  EXPECT_EQ(12u, added.size());
  EXPECT_EQ(".pkt", added.substr(8));
  EXPECT_EQ(std::string::npos, added.substr(0, 8).find_first_not_of("0123456789abcdef"));
  return added;
}

}  // namespace tavrin::testing
