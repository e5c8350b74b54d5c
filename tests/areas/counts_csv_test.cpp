/*
 * Checks the text of the counts file piece by piece: header, rows, quoting of a single field and
 * the form of the time. The row tests open a fixture's files and compare whole rows as one string,
 * while the field and time tests call the formatting functions directly.
 */
#include "areas/counts_csv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fastecho/fastecho_files.h"
#include "tests/support/counts_fixture.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

TEST(CountsCsv, HeaderNamesTheColumnsInTheirOrder) {
  EXPECT_EQ(CountsHeaderRow(), kCountsCsvHeader);
}

// Through the images the reports read, and straight from the files where
// there was no memory for them: the same rows.
TEST(CountsCsv, RowsOfTheFixtureEitherWayTheRecordsAreRead) {
  for (const bool fastPaths : {true, false}) {
    SCOPED_TRACE(fastPaths ? "through the images" : "from the files");
    const std::unique_ptr<FastEchoFiles> files = OpenFastEchoFixture(CountsFixture(), fastPaths);
    // The last argument shows up in the rows as "no" or "yes"; nothing else may differ between the
    // two calls.
    EXPECT_EQ(CountsFixtureRows("no"), CountsCsvRows(*files, CountsFixtureTime(), false));
    EXPECT_EQ(CountsFixtureRows("yes"), CountsCsvRows(*files, CountsFixtureTime(), true));
    files->Close();
  }
}

TEST(CountsCsv, NoLinksAndNoAreasGiveNoRows) {
  const std::unique_ptr<FastEchoFiles> files = OpenFastEchoFixture(FastEchoFixture{});
  // Empty text also shows that the rows come without the header, which has to be written
  // separately.
  EXPECT_EQ("", CountsCsvRows(*files, CountsFixtureTime(), true));
  files->Close();
}

TEST(CountsCsv, FieldsAreQuotedOnlyWhereTheyMustBe) {
  struct Case {
    const char* name;
    std::string field;
    std::string written;
  };
  // A quoted field doubles each quote inside it, so a lone quote becomes four. The UTF-8 literals
  // are split because C is a hex digit and would otherwise be read as part of the escape before
  // it.
  const Case cases[] = {
      {"plain", "COOKING", "COOKING"},
      {"empty", "", ""},
      {"blanks and other signs", " A;B\t'C' ", " A;B\t'C' "},
      {"comma", "A,B", "\"A,B\""},
      {"double quote", "SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"only a double quote", "\"", "\"\"\"\""},
      {"carriage return", "A\rB", "\"A\rB\""},
      {"line feed", "A\nB", "\"A\nB\""},
      {"UTF-8",
       "R\xC3\xBC"
       "CKEN",
       "R\xC3\xBC"
       "CKEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with text already in place, to show that the field is appended and leaves what stands
    // before it alone.
    std::string out = "x,";
    AppendCsvField(c.field, out);
    EXPECT_EQ("x," + c.written, out);
  }
}

TEST(CountsCsv, TimeIsIsoUtcToTheSecond) {
  struct Case {
    platform::CalendarTime time;
    const char* text;
  };
  // One-digit parts are padded with a zero, so 13, 5, 9 reads 13:05:09.
  const Case cases[] = {
      {{{2027, 1, 2}, 13, 5, 9}, "2027-01-02T13:05:09Z"},
      {{{1999, 12, 31}, 23, 59, 59}, "1999-12-31T23:59:59Z"},
      {{{2030, 10, 10}, 0, 0, 0}, "2030-10-10T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, UtcTimeText(c.time));
  }
}

}  // namespace
}  // namespace tavrin
