/*
 * Checks how areas of the configuration are paired with areas of the statistics, how traffic is
 * totalled, and in which order the sorts leave the entries. Each test describes its records in a
 * fixture, and Open turns them into tables that the tests then read directly. Pairing fills the
 * configuration side first; MapStatToConfig adds the opposite direction as a separate step.
 * Ranking takes over the paired result, and the sorts then rearrange the same shared tables, so an
 * earlier sort can influence a later one.
 */
#include "areas/area_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fastecho/fastecho_files.h"
#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

class AreaTablesTest : public ::testing::Test {
 protected:
  // The files opened and the tables built, as the run does before its first
  // report.
  PairedAreas Open(const FastEchoFixture& fixture) {
    files = OpenFastEchoFixture(fixture);
    // New tables for each call, so a test that opens several fixtures carries no pairing or total
    // from one to the next.
    tables = std::make_unique<AreaTables>();
    return BuildAreaTables(*files, *tables);
  }
  // Kept by the test object so that the tables can be read after the result of Open is dropped.
  // The next Open replaces both, which ends the use of references into the old ones.
  std::unique_ptr<FastEchoFiles> files;
  std::unique_ptr<AreaTables> tables;
};

TEST_F(AreaTablesTest, PairsByAreaNumberFirstMatchWins) {
  FastEchoFixture f;
  f.areas = {{"A", 5, 2, 0}, {"B", 6, 2, 0}, {"C", 5, 2, 0}, {"D", 9, 2, 0}};
  f.areaStats = {AreaStatRecord{.areaNumber = 6, .importCount = 1},
                 AreaStatRecord{.areaNumber = 5, .importCount = 2},
                 AreaStatRecord{.areaNumber = 5, .importCount = 3},
                 AreaStatRecord{.areaNumber = 77, .importCount = 4}};
  Open(f);

  std::vector<std::uint16_t> statNos;
  std::vector<std::uint16_t> recordNos;
  for (std::size_t i = 1; i <= 4; ++i) {
    statNos.push_back(tables->configAreas.at(i).statRecordNo);
    recordNos.push_back(tables->configAreas.at(i).recordNo);
  }
  // Number 5 stands in statistics records 2 and 3, and the first one serves both A and C. Number 9
  // is in no statistics record, so D gets the marker instead of a position.
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 2, kNoStatRecord}), statNos);
  // The mapping is held apart: every entry keeps its own position.
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4}), recordNos);

  // The reverse direction follows the same rule: both statistics records numbered 5 lead to
  // configuration record 1, never to its duplicate at 3, and 77 finds nothing.
  MapStatToConfig(*tables);
  std::vector<std::uint16_t> configNos;
  for (std::size_t s = 1; s <= 4; ++s) configNos.push_back(tables->statAreas.at(s).configRecordNo);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 1, kNoConfigRecord}), configNos);
}

// The map of numbers reaches the highest number of either side, whichever
// that is, and 0 is a number like any other.
TEST_F(AreaTablesTest, PairsTheHighestNumbersOfEitherSide) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> configNumbers;
    std::vector<std::uint16_t> statNumbers;
    std::vector<std::uint16_t> statOfConfig;
    std::vector<std::uint16_t> configOfStat;
  };
  // The expected values are positions counted from 1, not area numbers. In the first case
  // statistics number 40000 is the third configuration entry, hence the 3 that opens the last
  // list.
  const Case cases[] = {
      {"the configuration's highest",
       {65535, 0, 40000, 12},
       {40000, 0, 300},
       {kNoStatRecord, 2, 1, kNoStatRecord},
       {3, 2, kNoConfigRecord}},
      {"the statistics' highest",
       {12, 40000},
       {0, 65535, 40000, 12},
       {4, 3},
       {kNoConfigRecord, kNoConfigRecord, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastEchoFixture f;
    for (std::uint16_t number : c.configNumbers) f.areas.push_back({"A", number, 2, 0});
    for (std::uint16_t number : c.statNumbers) {
      f.areaStats.push_back(AreaStatRecord{.areaNumber = number, .importCount = 1});
    }
    Open(f);
    std::vector<std::uint16_t> statOfConfig;
    for (std::size_t i = 1; i <= c.configNumbers.size(); ++i) {
      statOfConfig.push_back(tables->configAreas.at(i).statRecordNo);
    }
    EXPECT_EQ(c.statOfConfig, statOfConfig);
    MapStatToConfig(*tables);
    std::vector<std::uint16_t> configOfStat;
    for (std::size_t s = 1; s <= c.statNumbers.size(); ++s) {
      configOfStat.push_back(tables->statAreas.at(s).configRecordNo);
    }
    EXPECT_EQ(c.configOfStat, configOfStat);
  }
}

TEST_F(AreaTablesTest, CountersTakeOnlyPositiveCountsAndWrap) {
  FastEchoFixture f;
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 10, .exportCount = -3},
                 AreaStatRecord{.areaNumber = 2, .exportCount = 4},
                 AreaStatRecord{.areaNumber = 3, .importCount = -7},
                 AreaStatRecord{.areaNumber = 4, .importCount = INT32_MAX, .exportCount = 5}};
  // Building the tables already counts the traffic; neither the reverse mapping nor a ranking is
  // needed. No area is configured here, so the totals depend on the statistics alone.
  const AreaTraffic& traffic = Open(f).tables().traffic;
  EXPECT_EQ(2, traffic.importAreaCount);
  // Added as unsigned because the signed sum would overflow: 10 + 2147483647 wraps to -2147483639.
  // The -7 is left out of both the total and the area count.
  EXPECT_EQ(static_cast<std::int32_t>(10u + 0x7FFFFFFFu), traffic.importTotal);
  EXPECT_EQ(2, traffic.exportAreaCount);
  EXPECT_EQ(9, traffic.exportTotal);
}

TEST_F(AreaTablesTest, TagWidthComesFromAreasWithTrafficOnly) {
  FastEchoFixture f;
  f.areas = {{"SHORT", 1, 2, 0},
             {std::string(52, 'Q'), 2, 2, 0},
             {"MIDDLE.SIZED", 3, 2, 0},
             {"", 4, 2, 0}};
  f.areaStats = {
      AreaStatRecord{.areaNumber = 1, .importCount = 1},
      AreaStatRecord{.areaNumber = 2},                                       // long tag, no traffic
      AreaStatRecord{.areaNumber = 3, .importCount = 5, .exportCount = -5},  // sum 0: no traffic
      AreaStatRecord{.areaNumber = 4, .exportCount = 1},
      AreaStatRecord{
          .areaNumber = 99, .importCount = 9, .exportCount = 9}};  // no configuration record
  Open(f);
  MapStatToConfig(*tables);
  // Only areas 1 and 4 count, with tags of 5 and 0 characters. The 52 characters of area 2 and the
  // 12 of area 3 must not widen the column.
  EXPECT_EQ(5, FindTagWidth(*files, *tables));
  EXPECT_EQ(52, TagLength(std::string(52, 'Q')));
  EXPECT_EQ(0, TagLength(""));
}

TEST_F(AreaTablesTest, WithoutStatisticsAreasEverythingIsEmpty) {
  FastEchoFixture f;
  f.areas = {{"A", 1, 2, 0}};
  PairedAreas paired = Open(f);
  EXPECT_EQ(kNoStatRecord, tables->configAreas.at(1).statRecordNo);
  RankedAreas ranked = RankAreas(*files, std::move(paired));
  // With no traffic to measure a tag by, the width stays 0, and the sort must cope with a table of
  // no entries.
  EXPECT_EQ(0, tables->traffic.tagWidth);
  EXPECT_EQ(0u, SortByImports(*files, ranked).tables().sortKeys.count());
  ReleaseAreaTables(std::move(ranked));
}

TEST_F(AreaTablesTest, ExportKeysFollowTheImportOrder) {
  FastEchoFixture f;
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 3, .exportCount = 1},
                 AreaStatRecord{.areaNumber = 2, .importCount = 1, .exportCount = 1},
                 AreaStatRecord{.areaNumber = 3, .importCount = 2, .exportCount = 1}};
  // Copies the order into text at once, because the next sort moves the entries of the same table.
  const auto order = [](const SortedAreas& sorted) {
    std::string text;
    for (std::size_t i = 1; i <= 3; ++i) {
      text += std::to_string(sorted.tables().statAreas.at(i).statRecordNo);
    }
    return text;
  };
  RankedAreas exportsOnly = RankAreas(*files, Open(f));
  const std::string direct = order(SortByExports(*files, exportsOnly));

  RankedAreas ranked = RankAreas(*files, Open(f));
  // Imports 3, 1, 2 sort upwards, leaving the records as 2, 3, 1 for the export sort to start
  // from.
  SortByImports(*files, ranked);
  const std::string afterImport = order(SortByExports(*files, ranked));
  // All export keys are equal, yet the partition sort still swaps the two ends around the middle:
  // 1, 2, 3 becomes 3, 2, 1, and 2, 3, 1 becomes 1, 3, 2.
  EXPECT_EQ("321", direct);
  EXPECT_EQ("132", afterImport);
}

}  // namespace
}  // namespace tavrin
