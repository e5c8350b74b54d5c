/*
 * Checks the framed tables of the reports byte for byte, and what becomes of the file when the
 * platform fails. A test creates a report file, takes a ReportTable through title box, columns,
 * top line, header cells, body and bottom line, closes it and reads the bytes back. Cells are
 * passed in order without a row or column number, so a missing or extra one shifts all that
 * follow. Run-time errors arrive as ProcessEnded exceptions. The platform is shared state, so
 * loops that write the same file again reset it for each case.
 */
#include "report/report_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/report_file.h"
#include "tests/support/golden.h"
#include "tests/support/memory_platform.h"

namespace tavrin {
namespace {

using testing::MemoryPlatform;
using testing::Operation;
using testing::ProcessEnded;
using testing::ReadGoldenFile;
using testing::SameBytes;
using testing::Second;

// A table written outside a run: no FastEcho file is open to keep.
const InputFiles kNoInputs;
const InputIds kNoIds;

class ReportTableTest : public ::testing::Test {
 protected:
  void SetUp() override { MemoryPlatform::Reset(); }

  // Gives what has reached the file, not what the table still holds back: complete only after
  // Close, and after a failed write just the chunks before it.
  std::string Written() { return MemoryPlatform::FileBytes("out.fst"); }
};

TEST_F(ReportTableTest, WritesTheSampleTableExactly) {
  ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
  table.TitleBox(12, " Sample");
  table.SetColumns({6, 5});
  table.TopLine();
  table.Cell("Name");
  // The second cell fills the last of the two columns and so ends the header row; there is no call
  // for the end of a row.
  table.Cell("Count");
  table.BodyStartLine();
  table.Cell("abc");
  table.NumberCell(42);
  table.Cell("x");
  table.NumberCell(-7);
  table.MiddleLine();
  table.Cell("Total");
  table.NumberCell(35);
  table.BottomLine();
  table.Close();
  EXPECT_TRUE(SameBytes(ReadGoldenFile("table_writer_example", "sample.fst"), Written()));
  // Close has given back the report's handle, the only one that this test opens.
  EXPECT_EQ(0, MemoryPlatform::OpenHandleCount());
}

// The title is never cut to the box: X pushes the right border out by one, while the frame lines
// and the shadow of 0 + 3 bytes keep to the width.
TEST_F(ReportTableTest, TitleBoxOfWidthZeroFramesItsTitle) {
  ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
  table.TitleBox(0, "X");
  table.Close();
  EXPECT_TRUE(
      SameBytes("\r\n"
                " \xC9\xBB\r\n"
                " \xBAX\xBA \xDB\r\n"
                " \xC8\xBC \xDB\r\n"
                "  \xDF\xDF\xDF\r\n",
                Written()));
}

// The shadow line's run of width + 3 is a text, cut at 255 characters; the
// two blanks before it make the line up to 257 long. The frame lines are
// never cut.
TEST_F(ReportTableTest, TitleBoxShadowRunIsCutAt255) {
  struct Case {
    std::uint8_t width;
    std::size_t shadow;
  };
  // 251 + 3 = 254 fits, 252 + 3 = 255 just fits, and from 253 on the run stays at 255.
  const Case cases[] = {{251, 254}, {252, 255}, {253, 255}, {254, 255}, {255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.width));
    MemoryPlatform::Reset();
    ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
    table.TitleBox(c.width, " Wide");
    table.Close();
    // The frame's rule follows the full width even where the shadow is cut.
    const std::string rule(c.width, '\xCD');
    std::string box = "\r\n";
    box += " \xC9" + rule + "\xBB\r\n";
    // The title takes 5 of the width, and blanks fill the rest.
    box += " \xBA Wide" + std::string(c.width - 5, ' ') + "\xBA \xDB\r\n";
    box += " \xC8" + rule + "\xBC \xDB\r\n";
    box += "  " + std::string(c.shadow, '\xDF') + "\r\n";
    EXPECT_TRUE(SameBytes(box, Written()));
  }
}

// The first column has no width, so its text xy pushes the rest of that row to the right, while
// the frame lines keep their length. Inside the borders they are 0 + 5 and a divider, 6 wide, and
// the shadow adds 3 to that as it does under a title box, which gives 9.
TEST_F(ReportTableTest, WideCellsPushTheRowAndZeroWidthColumnsHaveNoFill) {
  ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
  table.SetColumns({0, 5});
  table.TopLine();
  table.EmptyCell();
  table.Cell("ab");
  table.BodyStartLine();
  table.Cell("xy");
  table.NumberCell(1234567);
  table.DateCell(5, 3, 2000);
  // The year is padded to four digits, with no century added: 99 becomes 0099.
  table.DateCell(31, 12, 99);
  // Two empty cells make up a whole row, blank but for its borders.
  table.EmptyCell();
  table.EmptyCell();
  table.BottomLine();
  table.Close();
  EXPECT_TRUE(
      SameBytes(" \xC9\xD1\xCD\xCD\xCD\xCD\xCD\xBB\r\n"  // no shadow on the top line
                " \xBA\xB3  ab \xBA \xDB\r\n"            // centred, odd blank left
                " \xCC\xD8\xCD\xCD\xCD\xCD\xCD\xB9 \xDB\r\n"
                " \xBAxy\xB3"
                "1234567\xBA \xDB\r\n"  // written whole
                " \xBA"
                "05.03.2000\xB3"
                "31.12.0099\xBA \xDB\r\n"
                " \xBA\xB3     \xBA \xDB\r\n"
                " \xC8\xCF\xCD\xCD\xCD\xCD\xCD\xBC \xDB\r\n"
                "  \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\r\n",
                Written()));
}

// The cells that reports form from numbers and repeated characters come out
// as the text that a report would build and pass to Cell.
TEST_F(ReportTableTest, FormedCellsAreAlignedAndCutAsTheirTexts) {
  struct Case {
    const char* name;
    std::uint8_t width;
    bool centred;
    std::function<void(ReportTable&)> cell;
    std::string expected;
  };
  // Texts are cut at 255 characters whatever the column's width, and fill is added only where the
  // text is narrower. Centring puts the odd blank on the left: 80% in 6 leaves 3 blanks, 2 before
  // and 1 behind. Zeros go in front of a number's text, sign included, so the year -5 reads 00-5.
  // Numbers from NumberCell stay right-aligned even in the header.
  const Case cases[] = {
      {"bar", 5, false, [](ReportTable& t) { t.RepeatCell(3, '\xDC'); }, "\xDC\xDC\xDC  "},
      {"bar of no units", 2, false, [](ReportTable& t) { t.RepeatCell(0, 'x'); }, "  "},
      {"negative count", 2, false, [](ReportTable& t) { t.RepeatCell(-3, 'x'); }, "  "},
      {"bar cut at 255", 5, false, [](ReportTable& t) { t.RepeatCell(400, 'x'); },
       std::string(255, 'x')},
      {"bar centred", 6, true, [](ReportTable& t) { t.RepeatCell(3, 'x'); }, "  xxx "},
      {"per cent", 5, false, [](ReportTable& t) { t.NumberTextCell(80, "%"); }, "80%  "},
      {"per cent centred", 6, true, [](ReportTable& t) { t.NumberTextCell(80, "%"); }, "  80% "},
      {"per cent wider than its column", 4, false,
       [](ReportTable& t) { t.NumberTextCell(INT32_MIN, "%"); }, "-2147483648%"},
      {"address", 12, false, [](ReportTable& t) { t.AddressCell(2, 5020, -1, 0); }, "2:5020/-1.0 "},
      {"address centred", 15, true, [](ReportTable& t) { t.AddressCell(2, 5020, 1, 0); },
       "   2:5020/1.0  "},
      {"date with a negative year", 11, false, [](ReportTable& t) { t.DateCell(5, 3, -5); },
       "05.03.00-5 "},
      {"date of wide parts", 5, false, [](ReportTable& t) { t.DateCell(255, 0, INT16_MIN); },
       "255.00.-32768"},
      {"text cut at 255", 10, false, [](ReportTable& t) { t.Cell(std::string(300, 'y')); },
       std::string(255, 'y')},
      {"text cut at 255 centred", 10, true, [](ReportTable& t) { t.Cell(std::string(300, 'y')); },
       std::string(255, 'y')},
      {"number right-aligned in the header", 6, true, [](ReportTable& t) { t.NumberCell(42); },
       "    42"},
      {"number never cut", 5, false, [](ReportTable& t) { t.NumberCell(INT64_MIN); },
       "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
    // With a single column, one cell makes a complete row.
    table.SetColumns({c.width});
    table.TopLine();
    // Until the body starts, cells belong to the header, where texts are centred; in the body they
    // start at the left.
    if (!c.centred) table.BodyStartLine();
    c.cell(table);
    table.Close();
    const std::string written = Written();
    // The search starts before the final CR LF and so finds the one that ends the line above; two
    // bytes on, the last row begins. No bottom line is written, so that row holds the cell.
    const std::size_t rowStart = written.rfind("\r\n", written.size() - 3) + 2;
    EXPECT_EQ(" \xBA" + c.expected + "\xBA \xDB\r\n", written.substr(rowStart));
  }
}

// A row written through ReportTable::Row comes out as the same cells through
// the table's own calls: in the header and the body, in columns narrower and
// wider than their cells, and in rows of 81 cells of 255 bytes that begin
// where the pending output is almost a chunk, as far as it can be.
TEST_F(ReportTableTest, RowsWriteWhatTheirCellsWrite) {
  using CellCall = std::function<void(ReportTable&, ReportTable::Row*)>;
  // Each helper keeps the arguments of a cell and writes it to the row if there is one, else to
  // the table, so both files come from one list of cells. The arguments are captured by value
  // because the call runs long after the helper has returned.
  const auto text = [](std::string t) {
    return CellCall([t](ReportTable& table, ReportTable::Row* row) {
      row != nullptr ? row->Cell(t) : table.Cell(t);
    });
  };
  const auto number = [](std::int64_t n) {
    return CellCall([n](ReportTable& table, ReportTable::Row* row) {
      row != nullptr ? row->NumberCell(n) : table.NumberCell(n);
    });
  };
  const auto repeat = [](int count) {
    return CellCall([count](ReportTable& table, ReportTable::Row* row) {
      row != nullptr ? row->RepeatCell(count, '\xDC') : table.RepeatCell(count, '\xDC');
    });
  };
  const auto address = [](std::int16_t zone, std::int16_t net, std::int16_t node) {
    return CellCall([=](ReportTable& table, ReportTable::Row* row) {
      row != nullptr ? row->AddressCell(zone, net, node, 0) : table.AddressCell(zone, net, node, 0);
    });
  };
  const std::vector<CellCall> cells = {text(""),
                                       text("ab"),
                                       text(std::string(300, 'y')),
                                       number(7),
                                       number(INT64_MIN),
                                       repeat(3),
                                       repeat(-2),
                                       repeat(400),
                                       text("\xFE abc"),
                                       address(2, 5020, -1),
                                       address(INT16_MIN, INT16_MIN, INT16_MIN)};
  const CellCall widest = text(std::string(300, 'w'));
  const auto write = [&](const char* name, bool rows) {
    ReportTable table(CreateReportFile(name, kNoInputs, kNoIds));
    const auto writeRow = [&](std::size_t columns, const auto& cellAt) {
      // Exists only for the file written by rows; for the other one the cells get a null pointer
      // and go straight to the table.
      std::optional<ReportTable::Row> row;
      if (rows) row.emplace(table);
      for (std::size_t k = 0; k < columns; ++k) cellAt(k)(table, row ? &*row : nullptr);
      // Ends the row before the table's next line or the next row begins.
      if (row) row->End();
    };
    table.SetColumns({0, 3, 255, 6});
    table.TopLine();
    for (std::size_t line = 0; line < 200; ++line) {
      if (line == 1) table.BodyStartLine();
      writeRow(4, [&](std::size_t k) -> const CellCall& {
        return cells[(line * 5 + k * 3) % cells.size()];
      });
    }
    // New widths may be set between rows of the same table. Columns of width 0 add no fill, so the
    // length of a row depends on its cells alone.
    table.SetColumns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (std::size_t line = 0; line < 40; ++line) {
      // One row of the widest cells, then nine of a few.
      const std::size_t wide = line % 10 == 0 ? 81 : 40;
      writeRow(81, [&](std::size_t k) -> const CellCall& { return k < wide ? widest : cells[0]; });
    }
    table.BottomLine();
    table.Close();
  };
  write("cells.fst", false);
  write("rows.fst", true);
  const std::string cellsWritten = MemoryPlatform::FileBytes("cells.fst");
  // Makes sure that the output crosses several chunk ends; a short table could match without ever
  // reaching that case.
  EXPECT_GT(cellsWritten.size(), 4u * 32768u);
  EXPECT_TRUE(SameBytes(cellsWritten, MemoryPlatform::FileBytes("rows.fst")));
}

TEST_F(ReportTableTest, OpenReplacesAnExistingReport) {
  MemoryPlatform::SetFile("out.fst", std::string(5000, 'z'));
  ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
  table.TitleBox(1, "");
  table.Close();
  EXPECT_EQ(" \xBA \xBA \xDB\r\n", Written().substr(8, 8));
  // The lines have 2, 6, 8, 8 and 8 bytes, 32 in all; any rest of the old 5000 would make the file
  // longer.
  EXPECT_EQ(32u, Written().size());
}

TEST_F(ReportTableTest, FailedWriteEndsTheRunWithTheRunTimeError) {
  struct Case {
    const char* name;
    Operation operation;
    platform::ErrorNumber error;
    const char* line;
  };
  // The address in the line tells the step that failed: 10 for creating, 20 for writing, 30 for
  // closing.
  const Case cases[] = {
      {"create", Operation::kOpenOutput, 5, "Runtime error 5 at 00030010 TID=1.\r\n"},
      {"disk full", Operation::kWrite, 112, "Runtime error 112 at 00030020 TID=1.\r\n"},
      {"short write", Operation::kWrite, 0, "Runtime error 101 at 00030020 TID=1.\r\n"},
      {"close", Operation::kClose, 6, "Runtime error 6 at 00030030 TID=1.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    MemoryPlatform::FailEvery(c.operation, c.error);
    int exitCode = -1;
    try {
      // Creating the file can already end the run, so it stands inside the try as well.
      ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
      table.TitleBox(3, "abc");
      table.Close();
    } catch (const ProcessEnded& end) {
      exitCode = end.exitCode;
    }
    EXPECT_EQ(c.line, MemoryPlatform::StandardError());
    // A write that falls short without a system error counts as 101; any other error number is the
    // exit code itself.
    EXPECT_EQ(c.error == 0 ? 101 : static_cast<int>(c.error), exitCode);
  }
}

// A table of some 70 KB, written in more than one go.
void WriteLongTable() {
  ReportTable table(CreateReportFile("out.fst", kNoInputs, kNoIds));
  table.TitleBox(20, " Long");
  table.SetColumns({6, 10});
  table.TopLine();
  table.Cell("N");
  table.Cell("Square");
  table.BodyStartLine();
  // Each row has 24 bytes: 2 up to the left border, 6 + 1 + 10 for columns and divider, 5 from the
  // right border to the line end. 3000 of them make 72000.
  for (int i = 1; i <= 3000; ++i) {
    table.NumberCell(i);
    table.NumberCell(std::int64_t{i} * i);
  }
  table.BottomLine();
  table.Close();
}

TEST_F(ReportTableTest, WriteThatFailsAfterTheFirstChunkLeavesWholeLinesWritten) {
  // A run without failures first, whose bytes serve as the measure for what the failed runs leave.
  WriteLongTable();
  const std::string whole = Written();
  // More than two chunks of 32768, so there is a second write that can fail.
  ASSERT_GT(whole.size(), 65536u);
  struct Case {
    const char* name;
    platform::ErrorNumber error;
    const char* line;
    int exitCode;
  };
  const Case cases[] = {
      {"disk full", 112, "Runtime error 112 at 00030020 TID=1.\r\n", 112},
      {"short write", 0, "Runtime error 101 at 00030020 TID=1.\r\n", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPlatform::Reset();
    // The write of the second chunk.
    MemoryPlatform::Fail(Second(Operation::kWrite).Of("out.fst"), c.error);
    int exitCode = -1;
    try {
      WriteLongTable();
    } catch (const ProcessEnded& end) {
      exitCode = end.exitCode;
    }
    EXPECT_EQ(c.exitCode, exitCode);
    EXPECT_EQ(c.line, MemoryPlatform::StandardError());
    const std::vector<Operation> log = MemoryPlatform::OperationLog();
    // The failed write is the last: it is not tried again, and destroying the table while the
    // exception passes neither writes the rest nor closes the file.
    EXPECT_EQ(2, std::count(log.begin(), log.end(), Operation::kWrite));
    EXPECT_EQ(0, std::count(log.begin(), log.end(), Operation::kClose));
    // The first chunk stays: whole lines, the report as far as it got.
    const std::string written = Written();
    EXPECT_GE(written.size(), 32768u);
    EXPECT_LT(written.size(), whole.size());
    EXPECT_EQ(whole.substr(0, written.size()), written);
    // Chunks end where a line ends; cut at a mere byte count, the file could stop in the middle of
    // a row.
    EXPECT_EQ("\r\n", written.substr(written.size() - 2));
  }
}

}  // namespace
}  // namespace tavrin
