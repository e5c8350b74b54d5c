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

// Another exclusion bit than the fixture's kExcluded.
constexpr std::uint16_t kExclusionBit5 = 0x20;

// Asks for all five reports, hidden areas and the reset in one run, so most seeds below use it to
// reach as much code as possible.
const std::string kAllKeys =
    "[main]\r\n"
    "FastEchoDir=\r\n"
    "ReportDir=\r\n"
    "MakeReport=IENZD\r\n"
    "IncludeHidden=YES\r\n"
    "ResetData=YES\r\n"
    "DaysForDeadArea=1\r\n";

// Goes with kUseSubdirectories, since both directories are relative. One path ends in a backslash
// and the other does not, the report letters come in another order, and the day count is in
// dollar-prefixed hexadecimal, where 1E is 30.
const std::string kSubdirectories =
    "[main]\r\n"
    "FastEchoDir=fe\r\n"
    "ReportDir=rep\\\r\n"
    "MakeReport=DNZEI\r\n"
    "IncludeHidden=NO\r\n"
    "ResetData=YES\r\n"
    "DaysForDeadArea=$1E\r\n";

// Exercises the settings parser: changed letter case, each report letter given twice, blanks
// before a negative number, a known key in a foreign section, and a key after the byte 0x1A, the
// DOS end-of-text mark.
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

// Lines end in LF alone here, where the other settings texts use CR LF.
const std::string kLineFeedsOnly = "[main]\nResetData=YES\nMakeReport=N\n";

// The directory value of 300 characters does not fit a length kept in one byte, and the day count
// is the largest signed 32-bit number, so date arithmetic with it can overflow.
std::string LongLineSettings() {
  return "[main]\r\nReportDir=" + std::string(300, 'r') +
         "\r\nResetData=YES\r\n"
         "DaysForDeadArea=2147483647\r\n";
}

// Links, areas of every kind, and statistics with and without traffic.
FastEchoFixture Mixed() {
  FastEchoFixture f;
  f.maxAreas = 256;
  // Area 30 is shared by the first two links, 40 belongs to the first alone and 20 to the third
  // alone. The areas from 50 up have no link.
  f.links = {{{10, 30, 40}, 0x11}, {{10, 30}, 0x22}, {{10, 20}, 0x33}};
  // Number 70 gets no statistics record below. The last entry combines a 52-character name with
  // pass-through, the exclusion bit and the hidden flag.
  f.areas = {
      {"LOCAL.CHAT", 10, kEchoArea, 0},
      {"NET.NEWS", 20, kEchoArea, 0},
      {"PT.LINKED", 30, kPassThrough, 0},
      {"PT.DEAD", 40, kPassThrough, 0},
      {"HIDDEN.ONE", 50, kEchoArea, kHidden},
      {"EXCLUDED", 60, kEchoArea | kExclusionBit5, 0},
      {"NO.STATS", 70, kEchoArea, 0},
      {std::string(52, 'T'), 80, kPassThrough | kExclusionBit5, kHidden},
  };
  // Number 99 has statistics but no area, the reverse of 70. It also stands before 80, so the
  // records are not in ascending order and a lookup cannot rely on that.
  f.areaStats = {Filled(AreaStatRecord{.areaNumber = 10, .importCount = 100, .exportCount = 12}),
                 Filled(AreaStatRecord{.areaNumber = 20, .importCount = 5}),
                 Filled(AreaStatRecord{.areaNumber = 30, .exportCount = 40}),
                 Filled(AreaStatRecord{.areaNumber = 40, .year = 1999}),
                 Filled(AreaStatRecord{.areaNumber = 50, .importCount = 7, .exportCount = 60}),
                 Filled(AreaStatRecord{.areaNumber = 60, .importCount = 3, .year = 1975}),
                 Filled(AreaStatRecord{.areaNumber = 99, .importCount = 11, .exportCount = 11}),
                 Filled(AreaStatRecord{.areaNumber = 80, .year = 1990, .day = 28, .month = 2})};
  // Byte counts are 100 times the message counts, as in 300 messages and 30000 bytes, which makes
  // averages easy to check. The last record sets nothing but its address.
  f.nodeStats = {Filled(NodeStatRecord{.zone = 2,
                                       .net = 250,
                                       .node = 1,
                                       .importedMessages = 300,
                                       .exportedMessages = 150,
                                       .importedBytes = 30000,
                                       .exportedBytes = 15000}),
                 Filled(NodeStatRecord{.zone = 2,
                                       .net = 250,
                                       .point = 1,
                                       .importedMessages = 20,
                                       .exportedMessages = 10,
                                       .importedBytes = 2000,
                                       .exportedBytes = 1000}),
                 Filled(NodeStatRecord{.zone = 1, .net = 1, .node = 1, .point = 1})};
  return f;
}

// Links and their statistics are cleared together, so neither file keeps records of that kind
// while all the area data stays.
FastEchoFixture NoLinks() {
  FastEchoFixture f = Mixed();
  f.links.clear();
  f.nodeStats.clear();
  return f;
}

// The links still list areas 10, 20, 30 and 40, so their bitmaps have bits set for areas that no
// longer exist.
FastEchoFixture NoAreas() {
  FastEchoFixture f = Mixed();
  f.areas.clear();
  f.areaStats.clear();
  return f;
}

// Numbers run from 0 to 259, past what one byte holds, and the statistics come in the opposite
// order to the areas.
FastEchoFixture ManyAreas() {
  FastEchoFixture f;
  f.maxAreas = 512;
  f.areaRecordSize = 120;
  f.links = {{{}, 0}, {{}, 0}};
  for (std::uint16_t i = 0; i < 260; ++i) {
    const std::uint16_t type = i % 5 == 0 ? kPassThrough : kEchoArea;
    f.areas.push_back({"AREA." + std::to_string(i), i, type,
                       static_cast<std::uint16_t>(i % 7 == 0 ? kHidden : 0)});
    // Areas divisible by 12 end up in both links, those divisible by neither 3 nor 4 in none.
    if (i % 3 == 0) f.links[0].areas.push_back(i);
    if (i % 4 == 0) f.links[1].areas.push_back(i);
    // For i = 1 this is area 258 with 13 imported, 7 exported and year 1996. Both counters are 0
    // at i = 0, 99 and 198, and the years 2001 to 2004 lie after the date that Seeds sets.
    f.areaStats.push_back(
        Filled(AreaStatRecord{.areaNumber = static_cast<std::uint16_t>(259 - i),
                              .importCount = i % 9 * 13,
                              .exportCount = i % 11 * 7,
                              .year = static_cast<std::uint16_t>(1995 + i % 10)}));
  }
  return f;
}

// The block is filled with a nonzero byte, so that records read from the wrong place do not pass
// for empty ones.
FastEchoFixture WithExtension() {
  FastEchoFixture f = Mixed();
  f.extension = std::string(100, '\x5A');
  return f;
}

// Changes just the record size and keeps the contents of Mixed, so differences in a run come from
// the stride between area records.
FastEchoFixture AreaRecordSize(std::uint16_t size) {
  FastEchoFixture f = Mixed();
  f.areaRecordSize = size;
  return f;
}

// Each link record is shorter than its bitmap needs, so a bitmap reaches
// into the next record and the last one into the area records.
FastEchoFixture ShortLinkRecords() {
  FastEchoFixture f = Mixed();
  // At one bit per area, 800 areas need 100 bytes, which leaves 20 of the 120 for everything else
  // in a link record.
  f.maxAreas = 800;
  f.nodeRecordSize = 120;
  return f;
}

// Needs maxAreas above 5000 to keep both new areas in range. Counted from 0, bit 5000 is in byte
// 625 of a bitmap, and maxAreas - 1, such as 7999 or 65534, is the last valid bit.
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

// Area 10 now exists three times, once as pass-through, and has two statistics records. Area 20
// and the link with zone 2, net 250, node 1 also have two each, so lookups by number or address
// find more than one match.
FastEchoFixture DuplicateNumbers() {
  FastEchoFixture f = Mixed();
  f.areas.push_back({"TWIN.A", 10, kEchoArea, 0});
  f.areas.push_back({"TWIN.B", 10, kPassThrough, 0});
  f.areaStats.push_back(
      Filled(AreaStatRecord{.areaNumber = 10, .importCount = 77, .exportCount = 1}));
  f.areaStats.push_back(Filled(AreaStatRecord{.areaNumber = 20, .exportCount = 9}));
  f.nodeStats.push_back(Filled(NodeStatRecord{.zone = 2,
                                              .net = 250,
                                              .node = 1,
                                              .importedMessages = 5,
                                              .exportedMessages = 2,
                                              .importedBytes = 500,
                                              .exportedBytes = 250}));
  return f;
}

// Of the four records only the one for area 10 has an area. The others have numbers beyond the
// maxAreas of 256, and every other area is left without statistics.
FastEchoFixture StatsWithoutPartner() {
  FastEchoFixture f = Mixed();
  f.areaStats = {Filled(AreaStatRecord{.areaNumber = 1000, .importCount = 50, .exportCount = 50}),
                 Filled(AreaStatRecord{.areaNumber = 1001, .importCount = 1}),
                 Filled(AreaStatRecord{.areaNumber = 10, .importCount = 2, .exportCount = 2}),
                 Filled(AreaStatRecord{.areaNumber = 1002, .year = 1980})};
  return f;
}

FastEchoFixture HugeCounters() {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  FastEchoFixture f = Mixed();
  // The three positive imports add up to 2^32: the total wraps to 0.
  f.areaStats = {Filled(AreaStatRecord{.areaNumber = 10, .importCount = kMax, .exportCount = kMin}),
                 Filled(AreaStatRecord{.areaNumber = 20, .importCount = kMax, .exportCount = -1}),
                 Filled(AreaStatRecord{.areaNumber = 30, .importCount = 2, .exportCount = kMax}),
                 Filled(AreaStatRecord{.areaNumber = 40, .importCount = -1, .exportCount = kMax}),
                 Filled(AreaStatRecord{.areaNumber = 50, .importCount = kMin, .exportCount = 1})};
  // Used twice below, so 32-bit totals wrap: the two imports add up to 2^32 - 2, which reads as
  // -2, and the two exports to -2^32, which reads as 0.
  const NodeStatRecord big = Filled(NodeStatRecord{.zone = 65535,
                                                   .net = 65535,
                                                   .node = 65535,
                                                   .point = 65535,
                                                   .importedMessages = kMax,
                                                   .exportedMessages = kMin,
                                                   .importedBytes = -1,
                                                   .exportedBytes = kMax});
  // The third record stays just inside the range: 21474836 messages times 100 is 2147483600, which
  // still fits, while one message more would overflow. Its zone of 32768 is the first that turns
  // negative as a signed 16-bit number.
  f.nodeStats = {big, big,
                 Filled(NodeStatRecord{.zone = 32768,
                                       .net = 9999,
                                       .node = 9999,
                                       .point = 99,
                                       .importedMessages = kMax / 100,
                                       .exportedMessages = kMax / 100 / 2,
                                       .importedBytes = kMax / 100 * 100,
                                       .exportedBytes = kMax / 100 * 50})};
  return f;
}

// Mixes impossible dates, such as month 13, day 0 and 29 February of the common year 1979, with
// years at the edges of 16 bits. Area 70 has the day and month of the run's own date.
FastEchoFixture OddDates() {
  FastEchoFixture f = Mixed();
  f.areaStats = {Filled(AreaStatRecord{.areaNumber = 10, .month = 13}),
                 Filled(AreaStatRecord{.areaNumber = 20, .day = 31, .month = 255}),
                 Filled(AreaStatRecord{.areaNumber = 30, .year = 0, .day = 0, .month = 0}),
                 Filled(AreaStatRecord{.areaNumber = 40, .year = 65535, .day = 255, .month = 12}),
                 Filled(AreaStatRecord{.areaNumber = 50, .year = 1979, .day = 29, .month = 2}),
                 Filled(AreaStatRecord{.areaNumber = 60, .year = 32768}),
                 Filled(AreaStatRecord{.areaNumber = 70, .day = 10, .month = 6})};
  return f;
}

// Fills one kind of statistics and leaves the other alone: 4096 area records or 1024 link records.
// With maxAreas at 0, even the single area, number 1, is outside the bitmap range.
FastEchoFixture Limits(bool manyAreas) {
  FastEchoFixture f;
  f.maxAreas = 0;
  f.areas = {{"ONE", 1, kPassThrough, 0}};
  if (manyAreas) {
    // Only i = 1 matches the configured area. Multiples of 15 have no traffic in either direction.
    for (int i = 0; i < 4096; ++i) {
      f.areaStats.push_back(Filled(AreaStatRecord{.areaNumber = static_cast<std::uint16_t>(i),
                                                  .importCount = i % 3,
                                                  .exportCount = i % 5}));
    }
  } else {
    // Nets fall from 1024 to 1 while traffic rises, so sorting by address reverses the file order.
    // Odd counts round down: i = 3 gives 1 exported message but 150 bytes.
    for (int i = 0; i < 1024; ++i) {
      f.nodeStats.push_back(Filled(NodeStatRecord{.zone = 2,
                                                  .net = static_cast<std::uint16_t>(1024 - i),
                                                  .node = 1,
                                                  .importedMessages = i,
                                                  .exportedMessages = i / 2,
                                                  .importedBytes = i * 100,
                                                  .exportedBytes = i * 50}));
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

// Adds no links, areas or statistics, which leaves the loops over records nothing to do.
FastEchoFixture BareHeaders() {
  FastEchoFixture f;
  f.maxAreas = 0;
  return f;
}

// The name becomes the file name in the output directory, so it must be unique and valid as one.
struct Seed {
  std::string name;
  FuzzInput input;
};

// Encodes the fixture at once, so later changes to it do not reach the input. Passing nullopt
// leaves the settings out, and the date is filled in by Seeds.
FuzzInput Input(const FastEchoFixture& f, std::optional<std::string> settings,
                std::uint8_t flags = 0) {
  FuzzInput input;
  input.flags = flags;
  input.settings = std::move(settings);
  input.config = f.ConfigBytes();
  input.stat = f.StatBytes();
  return input;
}

// Starts from the seeds that a fixture, settings and flags fully describe, then appends those
// whose bytes or failure fields need changing after encoding.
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

  // Takes the statistics away by emptying the optional, whereas no_config_file keeps its bytes and
  // sets a flag.
  FuzzInput noData = Input(Mixed(), kAllKeys);
  noData.stat.reset();
  seeds.push_back({"no_data_file", noData});

  FastEchoFixture outOfRange = Mixed();
  outOfRange.statNodeCount = -1;
  outOfRange.statAreaCount = 9;  // -36 + 9 * 26 + 36: the size still fits
  // Mixed has eight area records; this ninth one makes the list agree with the count set above.
  outOfRange.areaStats.push_back(
      Filled(AreaStatRecord{.areaNumber = 1, .importCount = 1, .exportCount = 1}));
  FuzzInput negative = Input(outOfRange, kAllKeys);
  std::string stat = negative.stat.value();
  // 64 + 234 - 36 is 262 bytes: the link count of -1 takes one record's 36 bytes off the length,
  // so a check of the size alone would not notice it.
  stat.resize(64 + 9 * 26 - 36);
  negative.stat = stat;
  seeds.push_back({"negative_link_count", negative});

  // One variable serves three seeds. Each push_back stores a copy, so the changes that follow
  // leave the earlier seeds as they were.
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
  // Despite the field names, the second failure strikes first, at operation 53, and this one
  // follows at 90.
  failing.failingOperation = 90;
  failing.failingError = 0;
  seeds.push_back({"memory_refused_and_short_read", failing});

  // Runs after the last push_back so that no seed misses it. A fixed date keeps the dead-area
  // results the same on any day.
  for (Seed& seed : seeds) seed.input.today = {2000, 6, 10};
  return seeds;
}

}  // namespace

// Returns 2 for a wrong command line, 1 when a seed could not be made or written, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavrin_fuzz_seeds DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path dir(argv[1]);
    // An existing directory is no error, so the tool can run again over an old corpus.
    std::filesystem::create_directories(dir);
    for (const Seed& seed : Seeds()) {
      WriteBinaryFile((dir / seed.name).string(), JoinFuzzInput(seed.input));
    }
  } catch (const std::exception& error) {
    // Seeds written before the failure stay in the directory.
    std::fprintf(stderr, "tavrin_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
