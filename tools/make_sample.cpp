// Writes a FastEcho directory to try tavrin on: fastecho.cfg, fastecho.dat
// and the sample tavrin.ini (packaging/tavrin.ini, built in).
//
//   make_sample DIR
//       a small hand-made system: a few dozen echo areas, six links
//   make_sample DIR [--areas N] [--links N] [--all-pass-through] [--seed S]
//       a generated system for timing runs; by default the largest one that
//       tavrin accepts (4096 areas, 1024 links)
//   make_sample --help
//
// Everything is fixed except the last-updated dates, which count back from
// today's UTC date so that the zero-traffic report always has something to
// say.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture/fastecho_fixture.h"

namespace {

using tavrin::testing::AreaStatRecord;
using tavrin::testing::ConfigArea;
using tavrin::testing::ConfigLink;
using tavrin::testing::FastEchoFixture;
using tavrin::testing::kExcluded;
using tavrin::testing::kHidden;
using tavrin::testing::kPassThrough;
using tavrin::testing::NodeStatRecord;

// The sample's echo areas have type 0, another type than the fixture's
// kEchoArea, as any type but pass-through serves.
constexpr std::uint16_t kAreaTypeZero = 0;
constexpr int kMaxAreas = 4096;  // tavrin's limits
constexpr int kMaxLinks = 1024;

// The installed and packaged sample, byte for byte, so that what a user
// copies behaves as the sample did.
const char kSettings[] = {
#include "sample_settings.inc"
};

// The last-updated date of a statistics record, some days before today (UTC).
void SetDaysAgo(AreaStatRecord& stat, int days) {
  namespace chrono = std::chrono;
  const auto today = chrono::floor<chrono::days>(chrono::system_clock::now());
  const chrono::year_month_day date{today - chrono::days{days}};
  stat.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  stat.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
  stat.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
}

struct SampleArea {
  const char* tag;
  std::uint16_t flags;
  std::uint16_t options;
  std::int32_t imports, exports;
  int daysAgo;
  std::vector<int> links;  // 1-based positions in the link list
};

FastEchoFixture HandMadeSample() {
  // Links in the order FastEcho keeps them, not by address; the fourth is a
  // point of the first.
  FastEchoFixture f;
  f.nodeStats = {
      NodeStatRecord{.zone = 2,
                     .net = 5020,
                     .node = 1,
                     .importedMessages = 1187,
                     .exportedMessages = 604,
                     .importedBytes = 3911240,
                     .exportedBytes = 1630544},
      NodeStatRecord{.zone = 2,
                     .net = 5020,
                     .node = 52,
                     .importedMessages = 213,
                     .exportedMessages = 940,
                     .importedBytes = 611907,
                     .exportedBytes = 2874310},
      NodeStatRecord{.zone = 2,
                     .net = 5030,
                     .node = 115,
                     .importedMessages = 96,
                     .exportedMessages = 411,
                     .importedBytes = 250118,
                     .exportedBytes = 1189702},
      NodeStatRecord{.zone = 2,
                     .net = 5020,
                     .node = 1234,
                     .point = 5,
                     .importedMessages = 3,
                     .exportedMessages = 388,
                     .importedBytes = 4410,
                     .exportedBytes = 1001234},
      NodeStatRecord{.zone = 2,
                     .net = 463,
                     .node = 68,
                     .importedMessages = 41,
                     .exportedMessages = 165,
                     .importedBytes = 120877,
                     .exportedBytes = 498315},
      NodeStatRecord{.zone = 1,
                     .net = 261,
                     .node = 38,
                     .importedMessages = 77,
                     .exportedMessages = 52,
                     .importedBytes = 231400,
                     .exportedBytes = 140988},
  };
  f.extension = std::string(48, '\x5A');

  const std::vector<SampleArea> areas = {
      {"FIDONEWS", kAreaTypeZero, 0, 14, 84, 2, {1, 2, 3, 4, 5}},
      {"NET_DEV", kAreaTypeZero, 0, 37, 120, 0, {1, 2, 3}},
      {"R50.SYSOP", kAreaTypeZero, 0, 112, 410, 0, {1, 2, 3, 4}},
      {"R50.ADMIN", kAreaTypeZero | kExcluded, 0, 5, 5, 3, {1, 2}},
      {"R50.INFO", kAreaTypeZero, 0, 0, 0, 95, {1, 2}},
      {"R50.BBS.ADV", kAreaTypeZero, 0, 0, 0, 10, {1, 2}},
      {"N5020.SYSOP", kAreaTypeZero, 0, 29, 80, 1, {1, 2, 4}},
      {"SU.GENERAL", kAreaTypeZero, 0, 220, 860, 0, {1, 2, 3, 4, 5}},
      {"SU.FIDOTECH", kAreaTypeZero, 0, 48, 150, 1, {1, 2, 3}},
      {"SU.HUMOR", kAreaTypeZero, 0, 95, 300, 0, {1, 2, 3, 4, 5}},
      {"SU.MUSIC", kPassThrough, 0, 19, 38, 0, {1, 3}},
      {"SU.BOOKS", kPassThrough, 0, 0, 0, 210, {1, 2}},
      {"RU.FIDONET.TODAY", kAreaTypeZero, 0, 63, 200, 0, {1, 2, 3, 4}},
      {"RU.LINUX", kAreaTypeZero, 0, 152, 455, 0, {1, 2, 3, 5}},
      {"RU.CPP", kAreaTypeZero, 0, 34, 102, 0, {1, 2, 5}},
      {"RU.SECURITY", kAreaTypeZero, 0, 21, 70, 2, {1, 2}},
      {"RU.FTN.DEVELOP", kAreaTypeZero, 0, 9, 27, 3, {1, 2, 3}},
      {"RU.GOLDED", kPassThrough, 0, 11, 22, 1, {1, 2}},
      {"RU.ANEKDOT", kPassThrough, 0, 88, 88, 0, {1}},
      {"RU.COMPRESS", kPassThrough, 0, 0, 0, 400, {}},
      {"RU.HAM.RADIO", kAreaTypeZero, 0, 0, 0, 70, {1, 3}},
      {"LOCAL.SYSOP", kAreaTypeZero, kHidden, 17, 3, 0, {}},
      {"LOCAL.CHAT", kAreaTypeZero, 0, 41, 12, 0, {4}},
      {"ECHOLIST", kAreaTypeZero, 0, 2, 6, 6, {1, 6}},
      {"BINKD", kAreaTypeZero, 0, 26, 61, 0, {1, 2, 6}},
      {"WINDOWS", kAreaTypeZero, 0, 7, 14, 4, {1, 6}},
      {"ASIAN_LINK", kAreaTypeZero, 0, 0, 0, 61, {6}},
      {"FTSC_PUBLIC", kPassThrough, 0, 3, 9, 5, {1, 6}},
      {"OS2", kPassThrough, 0, 0, 0, 150, {1, 6}},
      {"HOME_COOKING", kPassThrough, 0, 0, 0, 33, {1, 6}},
      {"PUBLIC_KEYS", kPassThrough, 0, 0, 0, 120, {6}},
      {"BBS_ADS", kAreaTypeZero, 0, 1, 4, 8, {1, 6}},
  };

  f.links.resize(f.nodeStats.size());
  std::uint16_t number = 1;
  for (const SampleArea& a : areas) {
    f.areas.push_back({a.tag, number, a.flags, a.options});
    AreaStatRecord stat;
    stat.areaNumber = number;
    stat.importCount = a.imports;
    stat.exportCount = a.exports;
    SetDaysAgo(stat, a.daysAgo);
    f.areaStats.push_back(stat);
    for (int link : a.links) f.links[static_cast<std::size_t>(link - 1)].areas.push_back(number);
    ++number;
  }
  return f;
}

// splitmix64: small, and the same numbers on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

struct GeneratedOptions {
  int areas = kMaxAreas;
  int links = kMaxLinks;
  bool allPassThrough = false;
  std::uint64_t seed = 1;
};

std::string GeneratedTag(Random& random, int index) {
  static const char* const kGroups[] = {"RU", "SU", "R50", "FIDO", "NET", "N5020", "UA", "BY"};
  static const char* const kTopics[] = {"SYSOP", "TALK",  "LINUX", "HUMOR", "TECH",
                                        "NEWS",  "MUSIC", "GAMES", "HARDW", "SOFT"};
  char tag[40];
  std::snprintf(tag, sizeof tag, "%s.%s.%04d", kGroups[random.Below(8)], kTopics[random.Below(10)],
                index);
  return tag;
}

FastEchoFixture GeneratedSample(const GeneratedOptions& o) {
  Random random(o.seed);
  FastEchoFixture f;
  f.links.resize(static_cast<std::size_t>(o.links));

  for (int i = 0; i < o.areas; ++i) {
    // Numbers 0 to areas-1, all within the 4096-bit bitmaps.
    const auto number = static_cast<std::uint16_t>(i);
    ConfigArea area{GeneratedTag(random, i), number, kAreaTypeZero, 0};
    if (o.allPassThrough || random.Below(4) == 0) area.flags = kPassThrough;
    if (!o.allPassThrough && random.Below(50) == 0) area.flags |= kExcluded;
    if (!o.allPassThrough && random.Below(50) == 0) area.options = kHidden;
    f.areas.push_back(area);

    AreaStatRecord stat;
    stat.areaNumber = number;
    stat.importCount = 1 + random.Below(500);
    stat.exportCount = 1 + random.Below(2000);
    SetDaysAgo(stat, random.Below(1000));
    f.areaStats.push_back(stat);

    for (ConfigLink& link : f.links) {
      if (random.Below(3) == 0) link.areas.push_back(number);
    }
  }

  // The statistics file keeps its own order: pairing is by area number.
  for (std::size_t i = f.areaStats.size(); i > 1; --i) {
    std::swap(f.areaStats[i - 1],
              f.areaStats[static_cast<std::size_t>(random.Below(static_cast<int>(i)))]);
  }

  for (int i = 0; i < o.links; ++i) {
    const auto zone = static_cast<std::uint16_t>(1 + random.Below(4));
    const auto net = static_cast<std::uint16_t>(100 + random.Below(5900));
    const auto node = static_cast<std::uint16_t>(1 + random.Below(999));
    const auto point = static_cast<std::uint16_t>(random.Below(8) == 0 ? 1 + random.Below(99) : 0);
    const std::int32_t imported = 1 + random.Below(5000);
    const std::int32_t exported = 1 + random.Below(5000);
    // Drawn one after the other, the exported bytes first, so that every
    // compiler writes the same sample.
    const std::int32_t exportedBytes = exported * (1000 + random.Below(3000));
    const std::int32_t importedBytes = imported * (1000 + random.Below(3000));
    f.nodeStats.push_back(NodeStatRecord{.zone = zone,
                                         .net = net,
                                         .node = node,
                                         .point = point,
                                         .importedMessages = imported,
                                         .exportedMessages = exported,
                                         .importedBytes = importedBytes,
                                         .exportedBytes = exportedBytes});
  }
  return f;
}

// To standard output when asked for, else to standard error with exit code 2.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: make_sample DIR\n"
               "       make_sample DIR [--areas N] [--links N] [--all-pass-through] [--seed S]\n"
               "       (areas 1 to %d, links 0 to %d)\n",
               kMaxAreas, kMaxLinks);
  return asked ? 0 : 2;
}

// A whole decimal number from low to high, or false.
bool ParseCount(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string directory = argv[1];
  if (directory == "--help" || directory == "-h") return Usage(true);
  // An option where the folder belongs is a mistake, not a folder named --areas.
  if (directory.empty() || directory[0] == '-') return Usage();
  bool generated = false;
  GeneratedOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long value = 0;
    if (arg == "--help" || arg == "-h") return Usage(true);
    if (arg == "--all-pass-through") {
      options.allPassThrough = true;
    } else if (arg == "--areas" && hasValue && ParseCount(argv[++i], 1, kMaxAreas, value)) {
      options.areas = static_cast<int>(value);
    } else if (arg == "--links" && hasValue && ParseCount(argv[++i], 0, kMaxLinks, value)) {
      options.links = static_cast<int>(value);
    } else if (arg == "--seed" && hasValue && ParseCount(argv[++i], 0, 2147483647L, value)) {
      options.seed = static_cast<std::uint64_t>(value);
    } else {
      return Usage();
    }
    generated = true;
  }

  try {
    const FastEchoFixture fixture = generated ? GeneratedSample(options) : HandMadeSample();
    tavrin::testing::WriteFixtureFiles(fixture, directory);
    tavrin::testing::WriteBinaryFile((std::filesystem::path(directory) / "tavrin.ini").string(),
                                     std::string(kSettings, sizeof kSettings));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
