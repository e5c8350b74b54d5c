#include "run/run_log.h"

#include <cstring>
#include <new>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "report/append_file.h"

namespace tavrin {
namespace {

constexpr std::string_view kVersion = TAVRIN_VERSION;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The line end of the system's own text files: where a lone LF ends a line
// there, the line ends with it alone, so that grep and awk read the log as
// text.
std::string_view LineEnd() { return platform::LoneLineFeedEndsLine() ? "\n" : "\r\n"; }

// n in exactly width digits, with leading zeros.
void PutDigits(char* out, unsigned n, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

// 2000-06-10T12:00:00Z, and 20000610-120000 for the names of files.
struct TimeTexts {
  char iso[kUtcTimeLength];
  char stamp[15];
};

TimeTexts FormatTime(const platform::CalendarTime& t) {
  TimeTexts texts;
  FormatUtcTime(t, texts.iso);
  char* stamp = texts.stamp;
  PutDigits(stamp, t.date.year, 4);
  PutDigits(stamp + 4, t.date.month, 2);
  PutDigits(stamp + 6, t.date.day, 2);
  stamp[8] = '-';
  PutDigits(stamp + 9, t.hour, 2);
  PutDigits(stamp + 11, t.minute, 2);
  PutDigits(stamp + 13, t.second, 2);
  return texts;
}

std::string_view OutcomeName(RunEnd::Outcome outcome) {
  switch (outcome) {
    case RunEnd::Outcome::kFinished:
      break;
    case RunEnd::Outcome::kMessage:
      return "message";
    case RunEnd::Outcome::kNotReset:
      return "not-reset";
    case RunEnd::Outcome::kRunTimeError:
      return "runtime-error";
  }
  return "finished";
}

std::string_view BackupName(const std::optional<BackupOutcome>& backup) {
  if (!backup) return "none";
  switch (*backup) {
    case BackupOutcome::kRenamed:
      break;
    case BackupOutcome::kInPlace:
      return "in-place";
    case BackupOutcome::kFailed:
      return "failed";
  }
  return "renamed";
}

std::string_view ResetName(ResetOutcome reset) {
  switch (reset) {
    case ResetOutcome::kNone:
      break;
    case ResetOutcome::kDone:
      return "done";
    case ResetOutcome::kRefused:
      return "refused";
    case ResetOutcome::kStopped:
      return "stopped";
  }
  return "none";
}

// The line, then as much of it as goes into fileName, every failure left
// unreported: the run-time error's path, whose own error is the one that
// counts. The write is cut back where it went in part.
void TryAppend(std::string_view fileName, std::string_view line, const InputFiles& inputs) {
  platform::FileHandle file;
  bool regular = false;
  if (platform::OpenAppendFile(fileName, file, regular) != platform::kSuccess) return;
  bool input = false;
  std::uint64_t size = 0;
  if (regular && (IsSurelyAnInput(file, inputs, input) != platform::kSuccess || input)) {
    (void)platform::CloseFileHandle(file);
    return;
  }
  // A device or a pipe has no end to seek to and nothing to cut back.
  if (platform::QueryFileSize(file, size) == platform::kSuccess &&
      (!regular || platform::SeekFile(file, size) == platform::kSuccess)) {
    std::size_t done = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    if ((platform::WriteFileBytes(file, bytes, line.size(), done) != platform::kSuccess ||
         done != line.size()) &&
        regular) {
      (void)platform::SetFileLength(file, size);
    }
  }
  (void)platform::CloseFileHandle(file);
}

}  // namespace

LogLine::LogLine(const RunRecord& record, const RunEnd& end) {
  const TimeTexts time = FormatTime(record.time());
  Field("time", std::string_view(time.iso, sizeof time.iso));
  Field("stamp", std::string_view(time.stamp, sizeof time.stamp));
  Field("version", kVersion);
  Field("outcome", OutcomeName(end.outcome));
  if (end.outcome == RunEnd::Outcome::kMessage) {
    NumberField("message", static_cast<int>(end.message));
    Field("text", MessageText(end.message));
  }
  if (end.outcome == RunEnd::Outcome::kRunTimeError) {
    NumberField("error", end.error);
    char site[8];
    for (int i = 0; i < 8; ++i) site[i] = kHexDigits[(end.site >> (28 - 4 * i)) & 0xF];
    Field("site", std::string_view(site, sizeof site));
  }
  Field("reports", record.reports().empty() ? "-" : record.reports());
  Field("backup", BackupName(record.backup));
  Field("reset", ResetName(record.reset));
  if (record.post) {
    if (record.post->skippedKey.empty()) {
      NumberField("post", static_cast<std::int64_t>(record.post->messages));
    } else {
      char skipped[40];
      const std::string_view key = record.post->skippedKey.substr(0, sizeof skipped - 8);
      std::memcpy(skipped, "skipped:", 8);
      std::memcpy(skipped + 8, key.data(), key.size());
      Field("post", std::string_view(skipped, 8 + key.size()));
    }
  }
  if (const std::optional<RunRecord::Counts>& counts = record.counts()) {
    NumberField("links", counts->links);
    NumberField("areas", counts->areas);
  }
  // The line end always fits: fields stop short of it.
  for (const char ch : LineEnd()) bytes_[length_++] = ch;
}

void LogLine::Field(std::string_view key, std::string_view value) {
  if (length_ > 0) Put(' ');
  for (const char ch : key) Put(ch);
  Put('=');
  // Quoted where a blank or a quote would end the value for a reader that
  // splits at blanks; a byte outside printable ASCII is spelt out anywhere.
  const bool quoted = value.find_first_of(" \"") != std::string_view::npos;
  if (quoted) Put('"');
  for (const char ch : value) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte > 0x7E) {
      Put('\\');
      Put('x');
      Put(kHexDigits[byte >> 4]);
      Put(kHexDigits[byte & 0xF]);
      continue;
    }
    if (quoted && (ch == '"' || ch == '\\')) Put('\\');
    Put(ch);
  }
  if (quoted) Put('"');
}

void LogLine::NumberField(std::string_view key, std::int64_t value) {
  char digits[24];
  Field(key, std::string_view(digits, FormatNumber(value, digits)));
}

RunLog::RunLog(const Settings& settings, const RunRecord& record, const FastEchoFiles& files,
               const InputIds& inputIds)
    : settings_(settings),
      record_(record),
      files_(files),
      inputIds_(inputIds),
      configName_(Concat(settings.fastEchoDir, "fastecho.cfg")),
      statName_(Concat(settings.fastEchoDir, "fastecho.dat")) {}

void RunLog::WatchRunTimeErrors() {
  if (!on()) return;
  platform::SetFailureHook({&RunLog::OnRunTimeError, this});
}

void RunLog::Write(const RunEnd& end) {
  if (!on()) return;
  platform::SetFailureHook({});
  const LogLine line(record_, end);
  const AppendFile file = OpenAppendFile(settings_.logFile, Inputs(), inputIds_, sites::kLogOpen);
  std::uint64_t size = 0;
  FailOnError(platform::QueryFileSize(file.handle, size), sites::kLogSize);
  const std::string_view text = line.text();
  AppendWhole(file, size, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
              sites::kLogWrite);
  FailOnError(platform::CloseFileHandle(file.handle), sites::kLogClose);
}

void RunLog::OnRunTimeError(void* context, platform::ErrorNumber number, std::uint32_t site) {
  const auto& log = *static_cast<const RunLog*>(context);
  const RunEnd end{.outcome = RunEnd::Outcome::kRunTimeError, .error = number, .site = site};
  try {
    const LogLine line(log.record_, end);
    TryAppend(log.settings_.logFile, line.text(), log.Inputs());
  } catch (const std::bad_alloc&) {
    // A platform call that needed memory there was none of: the line is
    // given up, the error stands.
  }
}

InputFiles RunLog::Inputs() const {
  InputFiles inputs = files_.inputs();
  // Before fastecho.cfg or fastecho.dat is opened, by its name alone.
  inputs.configName = configName_;
  inputs.statName = statName_;
  return inputs;
}

}  // namespace tavrin
