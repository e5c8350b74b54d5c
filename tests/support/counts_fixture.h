#ifndef TAVRIN_TESTS_SUPPORT_COUNTS_FIXTURE_H_
#define TAVRIN_TESTS_SUPPORT_COUNTS_FIXTURE_H_

// A small FastEcho system for the counts file, and its rows written by hand
// from the lines below.

#include <string>

#include "fixture/fastecho_fixture.h"
#include "platform/clock.h"

namespace tavrin::testing {

// 2027-01-02 13:05:09 UTC.
inline platform::CalendarTime CountsFixtureTime() {
  return platform::CalendarTime{{2027, 1, 2}, 13, 5, 9};
}

// Two links, one of them a point; six configuration areas in an order of
// their own: a tag with a code-page-437 letter, a hidden one whose tag has
// double quotes, a pass-through one that the reports exclude, one without
// statistics, one sharing its number with the first, one whose tag has a
// comma. The statistics areas: a second record of number 5, which the
// pairing passes over, and one no area has; years below 1980 and a date
// that no calendar has.
inline FastEchoFixture CountsFixture() {
  FastEchoFixture f;
  f.links = {{{5, 2}}, {{3}}};
  f.nodeStats = {Filled(NodeStatRecord{.zone = 2,
                                       .net = 250,
                                       .node = 1,
                                       .importedMessages = 3,
                                       .exportedMessages = 4,
                                       .importedBytes = 300,
                                       .exportedBytes = 400}),
                 Filled(NodeStatRecord{.zone = 1,
                                       .net = 40000,
                                       .node = 3,
                                       .point = 7,
                                       .importedMessages = -1,
                                       .exportedMessages = 12,
                                       .importedBytes = 0,
                                       .exportedBytes = 5000})};
  f.areas = {{"R\x81"
              "CKEN",
              5, kEchoArea, 0},
             {"SAY \"HI\"", 2, kEchoArea, kHidden},
             {"PT.AREA", 3, kPassThrough | kExcluded, 0},
             {"NOSTAT", 9, kEchoArea, 0},
             {"DUP", 5, kEchoArea, 0},
             {"A,B", 4, kEchoArea, 0}};
  f.areaStats = {
      Filled(AreaStatRecord{.areaNumber = 3, .year = 0, .day = 31, .month = 2}),
      Filled(AreaStatRecord{.areaNumber = 5,
                            .importCount = 10,
                            .exportCount = 2,
                            .year = 2026,
                            .day = 31,
                            .month = 12}),
      Filled(AreaStatRecord{.areaNumber = 2, .importCount = 7, .year = 1979, .day = 3, .month = 4}),
      Filled(AreaStatRecord{.areaNumber = 5, .importCount = 99, .exportCount = 99}),
      Filled(AreaStatRecord{
          .areaNumber = 4, .importCount = 1, .exportCount = 1, .year = 2001, .day = 3, .month = 2}),
      Filled(AreaStatRecord{.areaNumber = 77, .importCount = 5})};
  return f;
}

// The header row of every counts file.
inline std::string CountsHeaderRow() {
  return "time,kind,name,imported,exported,imported_bytes,exported_bytes,last_updated,"
         "pass_through,hidden,reset\r\n";
}

// The fixture's rows at CountsFixtureTime, reset "yes" or "no".
inline std::string CountsFixtureRows(const std::string& reset) {
  const std::string t = "2027-01-02T13:05:09Z,";
  return t + "link,2:250/1,3,4,300,400,,,," + reset + "\r\n" + t +
         "link,1:40000/3.7,-1,12,0,5000,,,," + reset + "\r\n" + t +
         "area,R\xC3\xBC"
         "CKEN,10,2,,,2026-12-31,no,no," +
         reset + "\r\n" + t + "area,\"SAY \"\"HI\"\"\",7,0,,,1980-04-03,no,yes," + reset + "\r\n" +
         t + "area,PT.AREA,0,0,,,1980-02-31,yes,no," + reset + "\r\n" + t +
         "area,DUP,10,2,,,2026-12-31,no,no," + reset + "\r\n" + t +
         "area,\"A,B\",1,1,,,2001-02-03,no,no," + reset + "\r\n";
}

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_COUNTS_FIXTURE_H_
