/*
 * Lays out a framed text table in a growing buffer and sends it to the file in whole lines. A line
 * is put together at the pointer Room returns, and EndLine then marks it complete and calls
 * WritePending once a chunk has gathered. Rules and rows count in lineCount_, which decides
 * whether a line gets a shadow; the title box's lines do not. Close must come last, since it
 * writes what is still pending.
 */
#include "report/report_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/files.h"

namespace tavrin {
namespace {

constexpr char kUpperHalfBlock = '\xDF';
constexpr std::size_t kLineEndRoom = 2;

char* PutNumber(char* out, std::int64_t value) { return out + FormatNumber(value, out); }

}  // namespace

// A value longer than width comes whole, because Fill writes nothing for a negative count.
char* ReportTable::PutZeroFilled(char* out, std::int64_t value, int width) {
  const std::size_t length = NumberLength(value);
  out = Fill(out, width - static_cast<int>(length), '0');
  FormatNumber(value, length, out);
  return out + length;
}

bool ReportTable::ListsRows(std::int64_t rowCount, std::uint8_t notFoundWidth,
                            std::string_view notFoundTitle) {
  if (rowCount != 0) return true;
  TitleBox(notFoundWidth, notFoundTitle);
  Close();
  return false;
}

// Bytes not yet counted by SetEnd are not carried over, and pointers from an earlier Room are dead
// afterwards. A first call for 100 bytes allocates 32768 + 16384 = 49152.
void ReportTable::Grow(std::size_t count) {
  // A chunk and the longest line fit in the first block; only a line of very
  // wide cells or a long title asks for more.
  const std::size_t capacity =
      std::max({pendingSize_ + count, 2 * pendingCapacity_, kWriteChunk + 16384});
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (pendingSize_ > 0) std::memcpy(grown.get(), pending_.get(), pendingSize_);
  pending_ = std::move(grown);
  pendingCapacity_ = capacity;
}

void ReportTable::WritePending() {
  // Whole lines only: a line still being put together is never written.
  if (lineStart_ == 0) return;
  std::size_t done = 0;
  FailOnError(platform::WriteFileBytes(file_, reinterpret_cast<const std::uint8_t*>(pending_.get()),
                                       lineStart_, done),
              sites::kReportWrite);
  if (done != lineStart_) FailWithRunTimeError(kShortWrite, sites::kReportWrite);
  // Copied after the write has succeeded in full, so the copy holds nothing the file lacks.
  if (copy_ != nullptr) copy_->Append(pending_.get(), lineStart_);
  pendingSize_ -= lineStart_;
  if (pendingSize_ > 0) std::memmove(pending_.get(), pending_.get() + lineStart_, pendingSize_);
  lineStart_ = 0;
}

void ReportTable::TitleBox(std::uint8_t width, std::string_view title) {
  assert(cellIndex_ == 0);
  EndLine(Room(kLineEndRoom));

  // The box's corners and rules are those of a table's top and bottom.
  char* out = Room(width + 8);
  *out++ = ' ';
  *out++ = kTopChars.left;
  out = Fill(out, width, kTopChars.fill);
  *out++ = kTopChars.right;
  EndLine(out);

  // Negative when the title is wider than the box: no blanks follow it, and the right edge moves
  // out.
  const int spare = width - static_cast<int>(title.size());
  out = Room(title.size() + width + 8);
  *out++ = ' ';
  *out++ = kDoubleVertical;
  out = Put(out, title);
  out = Fill(out, spare, ' ');
  *out++ = kDoubleVertical;
  out = Put(out, kShadowBlock);
  EndLine(out);

  out = Room(width + 8);
  *out++ = ' ';
  *out++ = kBottomChars.left;
  out = Fill(out, width, kBottomChars.fill);
  *out++ = kBottomChars.right;
  out = Put(out, kShadowBlock);
  EndLine(out);

  out = Room(kMaxTextLength + 4);
  out = Put(out, "  ");
  // The shadow starts one column right of the box and ends under the side shadow. With width 10
  // the box takes columns 1 to 12 and the side block column 14, so 13 half blocks fill columns 2
  // to 14.
  out = Fill(out, std::min<int>(width + 3, kMaxTextLength), kUpperHalfBlock);
  EndLine(out);
}

void ReportTable::SetColumns(std::initializer_list<std::uint8_t> widths) {
  assert(widths.size() >= 1 && widths.size() <= kMaxColumns);
  assert(cellIndex_ == 0);
  columnCount_ = 0;
  for (std::uint8_t width : widths) {
    // Still keeps widths_ within bounds where asserts are compiled out; further widths are
    // dropped.
    if (columnCount_ == kMaxColumns) break;
    widths_[columnCount_++] = width;
  }
  // The blank row was built for the old widths; empty makes BlankRow build it anew.
  blankRow_.clear();
}

void ReportTable::MakeBlankRow() {
  // As the cell calls write a row of empty cells after the first line.
  blankRow_.assign(" ");
  blankRow_ += kDoubleVertical;
  for (int i = 0; i < columnCount_; ++i) {
    blankRow_.append(static_cast<std::size_t>(widths_[i]), ' ');
    blankRow_ += kSingleVertical;
  }
  // Turns the last column's separator into the frame's right edge. Widths 3 and 2 give 2 + 4 + 3
  // bytes, then 2 of shadow and 2 of line end.
  blankRow_.back() = kDoubleVertical;
  blankRow_ += kShadowBlock;
  blankRow_ += "\r\n";
}

// Cells stay centred from here until BodyStartLine switches to left alignment.
void ReportTable::TopLine() {
  centred_ = true;
  RuleLine(kTopChars);
}

void ReportTable::RuleLine(const LineChars& chars) {
  assert(cellIndex_ == 0);
  // 256 per column covers the widest fill, 255, and its junction; the 8 covers margin, corners,
  // shadow and line end.
  char* out = Room(static_cast<std::size_t>(columnCount_) * 256 + 8);
  *out++ = ' ';
  *out++ = chars.left;
  for (int i = 0; i < columnCount_; ++i) {
    out = Fill(out, widths_[i], chars.fill);
    if (i != columnCount_ - 1) *out++ = chars.junction;
  }
  *out++ = chars.right;
  // The shadow falls one line down, so the table's first line has none.
  if (lineCount_ > 0) out = Put(out, kShadowBlock);
  EndLine(out);
  ++lineCount_;
}

void ReportTable::BodyStartLine() {
  centred_ = false;
  RuleLine(kMiddleChars);
}

void ReportTable::MiddleLine() { RuleLine(kMiddleChars); }

void ReportTable::DateCell(std::uint8_t day, std::uint8_t month, std::int16_t year) {
  char text[3 * kNumberRoom];
  char* end = PutZeroFilled(text, day, 2);
  *end++ = '.';
  end = PutZeroFilled(end, month, 2);
  *end++ = '.';
  end = PutZeroFilled(end, year, 4);
  Cell(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The result points into room and is valid only as long as room is.
std::string_view ReportTable::AddressText(std::int16_t zone, std::int16_t net, std::int16_t node,
                                          std::int16_t point, AddressRoom& room) {
  char* const text = room.data();
  char* end = PutNumber(text, zone);
  *end++ = ':';
  end = PutNumber(end, net);
  *end++ = '/';
  end = PutNumber(end, node);
  *end++ = '.';
  end = PutNumber(end, point);
  return std::string_view(text, static_cast<std::size_t>(end - text));
}

void ReportTable::AddressCell(std::int16_t zone, std::int16_t net, std::int16_t node,
                              std::int16_t point) {
  AddressRoom room;
  Cell(AddressText(zone, net, node, point, room));
}

void ReportTable::NumberTextCell(std::int64_t value, std::string_view suffix) {
  char digits[kNumberRoom];
  const std::size_t length = FormatNumber(value, digits);
  // For 80 and "%" the length is 3: two digits, then one byte of suffix.
  TextCell(length + suffix.size(), [&](char* out, std::size_t count) {
    // Cut at 255 only with a suffix of that length; the digits come first.
    const std::size_t fromDigits = std::min(count, length);
    out = Put(out, std::string_view(digits, fromDigits));
    return Put(out, suffix.substr(0, count - fromDigits));
  });
}

void ReportTable::BottomLine() {
  RuleLine(kBottomChars);
  char* out = Room(static_cast<std::size_t>(columnCount_) * 256 + 8);
  out = Put(out, "  \xDF\xDF");
  // Each column adds its width and one for its separator. Widths 3 and 2 make 2 + 4 + 3 = 9 half
  // blocks, ending under the side shadow.
  for (int i = 0; i < columnCount_; ++i) out = Fill(out, widths_[i] + 1, kUpperHalfBlock);
  EndLine(out);
}

void ReportTable::Close() {
  assert(cellIndex_ == 0);
  WritePending();
  FailOnError(platform::CloseFileHandle(file_), sites::kReportClose);
  file_ = platform::FileHandle{};
}

}  // namespace tavrin
