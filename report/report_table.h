#ifndef TAVRIN_REPORT_REPORT_TABLE_H_
#define TAVRIN_REPORT_REPORT_TABLE_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "base/text_helpers.h"
#include "platform/files.h"
#include "report/report_copy.h"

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
  // (CreateReportFile); Close closes it. With copy, every byte written to
  // the file goes there too.
  explicit ReportTable(platform::FileHandle file, ReportCopy* copy = nullptr)
      : file_(file), copy_(copy) {}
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

  // The cells of one row, as the table's own cell calls write them, for the
  // rows a report writes by the thousand. The room of the widest row is
  // taken once, and the write position stays in the row rather than in the
  // table's members, which every byte store would make the compiler load
  // again. A body row starts as a copy of the blank row of its columns:
  // while its cells fit their columns, each content only goes to its place
  // among the blanks. From a cell that does not fit on, the row is written
  // cell by cell. Begun between rows; one cell per column, then End.
  class Row {
   public:
    explicit Row(ReportTable& table)
        : table_(table),
          start_(table.Room(table.RowRoom())),
          out_(StartRow(start_)),
          width_(table.widths_),
          centred_(table.centred_),
          blank_(!table.centred_ && table.lineCount_ > 0) {
      assert(table.cellIndex_ == 0);
      if (blank_) {
        const std::string_view blank = table.BlankRow();
        std::memcpy(start_, blank.data(), blank.size());
      }
    }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    void Cell(std::string_view text) {
      if (blank_ && text.size() <= Width()) {
        Put(out_, text);
        return NextBlank();
      }
      Next(PutTextCell(Written(), *width_, centred_, text));
    }
    void NumberCell(std::int64_t value) {
      const std::size_t length = NumberLength(value);
      if (blank_ && length <= Width()) {
        FormatNumber(value, length, out_ + Width() - length);
        return NextBlank();
      }
      Next(PutNumberCell(Written(), *width_, value));
    }
    void RepeatCell(int count, char ch) {
      const std::size_t length = RepeatLength(count);
      if (blank_ && length <= Width()) {
        std::memset(out_, ch, length);
        return NextBlank();
      }
      Next(PutRepeatCell(Written(), *width_, centred_, count, ch));
    }
    void EmptyCell() { Cell(""); }
    void AddressCell(std::int16_t zone, std::int16_t net, std::int16_t node, std::int16_t point) {
      AddressRoom room;
      Cell(AddressText(zone, net, node, point, room));
    }
    void End() {
      assert(width_ == table_.widths_ + table_.columnCount_);
      if (blank_) {
        table_.LineDone(start_ + table_.BlankRow().size());
        ++table_.lineCount_;
      } else {
        // The last separator makes way for the row's end.
        table_.EndRow(out_ - 1);
      }
    }

   private:
    std::size_t Width() const {
      assert(width_ < table_.widths_ + table_.columnCount_);
      return static_cast<std::size_t>(*width_);
    }
    // Past a cell that fitted: its blanks and separator are the blank row's.
    void NextBlank() {
      out_ += Width() + 1;
      ++width_;
    }
    // Where the next cell goes once it is written whole: the blank row's
    // cells from here on no longer stand where this row's do.
    char* Written() {
      blank_ = false;
      return out_;
    }
    void Next(char* end) {
      assert(width_ < table_.widths_ + table_.columnCount_);
      *end++ = kSingleVertical;
      out_ = end;
      ++width_;
    }

    ReportTable& table_;
    char* start_;
    char* out_;
    const std::int16_t* width_;  // of the column the next cell goes into
    bool centred_;
    bool blank_;  // every cell so far fitted, each in its place of the blank row
  };

 private:
  // Lines go out in chunks rather than one system call each; a failed
  // write still ends the run, leaving the file as far as it got.
  static constexpr std::size_t kWriteChunk = 32768;
  static constexpr char kDoubleVertical = '\xBA';
  static constexpr char kSingleVertical = '\xB3';
  static constexpr std::string_view kShadowBlock = " \xDB";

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
  char* StartCell(std::size_t contentRoom) {
    // The row's start, the content, and the row's end with its shadow.
    char* out = Room(contentRoom + 8);
    return cellIndex_ == 0 ? StartRow(out) : out;
  }
  // After the content, which ends at end: the separator, or the row's end.
  void FinishCell(char* end) {
    ++cellIndex_;
    if (cellIndex_ == columnCount_) {
      EndRow(end);
      cellIndex_ = 0;
    } else {
      *end++ = kSingleVertical;
      SetEnd(end);
    }
  }
  static char* StartRow(char* out) {
    *out++ = ' ';
    *out++ = kDoubleVertical;
    return out;
  }
  // After the last cell's content, which ends at end.
  void EndRow(char* end) {
    *end++ = kDoubleVertical;
    if (lineCount_ > 0) end = Put(end, kShadowBlock);
    EndLine(end);
    ++lineCount_;
  }
  // Room for a row of the current columns: a cell holds at most 255 bytes,
  // the cut or the widest column, and its separator.
  std::size_t RowRoom() const { return static_cast<std::size_t>(columnCount_) * 256 + 8; }

  // The cells' contents from out, in a column of width, aligned as the
  // table aligns them; each returns where the content ends. Both the
  // table's cell calls and a Row write through these.
  // A text of length bytes that put writes, given where and how many of
  // them to write (fewer when the text is cut).
  template <typename PutText>
  static char* PutAlignedText(char* out, int width, bool centred, std::size_t length, PutText put);
  static char* PutTextCell(char* out, int width, bool centred, std::string_view text) {
    return PutAlignedText(out, width, centred, text.size(), [text](char* to, std::size_t count) {
      return Put(to, text.substr(0, count));
    });
  }
  // How many copies a repeat cell of count shows: none for 0 or less.
  static std::size_t RepeatLength(int count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
  }
  static char* PutRepeatCell(char* out, int width, bool centred, int count, char ch) {
    return PutAlignedText(
        out, width, centred, RepeatLength(count),
        [ch](char* to, std::size_t kept) { return Fill(to, static_cast<int>(kept), ch); });
  }
  // Filled to the column's width, the digits are left alone by either
  // alignment, so they go straight into the line.
  static char* PutNumberCell(char* out, int width, std::int64_t value) {
    const std::size_t length = NumberLength(value);
    out = Fill(out, width - static_cast<int>(length), ' ');
    FormatNumber(value, length, out);
    return out + length;
  }
  // The most a cell of length bytes takes in a column of width: the cut
  // text, or the column when it is wider. A number is never cut, but has
  // at most 20 digits and its sign.
  static std::size_t TextRoom(std::size_t length, int width) {
    const std::size_t kept = length < kMaxTextLength ? length : kMaxTextLength;
    const auto room = static_cast<std::size_t>(width);
    return kept > room ? kept : room;
  }
  // The next cell of the current row: a text as PutAlignedText takes it.
  template <typename PutText>
  void TextCell(std::size_t length, PutText put);
  void EndLine(char* end) {
    *end++ = '\r';
    *end++ = '\n';
    LineDone(end);
  }
  // The line being put together is whole and ends at end.
  void LineDone(char* end) {
    SetEnd(end);
    lineStart_ = pendingSize_;
    if (pendingSize_ >= kWriteChunk) WritePending();
  }
  // A body row of the current columns with every cell blank, its frame and
  // its shadow: made when a row first needs it after SetColumns.
  std::string_view BlankRow() {
    if (blankRow_.empty()) MakeBlankRow();
    return blankRow_;
  }
  void MakeBlankRow();
  void WritePending();
  static char* Put(char* out, std::string_view bytes) {
    // An empty view may have no data at all, which memcpy must not be given.
    if (bytes.empty()) return out;
    const char* from = bytes.data();
    const std::size_t n = bytes.size();
    // Tags and words, most texts, go in two moves of fixed size that
    // overlap, rather than a library call each.
    if (n >= 8 && n <= 16) {
      std::memcpy(out, from, 8);
      std::memcpy(out + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(out, from, 4);
      std::memcpy(out + n - 4, from + n - 4, 4);
    } else {
      std::memcpy(out, from, n);
    }
    return out + n;
  }
  // count copies of ch; none when count is 0 or less. out lies in a Room.
  static char* Fill(char* out, int count, char ch) {
    if (count <= 0) return out;
    if (count <= static_cast<int>(kShortFill)) {
      std::memset(out, ch, kShortFill);
    } else {
      std::memset(out, ch, static_cast<std::size_t>(count));
    }
    return out + count;
  }
  // The digits of a 64-bit number and its sign, with room to spare.
  static constexpr std::size_t kNumberRoom = 24;
  // zone:net/node.point in room: four numbers, each with the room
  // FormatNumber asks for, and the three marks between them.
  using AddressRoom = std::array<char, 4 * kNumberRoom>;
  static std::string_view AddressText(std::int16_t zone, std::int16_t net, std::int16_t node,
                                      std::int16_t point, AddressRoom& room);
  // The value's digits filled on the left with "0" to width; the zeros go
  // before the sign too, so -5 in width 4 is "00-5".
  static char* PutZeroFilled(char* out, std::int64_t value, int width);
  // The width of the column the next cell goes into.
  int CellWidth() const {
    assert(cellIndex_ >= 0 && cellIndex_ < columnCount_);
    return widths_[cellIndex_];
  }

  platform::FileHandle file_;
  ReportCopy* copy_;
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
  std::string blankRow_;       // of the current columns, once made
};

// The cells every row is made of are written here, where each call of a
// report inlines them.

template <typename PutText>
char* ReportTable::PutAlignedText(char* out, int width, bool centred, std::size_t length,
                                  PutText put) {
  // CentreText or AlignLeft in the column, both cutting at 255: a text wider
  // than its column comes whole, or as far as the cut.
  const std::size_t kept = length < kMaxTextLength ? length : kMaxTextLength;
  const int spare = width - static_cast<int>(kept);
  int before = 0;
  int after = 0;
  if (spare > 0) {
    // Half the spare room rounded half up: the odd blank goes left.
    before = centred ? (spare + 1) / 2 : 0;
    after = spare - before;
  }
  out = Fill(out, before, ' ');
  out = put(out, kept);
  return Fill(out, after, ' ');
}

template <typename PutText>
void ReportTable::TextCell(std::size_t length, PutText put) {
  const int width = CellWidth();
  char* out = StartCell(TextRoom(length, width));
  FinishCell(PutAlignedText(out, width, centred_, length, put));
}

inline void ReportTable::Cell(std::string_view text) {
  const int width = CellWidth();
  char* out = StartCell(TextRoom(text.size(), width));
  FinishCell(PutTextCell(out, width, centred_, text));
}

inline void ReportTable::NumberCell(std::int64_t value) {
  const int width = CellWidth();
  char* out = StartCell(TextRoom(NumberLength(value), width));
  FinishCell(PutNumberCell(out, width, value));
}

inline void ReportTable::RepeatCell(int count, char ch) {
  const int width = CellWidth();
  char* out = StartCell(TextRoom(RepeatLength(count), width));
  FinishCell(PutRepeatCell(out, width, centred_, count, ch));
}

inline void ReportTable::EmptyCell() { Cell(""); }

}  // namespace tavrin

#endif  // TAVRIN_REPORT_REPORT_TABLE_H_
