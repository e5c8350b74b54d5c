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
  AreaStatRecord a;
  a.areaNumber = number;
  a.importCount = imports;
  a.exportCount = exports;
  a.day = day;
  a.month = month;
  a.year = year;
  a.unusedA.fill(kFillPattern);
  a.unusedB.fill(kFillPattern);
  return a;
}

NodeStatRecord NodeStat(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                        std::uint16_t point, std::int32_t importedMessages,
                        std::int32_t importedBytes, std::int32_t exportedMessages,
                        std::int32_t exportedBytes) {
  NodeStatRecord n;
  n.zone = zone;
  n.net = net;
  n.node = node;
  n.point = point;
  n.importedMessages = importedMessages;
  n.importedBytes = importedBytes;
  n.exportedMessages = exportedMessages;
  n.exportedBytes = exportedBytes;
  n.unused.fill(kFillPattern);
  return n;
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
  f.links = {
      {{1, 8, 300}, 0xFF},
      {{1, 300}, 0xFF},
      {{1}, 0xFF},
  };
  return f;
}

FastEchoFixture LinkReportExample() {
  FastEchoFixture f;
  f.nodeStats = {
      NodeStat(9, 999, 5, 2, 12, 24576, 3, 4096),
      NodeStat(9, 99, 20, 0, 0, 0, 47, 88210),
      NodeStat(9, 99, 1, 0, 150, 301234, 151, 299000),
  };
  return f;
}

}  // namespace tavrin::testing
