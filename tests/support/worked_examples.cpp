/*
 * Builds small FastEcho worlds with fixed numbers, one for each kind of report case: traffic,
 * areas without traffic, areas by their links, and link counters. Each function fills only the
 * fixture lists its case needs and returns the fixture by value, so a test can change its copy
 * freely.
 */
#include "tests/support/worked_examples.h"

#include <algorithm>
#include <cstdint>

namespace tavrin::testing {

namespace {

constexpr std::uint16_t kEchoArea = 2;  // any type but pass-through
constexpr std::uint16_t kExclusionBit4 = 0x10;

// Statistics records whose unused bytes are not zero, so that reading a
// counter or a date from the wrong offset shows.
AreaStatRecord AreaStat(std::uint16_t number, std::int32_t imports, std::int32_t exports,
                        std::uint8_t day, std::uint8_t month, std::uint16_t year) {
  // The date goes in as day, month, year but is passed on as year, day, month.
  return AreaStatOf(number, imports, exports, year, day, month, kFillPattern);
}

}  // namespace

FastEchoFixture ImportExportExample() {
  FastEchoFixture f;
  f.areas = {
      {"LOCAL.CHAT", 10, kEchoArea, 0},
      {"NET.NEWS", 20, kEchoArea, 0},
      {"TECH", 30, kPassThrough, 0},
      {"FILES.ECHO", 40, kPassThrough, 0},
      {"SYSOP", 50, kEchoArea, kHidden},
  };
  f.areaStats = {
      AreaStat(10, 100, 12, 1, 1, 2000),
      AreaStat(20, 0, 0, 1, 1, 2000),
      AreaStat(30, 10, 3, 1, 1, 2000),
      AreaStat(40, 1, 0, 1, 1, 2000),
      AreaStat(50, 7, 60, 1, 1, 2000),
  };
  // Puts the statistics in the opposite order to the areas, so pairing them by position instead of
  // number gives wrong counters: area 10 would get the record of area 50. Only the middle one, 30,
  // would still match.
  std::reverse(f.areaStats.begin(), f.areaStats.end());
  return f;
}

FastEchoFixture ZeroTrafficExample() {
  FastEchoFixture f;
  f.areas = {
      {"OLD.ECHO.ONE", 100, kEchoArea, 0},
      {"BUSY", 101, kEchoArea, 0},
      {"QUIET.PT", 102, kPassThrough, 0},
      {"FRESH", 103, kEchoArea, 0},
      {"NETMAIL", 104, kEchoArea | kExclusionBit4, 0},
  };
  // Only area 101 has traffic. Against the platform's default date of 2000-06-10, the record of
  // area 103 is 0 days old and that of area 100 is 147.
  f.areaStats = {
      AreaStat(100, 0, 0, 15, 1, 2000),
      AreaStat(101, 4, 2, 9, 6, 2000),
      AreaStat(102, 0, 0, 1, 3, 1999),
      AreaStat(103, 0, 0, 10, 6, 2000),
      AreaStat(104, 0, 0, 1, 1, 1999),
  };
  std::reverse(f.areaStats.begin(), f.areaStats.end());
  return f;
}

FastEchoFixture DeadAreasExample() {
  FastEchoFixture f;
  f.areas = {
      {"LOCAL.CHAT", 1, kEchoArea, 0},
      {"PT.FIRST.ECHO", 8, kPassThrough, 0},
      {"PT.LINKED", 300, kPassThrough, 0},
      {"PT.EMPTY", 15, kPassThrough, 0},
  };
  // Area 1 is in all three lists, 300 in two, 8 in one and 15 in none.
  f.links = {
      {{1, 8, 300}, 0xFF},
      {{1, 300}, 0xFF},
      {{1}, 0xFF},
  };
  return f;
}

FastEchoFixture LinkReportExample() {
  FastEchoFixture f;
  // By their second and third numbers the records stand in descending order, 999/5, 99/20, 99/1,
  // so output left in file order differs from sorted output.
  f.nodeStats = {
      LinkStat(9, 999, 5, 2, 12, 24576, 3, 4096, kFillPattern),
      LinkStat(9, 99, 20, 0, 0, 0, 47, 88210, kFillPattern),
      LinkStat(9, 99, 1, 0, 150, 301234, 151, 299000, kFillPattern),
  };
  return f;
}

}  // namespace tavrin::testing
