#include "run/settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace tavrin {
namespace {

constexpr std::string_view kSettingsFileName = "tavrin.ini";
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1A';  // DOS editors end text files with Ctrl-Z
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads a text file line by line the way DOS text files are read: a line
// ends at CR, one LF right after a CR is skipped, Ctrl-Z ends the file, and
// only 255 characters of a line are kept. A lone LF ends a line where the
// system's own text files do so, and is part of the line elsewhere.
class SettingsFileReader {
 public:
  explicit SettingsFileReader(platform::FileHandle file)
      : file_(file), loneLineFeedEnds_(platform::LoneLineFeedEndsLine()) {}

  // Whether the file began with the byte-order mark of UTF-8: Notepad's
  // "UTF-8", whose names are then spelt in UTF-8.
  bool sawByteOrderMark() const { return sawByteOrderMark_; }

  bool AtEnd() {
    if (!Fill()) return true;
    return buffer_[position_] == kEndOfFile;
  }

  Text ReadLine() {
    Text line;
    while (Fill()) {
      // The line's bytes up to its end, or to the buffer's, go in at once;
      // past 255 they are passed over.
      const std::uint8_t* const first = buffer_ + position_;
      const std::uint8_t* const last = buffer_ + size_;
      const std::uint8_t* end = first;
      while (end != last && !EndsLine(*end)) ++end;
      const auto length = static_cast<std::size_t>(end - first);
      line.append(reinterpret_cast<const char*>(first),
                  std::min(length, kMaxTextLength - line.size()));
      position_ += length;
      if (position_ == size_) continue;
      const char ch = static_cast<char>(buffer_[position_]);
      if (ch == kEndOfFile) break;
      ++position_;
      if (ch == kCarriageReturn && Fill() && buffer_[position_] == kLineFeed) ++position_;
      break;
    }
    return line;
  }

 private:
  // A carriage return, the end-of-file mark, or a lone line feed where it
  // ends a line; elsewhere a line feed is one of the line's characters.
  // None of them is above the end-of-file mark, which most bytes are, so
  // those take one comparison.
  bool EndsLine(std::uint8_t byte) const {
    if (byte > static_cast<std::uint8_t>(kEndOfFile)) return false;
    return byte == static_cast<std::uint8_t>(kCarriageReturn) ||
           byte == static_cast<std::uint8_t>(kEndOfFile) ||
           (byte == static_cast<std::uint8_t>(kLineFeed) && loneLineFeedEnds_);
  }

  // True when a byte is ready at position_.
  bool Fill() {
    if (position_ < size_) return true;
    if (ended_) return false;
    std::size_t done = 0;
    FailOnError(platform::ReadFileBytes(file_, buffer_, sizeof buffer_, done),
                sites::kSettingsRead);
    position_ = 0;
    size_ = done;
    // Windows Notepad starts a file saved as UTF-8 with a byte-order mark,
    // which would otherwise stand before the first section header.
    if (atStart_ && done >= kByteOrderMark.size() &&
        std::string_view(reinterpret_cast<const char*>(buffer_), kByteOrderMark.size()) ==
            kByteOrderMark) {
      position_ = kByteOrderMark.size();
      sawByteOrderMark_ = true;
    }
    atStart_ = false;
    if (done == 0) ended_ = true;
    return position_ < size_ || Fill();
  }

  platform::FileHandle file_;
  bool loneLineFeedEnds_;
  std::uint8_t buffer_[kSettingsReadSize];
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool atStart_ = true;
  bool sawByteOrderMark_ = false;
};

// Whether text begins with upper, which has no lower-case letters, in any
// case of letters.
bool StartsWithUpperCase(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (UpperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

constexpr std::string_view kMainHeader = "[MAIN]";

// The keys of [main] in the order the run applies them, each with its "=",
// in upper case.
enum SettingsKey {
  kFastEchoDir,
  kReportDir,
  kMakeReport,
  kIncludeHidden,
  kResetData,
  kDaysForDead,
  kResetNeedsBackup,
  kMessageExitCode,
  kLogFile,
  kCsvFile,
  // Posting into an echo.
  kPostReports,
  kPostArea,
  kPostAddress,
  kPostInbound,
  kPostPacketTo,
  kPostPassword,
  kPostFrom,
  kPostTo,
  kPostSubject,
  kPostOrigin,
  kPostSplitSize,
};
constexpr std::array<std::string_view, 21> kKeyPrefixes = {
    "FASTECHODIR=", "REPORTDIR=", "MAKEREPORT=", "INCLUDEHIDDEN=", "RESETDATA=", "DAYSFORDEADAREA=",
    "RESETNEEDSBACKUP=", "MESSAGEEXITCODE=", "LOGFILE=", "CSVFILE=",
    // Posting into an echo.
    "POSTREPORTS=", "POSTAREA=", "POSTADDRESS=", "POSTINBOUND=", "POSTPACKETTO=", "POSTPASSWORD=",
    "POSTFROM=", "POSTTO=", "POSTSUBJECT=", "POSTORIGIN=", "POSTSPLITSIZE="};
using SettingsValues = std::array<Text, kKeyPrefixes.size()>;

// Every key's value in one pass over the file: the rest of the first line
// after the first "[main]" line that begins with the key and "=", in any
// case of letters, past later section headers too; empty when there is
// none. Reading stops once every key has its line. A line is at most 255
// characters, so the memory held is bounded whatever the file's size.
SettingsValues ReadMainSection(SettingsFileReader& reader) {
  SettingsValues values;
  std::array<bool, kKeyPrefixes.size()> found = {};
  std::size_t missing = kKeyPrefixes.size();
  bool inSection = false;
  while (missing > 0 && !reader.AtEnd()) {
    const Text line = reader.ReadLine();
    if (!inSection) {
      inSection = line.size() == kMainHeader.size() && StartsWithUpperCase(line, kMainHeader);
      continue;
    }
    for (std::size_t k = 0; k < kKeyPrefixes.size(); ++k) {
      if (found[k] || !StartsWithUpperCase(line, kKeyPrefixes[k])) continue;
      values[k] = line.substr(kKeyPrefixes[k].size());
      found[k] = true;
      --missing;
      break;  // no key's prefix begins another's
    }
  }
  return values;
}

// The value, or fallback when it is empty.
Text ValueOr(const Text& value, std::string_view fallback) {
  return value.empty() ? Text(fallback) : value;
}

// Appended even to a value of the full 127 characters: without it a report
// name would run straight on from the directory's last character.
void AppendBackslash(Text& directory) {
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
}

// NO and YES in any case of letters; any other answer keeps the field.
void ApplyAnswer(std::string_view answer, bool& field) {
  const Text upper = UpperCaseText(answer);
  if (upper == "NO") field = false;
  if (upper == "YES") field = true;
}

bool HasLetter(std::string_view letters, char letter) {
  return letters.find(letter) != std::string_view::npos;
}

bool IsDecimalDigit(char ch) { return ch >= '0' && ch <= '9'; }

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// Posting into an echo: each key checked, in order, the first fault kept.
namespace post {

constexpr std::size_t kMaxTagLength = 60;
constexpr std::size_t kMaxPasswordLength = 8;
constexpr std::size_t kMaxNameLength = 35;
constexpr std::int32_t kLeastSplitSize = 1000;
constexpr std::int32_t kMostSplitSize = 16000;

// Characters 33 to 96 and 123 to 126 once in upper case.
bool IsTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kMaxTagLength) return false;
  return std::all_of(tag.begin(), tag.end(), [](char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return (code >= 33 && code <= 96) || (code >= 123 && code <= 126);
  });
}

// The header fields and the text alike are declared CP437 by the messages'
// CHRS kludge, so only what reads the same in every character set goes in.
bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code >= 32 && code <= 126;
  });
}

bool IsPassword(std::string_view text) {
  if (text.size() > kMaxPasswordLength) return false;
  return std::all_of(text.begin(), text.end(), [](char ch) {
    return IsDecimalDigit(ch) || (UpperAscii(ch) >= 'A' && UpperAscii(ch) <= 'Z');
  });
}

void ReadPostKeys(const SettingsValues& values, Settings& settings) {
  settings.postReports = values[kPostReports];
  if (settings.postReports.empty()) return;
  PacketOptions& options = settings.post;
  options.fromName = "tavrin";
  options.toName = "All";
  options.subject = "FastEcho statistics";
  options.origin = "FastEcho statistics";
  std::string_view fault;
  auto check = [&fault](bool good, std::string_view key) {
    if (!good && fault.empty()) fault = key;
  };
  options.area = UpperCaseText(values[kPostArea]);
  check(IsTag(options.area), kPostAreaKey);
  check(ParseFidoAddress(values[kPostAddress], options.from), "PostAddress");
  settings.postInbound = values[kPostInbound];
  settings.postInbound.resize(std::min(settings.postInbound.size(), kMaxDirectoryLength));
  check(!settings.postInbound.empty(), "PostInbound");
  options.to = options.from;
  options.to.point = 0;
  if (!values[kPostPacketTo].empty()) {
    check(ParseFidoAddress(values[kPostPacketTo], options.to), "PostPacketTo");
  }
  check(IsPassword(values[kPostPassword]), "PostPassword");
  options.password = UpperCaseText(values[kPostPassword]);
  const struct {
    SettingsKey key;
    std::string_view name;
    Text* field;
    std::size_t most;
  } texts[] = {{kPostFrom, "PostFrom", &options.fromName, kMaxNameLength},
               {kPostTo, "PostTo", &options.toName, kMaxNameLength},
               {kPostSubject, "PostSubject", &options.subject, kMaxTextLength},
               {kPostOrigin, "PostOrigin", &options.origin, kMaxTextLength}};
  for (const auto& text : texts) {
    const Text& value = values[text.key];
    if (value.empty()) continue;
    check(IsPrintableAscii(value), text.name);
    *text.field = value.substr(0, text.most);
  }
  if (!values[kPostSplitSize].empty()) {
    std::int32_t size = 0;
    const bool good = TextToInteger(values[kPostSplitSize], size) && size >= kLeastSplitSize &&
                      size <= kMostSplitSize;
    check(good, kPostSplitSizeKey);
    if (good) options.splitSize = static_cast<std::size_t>(size);
  }
  options.version = TAVRIN_VERSION;
  settings.postFault = fault;
}

}  // namespace post

}  // namespace

SettingsFile OpenSettingsFile() {
  // Read once, through the handle that finds it: a file that changes during
  // the run cannot give values of two versions.
  SettingsFile found;
  found.present = platform::OpenReadOnlyFile(kSettingsFileName, found.file) == platform::kSuccess;
  return found;
}

SettingsRead ReadSettingsFile(const SettingsFile& file) {
  SettingsRead read;
  if (!file.present) return read;
  SettingsFileReader reader(file.file);
  const SettingsValues values = ReadMainSection(reader);
  read.utf8 = reader.sawByteOrderMark();
  FailOnError(platform::CloseFileHandle(file.file), sites::kSettingsClose);
  Settings& settings = read.settings;
  settings.fastEchoDir = CutText(ValueOr(values[kFastEchoDir], settings.fastEchoDir));
  settings.fastEchoDir.resize(std::min(settings.fastEchoDir.size(), kMaxDirectoryLength));
  settings.reportDir = ValueOr(values[kReportDir], settings.reportDir);
  settings.reportDir.resize(std::min(settings.reportDir.size(), kMaxDirectoryLength));
  read.reportLetters = ValueOr(values[kMakeReport], kDefaultReportLetters);
  std::int32_t days = 0;
  if (TextToInteger(values[kDaysForDead], days)) {
    settings.daysForDeadArea = days;
  }
  ApplyAnswer(ValueOr(values[kIncludeHidden], "NO"), settings.includeHidden);
  ApplyAnswer(ValueOr(values[kResetData], "NO"), settings.resetData);
  ApplyAnswer(ValueOr(values[kResetNeedsBackup], "NO"), settings.resetNeedsBackup);
  std::int32_t code = 0;
  if (TextToInteger(values[kMessageExitCode], code) && code >= kMinMessageExitCode &&
      code <= kMaxMessageExitCode) {
    settings.messageExitCode = code;
  }
  settings.logFile = values[kLogFile];
  settings.csvFile = values[kCsvFile];
  post::ReadPostKeys(values, settings);
  return read;
}

Settings CompleteSettings(SettingsRead read) {
  Settings& settings = read.settings;
  AppendBackslash(settings.fastEchoDir);
  AppendBackslash(settings.reportDir);
  AppendBackslash(settings.postInbound);
  // The names as the file gives them, cut and with their backslash, are
  // then spelt as the system's own names; every key that names a path goes
  // through here.
  if (read.utf8) {
    for (Text* path : {&settings.fastEchoDir, &settings.reportDir, &settings.postInbound}) {
      *path = platform::SystemNameFromUtf8(*path);
    }
    // An empty file name keeps its file off.
    for (Text* path : {&settings.logFile, &settings.csvFile}) {
      if (!path->empty()) *path = CutText(platform::SystemNameFromUtf8(*path));
    }
  }

  const std::string_view letters = read.reportLetters;
  settings.reportImport = HasLetter(letters, 'I');
  settings.reportExport = HasLetter(letters, 'E');
  settings.reportZeroTraffic = HasLetter(letters, 'Z');
  settings.reportLinkSystems = HasLetter(letters, 'N');
  settings.reportDeadAreas = HasLetter(letters, 'D');
  return std::move(read.settings);
}

Text UpperCaseText(std::string_view text) {
  Text result(text);
  for (char& ch : result) ch = UpperAscii(ch);
  return result;
}

bool TextToInteger(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t magnitude = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      const int digit = HexDigitValue(text[i]);
      if (digit < 0 || magnitude > 0x0FFFFFFFu) return false;
      magnitude = magnitude << 4 | static_cast<std::uint32_t>(digit);
    }
  } else {
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      if (!IsDecimalDigit(text[i])) return false;
      const std::uint32_t digit = static_cast<std::uint32_t>(text[i] - '0');
      if (magnitude > (0x7FFFFFFFu - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
  }
  // The sign negates the 32-bit pattern, so "-$FFFFFFFF" is 1.
  const std::uint32_t pattern = negative ? 0u - magnitude : magnitude;
  value = static_cast<std::int32_t>(pattern);
  return true;
}

}  // namespace tavrin
