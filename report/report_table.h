#ifndef TAVRIN_REPORT_REPORT_TABLE_H_
#define TAVRIN_REPORT_REPORT_TABLE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "base/text_helpers.h"
#include "platform/files.h"

namespace tavrin {

// The characters of one horizontal rule of a table.
struct LineChars {
  char left;
  char fill;
  char junction;
  char right;
};

inline constexpr LineChars kTopChars = {'\xC9', '\xCD', '\xD1', '\xBB'};
inline constexpr LineChars kMiddleChars = {'\xCC', '\xCD', '\xD8', '\xB9'};
inline constexpr LineChars kBottomChars = {'\xC8', '\xCD', '\xCF', '\xBC'};
inline constexpr LineChars kThinChars = {'\xC7', '\xC4', '\xC5', '\xB6'};

// Writes one report file: a title box and a framed table under it, both with
// a drop shadow. The table keeps the column layout, the alignment and the
// position in the current row, so a report hands over cell contents only.
// Every failed write or close ends the run with the run-time error.
class ReportTable {
 public:
  static constexpr int kMaxColumns = 81;
  // Every Room of the pending output has this much more than was asked
  // for, so that a short fill can be one store of fixed size: what it puts
  // past its end is overwritten by what comes next, or never written out.
  static constexpr std::size_t kShortFill = 16;

  // Writes to file, a report file open for writing and empty
  // (CreateReportFile); Close closes it.
  explicit ReportTable(platform::FileHandle file) : file_(file) {}
  ReportTable(const ReportTable&) = delete;
  ReportTable& operator=(const ReportTable&) = delete;

  // For a report that lists rowCount rows. With none to list, the file gets
  // the not-found title box alone and is closed, and the result is false;
  // otherwise the table stays open for the rows.
  bool ListsRows(std::int64_t rowCount, std::uint8_t notFoundWidth, std::string_view notFoundTitle);
  void TitleBox(std::uint8_t width, std::string_view title);
  // 1 to 81 widths. Called between rows only.
  void SetColumns(std::initializer_list<std::uint8_t> widths);
  void TopLine();
  void RuleLine(const LineChars& chars);
  void BodyStartLine();
  void MiddleLine();
  void Cell(std::string_view text);
  // The value's digits, filled on the left to the column: right-aligned in
  // either mode, and never cut.
  void NumberCell(std::int64_t value);
  // The next four are text cells, aligned and cut as Cell aligns and cuts a
  // text. dd.mm.yyyy, each part filled on the left with "0".
  void DateCell(std::uint8_t day, std::uint8_t month, std::int16_t year);
  // zone:net/node.point.
  void AddressCell(std::int16_t zone, std::int16_t net, std::int16_t node, std::int16_t point);
  // The value's digits followed by suffix, as in "80%".
  void NumberTextCell(std::int64_t value, std::string_view suffix);
  // count copies of ch, none when count is 0 or less.
  void RepeatCell(int count, char ch);
  void EmptyCell();
  void BottomLine();
  void Close();

 private:
  // Lines go out in chunks rather than one system call each; a failed
  // write still ends the run, leaving the file as far as it got.
  static constexpr std::size_t kWriteChunk = 32768;

  // Room for count more bytes after the pending ones; returns where they go.
  // What is written there counts once SetEnd is given its end.
  char* Room(std::size_t count) {
    if (pendingCapacity_ - pendingSize_ < count + kShortFill) Grow(count + kShortFill);
    return pending_.get() + pendingSize_;
  }
  void Grow(std::size_t count);
  void SetEnd(const char* end) { pendingSize_ = static_cast<std::size_t>(end - pending_.get()); }
  // A cell of at most contentRoom bytes: the row's start when it is the
  // first, then where the content goes.
  char* StartCell(std::size_t contentRoom);
  // After the content, which ends at end: the separator, or the row's end.
  void FinishCell(char* end);
  // A text cell of length bytes that put writes, given where and how many
  // of them to write (fewer when the text is cut).
  template <typename PutText>
  void TextCell(std::size_t length, PutText put);
  void EndLine(char* end);
  void WritePending();
  // The width of the column the next cell goes into.
  int CellWidth() const {
    assert(cellIndex_ >= 0 && cellIndex_ < columnCount_);
    return widths_[cellIndex_];
  }

  platform::FileHandle file_;
  std::int16_t columnCount_ = 1;
  std::int16_t widths_[kMaxColumns] = {};
  bool centred_ = false;
  std::int16_t cellIndex_ = 0;
  // Wider than the 16 bits the other counters have: a table of more than
  // 32767 lines would otherwise wrap and lose the shadow of its later lines.
  std::int32_t lineCount_ = 0;
  // Whole lines not yet written, then the line being put together.
  std::unique_ptr<char[]> pending_;
  std::size_t pendingCapacity_ = 0;
  std::size_t pendingSize_ = 0;
  std::size_t lineStart_ = 0;  // where the line being put together begins
};

}  // namespace tavrin

#endif  // TAVRIN_REPORT_REPORT_TABLE_H_
