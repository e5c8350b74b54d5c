#include "areas/area_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fastecho/fastecho_files.h"
#include "run/settings.h"
#include "tests/support/fastecho_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Entries A, B, C, ... (statRecordNo 1, 2, 3, ...) with the given keys,
// sorted, and read back as letters.
std::string SortedLetters(const std::vector<std::int32_t>& keys) {
  StatAreaTable& table = TheStatAreaTable();
  SortKeys& sortKeys = TheSortKeys();
  table.Obtain(keys.size());
  sortKeys.Obtain(keys.size());
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    table.at(i).statRecordNo = static_cast<std::uint16_t>(i);
    sortKeys.at(i) = keys[i - 1];
  }
  SortStatAreas(1, static_cast<int>(keys.size()));
  std::string letters;
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    letters += static_cast<char>('A' + table.at(i).statRecordNo - 1);
    if (i > 1) {
      EXPECT_LE(sortKeys.at(i - 1), sortKeys.at(i));
    }
  }
  ReleaseSortKeys();
  ReleaseStatAreaTable();
  return letters;
}

TEST(AreaTables, SortLeavesEqualKeysInTheOrderItsStepsGive) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"four equal", {7, 7, 7, 7}, "CDAB"},
      {"pairs of equals", {0, 12, 5, 12, 0, 3}, "EAFCBD"},
      {"two equal", {5, 5}, "BA"},
      {"one", {9}, "A"},
      {"none", {}, ""},
      {"negative keys", {-1, 0, INT32_MIN, INT32_MAX}, "CABD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SortedLetters(c.keys));
  }
}

class AreaTablesTest : public ::testing::Test {
 protected:
  void Open(const FastEchoFixture& fixture) {
    MemoryPlatform::Reset();
    InstallFastEchoFiles(fixture);
    SetDefaultSettings();
    OpenFastEchoFiles();
    ObtainStatAreaTable();
    ObtainConfigAreaTable();
    BuildAreaTables();
  }
  void TearDown() override {
    ReleaseConfigAreaTable();
    ReleaseSortKeys();
    ReleaseStatAreaTable();
  }
};

TEST_F(AreaTablesTest, PairsByAreaNumberFirstMatchWins) {
  FastEchoFixture f;
  f.areas = {{"A", 5, 2, 0}, {"B", 6, 2, 0}, {"C", 5, 2, 0}, {"D", 9, 2, 0}};
  f.areaStats = {{6, 1, 0, 2000, 1, 1, {}, {}},
                 {5, 2, 0, 2000, 1, 1, {}, {}},
                 {5, 3, 0, 2000, 1, 1, {}, {}},
                 {77, 4, 0, 2000, 1, 1, {}, {}}};
  Open(f);

  MapConfigToStat();
  std::vector<std::uint16_t> recordNos;
  for (std::size_t i = 1; i <= 4; ++i) recordNos.push_back(TheConfigAreaTable().at(i).recordNo);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 2, 0}), recordNos);

  RestoreConfigRecordNos();
  MapStatToConfig();
  std::vector<std::uint16_t> configNos;
  for (std::size_t s = 1; s <= 4; ++s) configNos.push_back(TheStatAreaTable().at(s).configRecordNo);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 1, kNoConfigRecord}), configNos);
}

TEST_F(AreaTablesTest, CountersTakeOnlyPositiveCountsAndWrap) {
  FastEchoFixture f;
  f.areaStats = {{1, 10, -3, 2000, 1, 1, {}, {}},
                 {2, 0, 4, 2000, 1, 1, {}, {}},
                 {3, -7, 0, 2000, 1, 1, {}, {}},
                 {4, INT32_MAX, 5, 2000, 1, 1, {}, {}}};
  Open(f);
  const AreaTraffic& traffic = TheAreaTraffic();
  EXPECT_EQ(2, traffic.importAreaCount);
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
  f.areaStats = {{1, 1, 0, 2000, 1, 1, {}, {}},
                 {2, 0, 0, 2000, 1, 1, {}, {}},   // long tag, no traffic
                 {3, 5, -5, 2000, 1, 1, {}, {}},  // sum 0: no traffic
                 {4, 0, 1, 2000, 1, 1, {}, {}},
                 {99, 9, 9, 2000, 1, 1, {}, {}}};  // no configuration record
  Open(f);
  MapStatToConfig();
  EXPECT_EQ(5, FindTagWidth());
  EXPECT_EQ(52, TagLength(std::string(52, 'Q')));
  EXPECT_EQ(0, TagLength(""));
}

TEST_F(AreaTablesTest, WithoutStatisticsAreasEverythingIsEmpty) {
  FastEchoFixture f;
  f.areas = {{"A", 1, 2, 0}};
  Open(f);
  MapConfigToStat();
  EXPECT_EQ(0, TheConfigAreaTable().at(1).recordNo);
  RestoreConfigRecordNos();
  MapStatToConfig();
  EXPECT_EQ(0, FindTagWidth());
  ObtainSortKeys();
  FillImportKeys();
  SortStatAreas(1, 0);
  EXPECT_EQ(0u, TheSortKeys().count());
}

TEST_F(AreaTablesTest, ExportKeysFollowTheImportOrder) {
  FastEchoFixture f;
  f.areaStats = {{1, 3, 1, 2000, 1, 1, {}, {}},
                 {2, 1, 1, 2000, 1, 1, {}, {}},
                 {3, 2, 1, 2000, 1, 1, {}, {}}};
  Open(f);
  ObtainSortKeys();
  FillExportKeys();
  SortStatAreas(1, 3);
  std::string direct;
  for (std::size_t i = 1; i <= 3; ++i) direct += std::to_string(TheStatAreaTable().at(i).statRecordNo);

  Open(f);
  ObtainSortKeys();
  FillImportKeys();
  SortStatAreas(1, 3);
  FillExportKeys();
  SortStatAreas(1, 3);
  std::string afterImport;
  for (std::size_t i = 1; i <= 3; ++i) {
    afterImport += std::to_string(TheStatAreaTable().at(i).statRecordNo);
  }
  EXPECT_EQ("321", direct);
  EXPECT_EQ("132", afterImport);
}

}  // namespace
}  // namespace tavrin
