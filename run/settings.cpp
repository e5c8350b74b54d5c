#include "run/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "run/console_output.h"
#include "run/messages.h"

namespace tavrin {
namespace {

constexpr std::string_view kSettingsFileName = "tavrin.ini";
constexpr std::string_view kSection = "main";
constexpr std::string_view kNotFoundMarker = "{@}";
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1A';  // DOS editors end text files with Ctrl-Z

// Reads a text file line by line the way DOS text files are read: a line
// ends at CR, one LF right after a CR is skipped, Ctrl-Z ends the file, and
// only 255 characters of a line are kept. A lone LF ends a line where the
// system's own text files do so, and is part of the line elsewhere.
class SettingsFileReader {
 public:
  explicit SettingsFileReader(platform::FileHandle file)
      : file_(file), loneLineFeedEnds_(platform::LoneLineFeedEndsLine()) {}

  bool AtEnd() {
    if (!Fill()) return true;
    return buffer_[position_] == kEndOfFile;
  }

  Text ReadLine() {
    Text line;
    while (Fill()) {
      const char ch = static_cast<char>(buffer_[position_]);
      if (ch == kEndOfFile) break;
      ++position_;
      if (ch == kCarriageReturn) {
        if (Fill() && buffer_[position_] == kLineFeed) ++position_;
        break;
      }
      if (ch == kLineFeed && loneLineFeedEnds_) break;
      if (line.size() < kMaxTextLength) line.push_back(ch);
    }
    return line;
  }

 private:
  // True when a byte is ready at position_.
  bool Fill() {
    if (position_ < size_) return true;
    if (ended_) return false;
    std::size_t done = 0;
    FailOnError(platform::ReadFileBytes(file_, buffer_, sizeof buffer_, done),
                sites::kSettingsRead);
    position_ = 0;
    size_ = done;
    if (done == 0) ended_ = true;
    return done != 0;
  }

  platform::FileHandle file_;
  bool loneLineFeedEnds_;
  std::uint8_t buffer_[512];
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

Text FindIniValue(SettingsFileReader& reader, std::string_view section, std::string_view key) {
  Text header = "[";
  header += section;
  header += "]";
  header = UpperCaseText(header);
  bool found = false;
  while (!reader.AtEnd()) {
    if (UpperCaseText(reader.ReadLine()) == header) {
      found = true;
      break;
    }
  }
  if (!found) return Text();

  Text prefix(key);
  prefix += "=";
  prefix = UpperCaseText(prefix);
  // The key search runs to the end of the file, past later section headers.
  while (!reader.AtEnd()) {
    const Text line = reader.ReadLine();
    if (line.size() >= prefix.size() &&
        UpperCaseText(std::string_view(line).substr(0, prefix.size())) == prefix) {
      return line.substr(prefix.size());
    }
  }
  return Text();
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

}  // namespace

void LoadSettings(Settings& settings) {
  WriteLine();

  platform::FileHandle probe;
  const bool present = platform::OpenReadOnlyFile(kSettingsFileName, probe) == platform::kSuccess;
  Text reportLetters = "IENZD";
  if (!present) {
    WriteStatus("TAVRIN.INI not found. ");
    ShowMessage(Message::kStartingWithDefaults);
  } else {
    FailOnError(platform::CloseFileHandle(probe), sites::kSettingsProbeClose);
    WriteStatus("Reading TAVRIN.INI...");
    settings.fastEchoDir =
        CutText(ReadIniString(kSettingsFileName, kSection, "FastEchoDir", settings.fastEchoDir));
    settings.fastEchoDir.resize(std::min(settings.fastEchoDir.size(), kMaxDirectoryLength));
    settings.reportDir =
        ReadIniString(kSettingsFileName, kSection, "ReportDir", settings.reportDir);
    settings.reportDir.resize(std::min(settings.reportDir.size(), kMaxDirectoryLength));
    reportLetters = ReadIniString(kSettingsFileName, kSection, "MakeReport", "IENZD");
    const Text hiddenAnswer = ReadIniString(kSettingsFileName, kSection, "IncludeHidden", "NO");
    const Text resetAnswer = ReadIniString(kSettingsFileName, kSection, "ResetData", "NO");
    settings.daysForDeadArea =
        ReadIniInteger(kSettingsFileName, kSection, "DaysForDeadArea", settings.daysForDeadArea);
    ApplyAnswer(hiddenAnswer, settings.includeHidden);
    ApplyAnswer(resetAnswer, settings.resetData);
    WriteLine(" OK.");
  }

  AppendBackslash(settings.fastEchoDir);
  AppendBackslash(settings.reportDir);

  settings.reportImport = HasLetter(reportLetters, 'I');
  settings.reportExport = HasLetter(reportLetters, 'E');
  settings.reportZeroTraffic = HasLetter(reportLetters, 'Z');
  settings.reportLinkSystems = HasLetter(reportLetters, 'N');
  settings.reportDeadAreas = HasLetter(reportLetters, 'D');
}

Text ReadIniString(std::string_view fileName, std::string_view section, std::string_view key,
                   std::string_view defaultValue) {
  platform::FileHandle file;
  if (platform::OpenReadOnlyFile(fileName, file) != platform::kSuccess) {
    return Text(defaultValue);
  }
  SettingsFileReader reader(file);
  const Text value = FindIniValue(reader, section, key);
  FailOnError(platform::CloseFileHandle(file), sites::kSettingsClose);
  return value.empty() ? Text(defaultValue) : value;
}

std::int32_t ReadIniInteger(std::string_view fileName, std::string_view section,
                            std::string_view key, std::int32_t defaultValue) {
  const Text text = ReadIniString(fileName, section, key, kNotFoundMarker);
  if (text == kNotFoundMarker) return defaultValue;
  std::int32_t value = 0;
  return TextToInteger(text, value) ? value : defaultValue;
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
