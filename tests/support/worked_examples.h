#ifndef TAVRIN_TESTS_SUPPORT_WORKED_EXAMPLES_H_
#define TAVRIN_TESTS_SUPPORT_WORKED_EXAMPLES_H_

// The inputs behind the hand-written golden reports in tests/golden/. Each
// function returns the FastEcho files only; the settings and the date that
// the expected report also depends on are noted at each function.

#include "tests/support/fastecho_fixture.h"

namespace tavrin::testing {

// Five areas: LOCAL.CHAT (10), NET.NEWS (20), TECH (30, pass-through),
// FILES.ECHO (40, pass-through), SYSOP (50, hidden). The statistics records
// come in the reverse order, so the reports must pair them by number.
// Golden: import_export_example/Import.fst and export.fst.
// Needs includeHidden false (IncludeHidden=NO): SYSOP has no import row.
FastEchoFixture ImportExportExample();

// Five areas, each with its statistics record (in reverse order):
// OLD.ECHO.ONE (100), BUSY (101), QUIET.PT (102, pass-through), FRESH (103)
// and NETMAIL (104, exclusion bit 4 set).
// Golden: zero_traffic_example/empty.fst.
// Needs today = 10 June 2000 (UTC) and daysForDeadArea 1 (the default).
FastEchoFixture ZeroTrafficExample();

// Four areas and three links, no statistics:
//   LOCAL.CHAT (1, type 2)        linked by links 1, 2 and 3
//   PT.FIRST.ECHO (8, pass-through)  linked by link 1 only: dead
//   PT.LINKED (300, pass-through)    linked by links 1 and 2
//   PT.EMPTY (15, pass-through)      no link: dead
// The 95 bytes before each bitmap are 0xFF, so a bitmap read from the wrong
// place connects every area. Golden: dead_areas_example/dead.fst.
FastEchoFixture DeadAreasExample();

// Three NodeStat records, in file order 9:999/5.2, 9:99/20.0, 9:99/1.0;
// no configuration records. Golden: link_report_example/nodes.fst.
FastEchoFixture LinkReportExample();

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_WORKED_EXAMPLES_H_
