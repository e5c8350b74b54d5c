#include "report/report_table.h"

#include <algorithm>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/fastecho_files.h"
#include "platform/files.h"

namespace tavrin {
namespace {

constexpr char kDoubleVertical = '\xBA';
constexpr char kSingleVertical = '\xB3';
constexpr char kUpperHalfBlock = '\xDF';
constexpr std::string_view kShadowBlock = " \xDB";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void ReportTable::Open(std::string_view fileName) {
  FailOnError(platform::OpenOutputFile(fileName, file_), sites::kReportCreate);
  // A report name that is a link to fastecho.cfg or fastecho.dat must not
  // empty it: refused as a file that cannot be replaced.
  if (inputs_.IsOpenFastEchoFile(file_, sites::kReportIdentity)) {
    FailWithRunTimeError(platform::kAccessDenied, sites::kReportCreate);
  }
  FailOnError(platform::TruncateFile(file_), sites::kReportTruncate);
  columnCount_ = 1;
  cellIndex_ = 0;
  lineCount_ = 0;
  line_.clear();
  pending_.clear();
}

bool ReportTable::OpenWithRows(std::string_view fileName, std::int64_t rowCount,
                               std::uint8_t notFoundWidth, std::string_view notFoundTitle) {
  Open(fileName);
  if (rowCount != 0) return true;
  TitleBox(notFoundWidth, notFoundTitle);
  Close();
  return false;
}

void ReportTable::EndLine() {
  line_.append(kLineEnd);
  pending_ += line_;
  line_.clear();
  if (pending_.size() >= kWriteChunk) WritePending();
}

void ReportTable::WritePending() {
  if (pending_.empty()) return;
  std::size_t done = 0;
  FailOnError(
      platform::WriteFileBytes(file_, reinterpret_cast<const std::uint8_t*>(pending_.data()),
                               pending_.size(), done),
      sites::kReportWrite);
  if (done != pending_.size()) FailWithRunTimeError(kShortWrite, sites::kReportWrite);
  pending_.clear();
}

void ReportTable::TitleBox(std::uint8_t width, std::string_view title) {
  EndLine();

  line_.append(" \xC9");
  line_.append(width, '\xCD');
  line_.push_back('\xBB');
  EndLine();

  line_.push_back(' ');
  line_.push_back(kDoubleVertical);
  line_.append(title);
  line_.append(RepeatChar(width - static_cast<int>(title.size()), ' '));
  line_.push_back(kDoubleVertical);
  line_.append(kShadowBlock);
  EndLine();

  line_.append(" \xC8");
  line_.append(width, '\xCD');
  line_.push_back('\xBC');
  line_.append(kShadowBlock);
  EndLine();

  line_.append("  ");
  line_.append(RepeatChar(width + 3, kUpperHalfBlock));
  EndLine();
}

void ReportTable::SetColumns(std::initializer_list<std::uint8_t> widths) {
  columnCount_ = 0;
  for (std::uint8_t width : widths) {
    if (columnCount_ == kMaxColumns) break;
    widths_[columnCount_++] = width;
  }
}

void ReportTable::TopLine() {
  centred_ = true;
  RuleLine(kTopChars);
}

void ReportTable::RuleLine(const LineChars& chars) {
  line_ += ' ';
  line_ += chars.left;
  for (int i = 0; i < columnCount_; ++i) {
    line_.append(static_cast<std::size_t>(widths_[i]), chars.fill);
    if (i != columnCount_ - 1) line_ += chars.junction;
  }
  line_ += chars.right;
  if (lineCount_ > 0) line_ += kShadowBlock;
  EndLine();
  ++lineCount_;
}

void ReportTable::BodyStartLine() {
  centred_ = false;
  RuleLine(kMiddleChars);
}

void ReportTable::MiddleLine() { RuleLine(kMiddleChars); }

void ReportTable::StartCell() {
  if (cellIndex_ != 0) return;
  line_.push_back(' ');
  line_.push_back(kDoubleVertical);
}

void ReportTable::FinishCell() {
  ++cellIndex_;
  if (cellIndex_ == columnCount_) {
    line_.push_back(kDoubleVertical);
    if (lineCount_ > 0) line_.append(kShadowBlock);
    EndLine();
    cellIndex_ = 0;
    ++lineCount_;
  } else {
    line_.push_back(kSingleVertical);
  }
}

void ReportTable::Cell(std::string_view text) {
  StartCell();
  const int width = widths_[cellIndex_];
  if (centred_) {
    line_.append(CentreText(width, text));
  } else {
    // AlignLeft, without a text of its own for every cell.
    const std::string_view kept = text.substr(0, kMaxTextLength);
    line_.append(kept);
    const int fill = std::min<int>(width, kMaxTextLength) - static_cast<int>(kept.size());
    if (fill > 0) line_.append(static_cast<std::size_t>(fill), ' ');
  }
  FinishCell();
}

void ReportTable::NumberCell(std::int64_t value) {
  // Filled to the column's width, the digits are left alone by either
  // alignment, so they go straight into the line.
  StartCell();
  char digits[24];
  const std::size_t length = FormatNumber(value, digits);
  const int fill = widths_[cellIndex_] - static_cast<int>(length);
  if (fill > 0) line_.append(static_cast<std::size_t>(fill), ' ');
  line_.append(digits, length);
  FinishCell();
}

void ReportTable::DateCell(std::uint8_t day, std::uint8_t month, std::int16_t year) {
  Text text = PadLeft('0', 2, IntToText(day));
  text += '.';
  text += PadLeft('0', 2, IntToText(month));
  text += '.';
  text += PadLeft('0', 4, IntToText(year));
  Cell(text);
}

void ReportTable::EmptyCell() { Cell(""); }

void ReportTable::BottomLine() {
  RuleLine(kBottomChars);
  line_ = "  \xDF\xDF";
  for (int i = 0; i < columnCount_; ++i) {
    line_.append(static_cast<std::size_t>(widths_[i]) + 1, kUpperHalfBlock);
  }
  EndLine();
}

void ReportTable::Close() {
  WritePending();
  FailOnError(platform::CloseFileHandle(file_), sites::kReportClose);
  file_ = platform::FileHandle{};
}

}  // namespace tavrin
