#include "report/report_table.h"

#include "platform/files.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {
namespace {

constexpr char kDoubleVertical = '\xBA';
constexpr char kSingleVertical = '\xB3';
constexpr char kUpperHalfBlock = '\xDF';
constexpr std::string_view kShadowBlock = " \xDB";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void ReportTable::Open(std::string_view fileName) {
  FailOnError(platform::CreateReplacingFile(fileName, file_), sites::kReportCreate);
  columnCount_ = 1;
  cellIndex_ = 0;
  lineCount_ = 0;
  line_.clear();
  pending_.clear();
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
  FailOnError(platform::WriteFileBytes(file_,
                                       reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                       pending_.size(), done),
              sites::kReportWrite);
  if (done != pending_.size()) FailWithRunTimeError(kShortWrite, sites::kReportWrite);
  pending_.clear();
}

void ReportTable::TitleBox(std::uint8_t width, std::string_view title) {
  EndLine();

  line_ = " \xC9";
  line_ += RepeatChar(width, '\xCD');
  line_ += '\xBB';
  EndLine();

  line_ = " ";
  line_ += kDoubleVertical;
  line_ += title;
  line_ += RepeatChar(width - static_cast<int>(title.size()), ' ');
  line_ += kDoubleVertical;
  line_ += kShadowBlock;
  EndLine();

  line_ = " \xC8";
  line_ += RepeatChar(width, '\xCD');
  line_ += '\xBC';
  line_ += kShadowBlock;
  EndLine();

  line_ = "  ";
  line_ += RepeatChar(width + 3, kUpperHalfBlock);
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

void ReportTable::Cell(std::string_view text) {
  if (cellIndex_ == 0) {
    line_ += ' ';
    line_ += kDoubleVertical;
  }
  const int width = widths_[cellIndex_];
  line_ += centred_ ? CentreText(width, text) : AlignLeft(width, text);
  ++cellIndex_;
  if (cellIndex_ == columnCount_) {
    line_ += kDoubleVertical;
    if (lineCount_ > 0) line_ += kShadowBlock;
    EndLine();
    cellIndex_ = 0;
    ++lineCount_;
  } else {
    line_ += kSingleVertical;
  }
}

void ReportTable::NumberCell(std::int64_t value) {
  Cell(AlignRight(widths_[cellIndex_], NumberToText(value)));
}

void ReportTable::DateCell(std::uint8_t day, std::uint8_t month,
                           std::int16_t year) {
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
