// Writes the fuzzer's seed corpus: valid runs of many shapes, each one file
// in the layout of tests/support/fuzz_input.h, so that mutations start from
// inputs that get past the validation and into every report.
//
//   tavrin_fuzz_seeds DIR

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/support/fuzz_input.h"

namespace {

using namespace tavrin::testing;

constexpr std::uint16_t kEcho = 2;
constexpr std::uint16_t kExcluded = 0x20;  // one of the exclusion bits 4-7

const std::string kAllKeys =
    "[main]\r\n"
    "FastEchoDir=\r\n"
    "ReportDir=\r\n"
    "MakeReport=IENZD\r\n"
    "IncludeHidden=YES\r\n"
    "ResetData=YES\r\n"
    "DaysForDeadArea=1\r\n";

const std::string kSubdirectories =
    "[main]\r\n"
    "FastEchoDir=fe\r\n"
    "ReportDir=rep\\\r\n"
    "MakeReport=DNZEI\r\n"
    "IncludeHidden=NO\r\n"
    "ResetData=YES\r\n"
    "DaysForDeadArea=$1E\r\n";

const std::string kOddSpelling =
    "; comment line\r\n"
    "[MAIN]\r\n"
    "makereport=ienzdIENZD\r\n"
    "includehidden=yes\r\n"
    "resetdata=Yes\r\n"
    "daysfordeadarea=  -5\r\n"
    "[other]\r\n"
    "DaysForDeadArea=7\r\n"
    "\x1A"
    "ResetData=NO\r\n";

const std::string kLineFeedsOnly = "[main]\nResetData=YES\nMakeReport=N\n";

std::string LongLineSettings() {
  return "[main]\r\nReportDir=" + std::string(300, 'r') +
         "\r\nResetData=YES\r\n"
         "DaysForDeadArea=2147483647\r\n";
}

AreaStatRecord Stat(std::uint16_t number, std::int32_t imports, std::int32_t exports,
                    std::uint16_t year = 2000, std::uint8_t day = 1, std::uint8_t month = 1) {
  return AreaStatOf(number, imports, exports, year, day, month, kFillPattern);
}

NodeStatRecord Node(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point,
                    std::int32_t traffic) {
  return LinkStat(zone, net, node, point, traffic, traffic * 100, traffic / 2, traffic * 50,
                  kFillPattern);
}

// Links, areas of every kind, and statistics with and without traffic.
FastEchoFixture Mixed() {
  FastEchoFixture f;
  f.maxAreas = 256;
  f.links = {{{10, 30, 40}, 0x11}, {{10, 30}, 0x22}, {{10, 20}, 0x33}};
  f.areas = {
      {"LOCAL.CHAT", 10, kEcho, 0},
      {"NET.NEWS", 20, kEcho, 0},
      {"PT.LINKED", 30, kPassThrough, 0},
      {"PT.DEAD", 40, kPassThrough, 0},
      {"HIDDEN.ONE", 50, kEcho, kHidden},
      {"EXCLUDED", 60, kEcho | kExcluded, 0},
      {"NO.STATS", 70, kEcho, 0},
      {std::string(52, 'T'), 80, kPassThrough | kExcluded, kHidden},
  };
  f.areaStats = {
      Stat(10, 100, 12), Stat(20, 5, 0),       Stat(30, 0, 40),  Stat(40, 0, 0, 1999),
      Stat(50, 7, 60),   Stat(60, 3, 0, 1975), Stat(99, 11, 11), Stat(80, 0, 0, 1990, 28, 2)};
  f.nodeStats = {Node(2, 250, 1, 0, 300), Node(2, 250, 0, 1, 20), Node(1, 1, 1, 1, 0)};
  return f;
}

FastEchoFixture NoLinks() {
  FastEchoFixture f = Mixed();
  f.links.clear();
  f.nodeStats.clear();
  return f;
}

FastEchoFixture NoAreas() {
  FastEchoFixture f = Mixed();
  f.areas.clear();
  f.areaStats.clear();
  return f;
}

FastEchoFixture ManyAreas() {
  FastEchoFixture f;
  f.maxAreas = 512;
  f.areaRecordSize = 120;
  f.links = {{{}, 0}, {{}, 0}};
  for (std::uint16_t i = 0; i < 260; ++i) {
    const std::uint16_t type = i % 5 == 0 ? kPassThrough : kEcho;
    f.areas.push_back({"AREA." + std::to_string(i), i, type,
                       static_cast<std::uint16_t>(i % 7 == 0 ? kHidden : 0)});
    if (i % 3 == 0) f.links[0].areas.push_back(i);
    if (i % 4 == 0) f.links[1].areas.push_back(i);
    f.areaStats.push_back(Stat(static_cast<std::uint16_t>(259 - i), i % 9 * 13, i % 11 * 7,
                               static_cast<std::uint16_t>(1995 + i % 10)));
  }
  return f;
}

FastEchoFixture WithExtension() {
  FastEchoFixture f = Mixed();
  f.extension = std::string(100, '\x5A');
  return f;
}

FastEchoFixture AreaRecordSize(std::uint16_t size) {
  FastEchoFixture f = Mixed();
  f.areaRecordSize = size;
  return f;
}

// Each link record is shorter than its bitmap needs, so a bitmap reaches
// into the next record and the last one into the area records.
FastEchoFixture ShortLinkRecords() {
  FastEchoFixture f = Mixed();
  f.maxAreas = 800;
  f.nodeRecordSize = 120;
  return f;
}

FastEchoFixture WideBitmaps(std::uint16_t maxAreas) {
  FastEchoFixture f = Mixed();
  f.maxAreas = maxAreas;
  f.areas.push_back({"PT.HIGH", 5000, kPassThrough, 0});
  f.areas.push_back({"PT.TOP", static_cast<std::uint16_t>(maxAreas - 1), kPassThrough, 0});
  f.links[0].areas.push_back(5000);
  f.links[1].areas.push_back(5000);
  f.links[2].areas.push_back(static_cast<std::uint16_t>(maxAreas - 1));
  return f;
}

FastEchoFixture DuplicateNumbers() {
  FastEchoFixture f = Mixed();
  f.areas.push_back({"TWIN.A", 10, kEcho, 0});
  f.areas.push_back({"TWIN.B", 10, kPassThrough, 0});
  f.areaStats.push_back(Stat(10, 77, 1));
  f.areaStats.push_back(Stat(20, 0, 9));
  f.nodeStats.push_back(Node(2, 250, 1, 0, 5));
  return f;
}

FastEchoFixture StatsWithoutPartner() {
  FastEchoFixture f = Mixed();
  f.areaStats = {Stat(1000, 50, 50), Stat(1001, 1, 0), Stat(10, 2, 2), Stat(1002, 0, 0, 1980)};
  return f;
}

FastEchoFixture HugeCounters() {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  FastEchoFixture f = Mixed();
  // The three positive imports add up to 2^32: the total wraps to 0.
  f.areaStats = {Stat(10, kMax, kMin), Stat(20, kMax, -1), Stat(30, 2, kMax), Stat(40, -1, kMax),
                 Stat(50, kMin, 1)};
  NodeStatRecord big = Node(65535, 65535, 65535, 65535, 0);
  big.importedMessages = kMax;
  big.exportedMessages = kMin;
  big.importedBytes = -1;
  big.exportedBytes = kMax;
  f.nodeStats = {big, big, Node(32768, 9999, 9999, 99, kMax / 100)};
  return f;
}

FastEchoFixture OddDates() {
  FastEchoFixture f = Mixed();
  f.areaStats = {Stat(10, 0, 0, 2000, 1, 13), Stat(20, 0, 0, 2000, 31, 255),
                 Stat(30, 0, 0, 0, 0, 0),     Stat(40, 0, 0, 65535, 255, 12),
                 Stat(50, 0, 0, 1979, 29, 2), Stat(60, 0, 0, 32768, 1, 1),
                 Stat(70, 0, 0, 2000, 10, 6)};
  return f;
}

FastEchoFixture Limits(bool manyAreas) {
  FastEchoFixture f;
  f.maxAreas = 0;
  f.areas = {{"ONE", 1, kPassThrough, 0}};
  if (manyAreas) {
    for (int i = 0; i < 4096; ++i) {
      f.areaStats.push_back(Stat(static_cast<std::uint16_t>(i), i % 3, i % 5));
    }
  } else {
    for (int i = 0; i < 1024; ++i) {
      f.nodeStats.push_back(Node(2, static_cast<std::uint16_t>(1024 - i), 1, 0, i));
    }
  }
  return f;
}

// Record sizes of 0: every record of that kind is read from one place.
FastEchoFixture ZeroRecordSizes() {
  FastEchoFixture f = Mixed();
  f.nodeRecordSize = 0;
  f.areaRecordSize = 0;
  return f;
}

FastEchoFixture BareHeaders() {
  FastEchoFixture f;
  f.maxAreas = 0;
  return f;
}

struct Seed {
  std::string name;
  FuzzInput input;
};

FuzzInput Input(const FastEchoFixture& f, std::optional<std::string> settings,
                std::uint8_t flags = 0) {
  FuzzInput input;
  input.flags = flags;
  input.settings = std::move(settings);
  input.config = f.ConfigBytes();
  input.stat = f.StatBytes();
  return input;
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds = {
      {"mixed_all_keys", Input(Mixed(), kAllKeys)},
      {"mixed_no_settings", Input(Mixed(), std::nullopt)},
      {"mixed_subdirectories", Input(Mixed(), kSubdirectories, kUseSubdirectories)},
      {"mixed_odd_spelling", Input(Mixed(), kOddSpelling)},
      {"mixed_line_feeds_only", Input(Mixed(), kLineFeedsOnly)},
      {"mixed_long_line", Input(Mixed(), LongLineSettings())},
      {"no_links", Input(NoLinks(), kAllKeys)},
      {"no_areas", Input(NoAreas(), kAllKeys)},
      {"many_areas", Input(ManyAreas(), kAllKeys)},
      {"extension_block", Input(WithExtension(), kAllKeys)},
      {"area_records_of_100", Input(AreaRecordSize(100), kAllKeys)},
      {"area_records_of_300", Input(AreaRecordSize(300), kAllKeys)},
      {"short_link_records", Input(ShortLinkRecords(), kAllKeys)},
      {"max_areas_8000", Input(WideBitmaps(8000), kAllKeys)},
      {"max_areas_65535", Input(WideBitmaps(65535), kAllKeys)},
      {"duplicate_numbers", Input(DuplicateNumbers(), kAllKeys)},
      {"stats_without_partner", Input(StatsWithoutPartner(), kAllKeys)},
      {"huge_counters", Input(HugeCounters(), kAllKeys)},
      {"odd_dates", Input(OddDates(), kAllKeys)},
      {"limit_4096_areas", Input(Limits(true), kAllKeys)},
      {"limit_1024_links", Input(Limits(false), kAllKeys)},
      {"zero_record_sizes", Input(ZeroRecordSizes(), kAllKeys)},
      {"bare_headers", Input(BareHeaders(), kAllKeys)},
      {"worked_import_export", Input(ImportExportExample(), "[main]\r\nIncludeHidden=NO\r\n")},
      {"worked_zero_traffic", Input(ZeroTrafficExample(), std::nullopt)},
      {"worked_dead_areas", Input(DeadAreasExample(), std::nullopt)},
      {"worked_link_report", Input(LinkReportExample(), "[main]\r\nMakeReport=N\r\n")},
      {"free_space_unknown", Input(Mixed(), kAllKeys, kFreeSpaceUnknown)},
      {"read_only_data", Input(Mixed(), kAllKeys, kDataFileReadOnly)},
      {"read_only_work_dir",
       Input(Mixed(), kSubdirectories, kUseSubdirectories | kWorkDirReadOnly)},
      {"no_config_file", Input(Mixed(), kAllKeys, kNoConfigFile)},
  };

  FuzzInput noData = Input(Mixed(), kAllKeys);
  noData.stat.reset();
  seeds.push_back({"no_data_file", noData});

  FastEchoFixture outOfRange = Mixed();
  outOfRange.statNodeCount = -1;
  outOfRange.statAreaCount = 9;  // -36 + 9 * 26 + 36: the size still fits
  outOfRange.areaStats.push_back(Stat(1, 1, 1));
  FuzzInput negative = Input(outOfRange, kAllKeys);
  std::string stat = negative.stat.value();
  stat.resize(64 + 9 * 26 - 36);
  negative.stat = stat;
  seeds.push_back({"negative_link_count", negative});

  FuzzInput failing = Input(Mixed(), kAllKeys, kInjectFailure);
  failing.failingOperation = 300;
  failing.failingError = 0;
  seeds.push_back({"short_transfer_at_300", failing});
  failing.failingOperation = 120;
  failing.failingError = 5;
  seeds.push_back({"error_5_at_120", failing});
  // Memory refused early (for the file images, if there are any), then a
  // short read later on: records come from the files one by one.
  failing.secondFailingOperation = 53;
  failing.secondFailingError = 8;
  failing.failingOperation = 90;
  failing.failingError = 0;
  seeds.push_back({"memory_refused_and_short_read", failing});

  for (Seed& seed : seeds) seed.input.today = {2000, 6, 10};
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavrin_fuzz_seeds DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    for (const Seed& seed : Seeds()) {
      WriteBinaryFile((dir / seed.name).string(), JoinFuzzInput(seed.input));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavrin_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
