#include "run/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_platform.h"

namespace tavrin {
namespace {

using testing::MemoryPlatform;

// The quoting of a value, shown on the reports field, the one whose bytes
// a test may choose: quotes where a blank or a quote would end it for a
// reader that splits at blanks, and every byte outside printable ASCII
// spelt out, quoted or not.
TEST(LogLine, QuotesAValueOnlyWhereABlankOrAQuoteWouldSplitIt) {
  struct Case {
    const char* name;
    std::string letters;
    std::string field;
  };
  const Case cases[] = {
      {"plain", "ZIE", "reports=ZIE"},
      {"none", "", "reports=-"},
      {"a blank", "Z I", "reports=\"Z I\""},
      {"a quote", "\"", "reports=\"\\\"\""},
      {"a backslash alone", "\\", "reports=\\"},
      {"a blank and a backslash", "\\ ", "reports=\"\\\\ \""},
      {"control and high bytes", std::string("\x01\xFE", 2), "reports=\\x01\\xFE"},
      {"a high byte quoted", "\x7F Z", "reports=\"\\x7F Z\""},
  };
  MemoryPlatform::Reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecord record({{1999, 12, 31}, 23, 59, 59});
    for (const char letter : c.letters) record.AddReport(letter);
    const LogLine line(record, {});
    EXPECT_EQ("time=1999-12-31T23:59:59Z stamp=19991231-235959 version=" TAVRIN_VERSION
              " outcome=finished " +
                  c.field + " backup=none reset=none\r\n",
              std::string(line.text()));
  }
}

}  // namespace
}  // namespace tavrin
