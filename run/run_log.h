#ifndef TAVRIN_RUN_RUN_LOG_H_
#define TAVRIN_RUN_RUN_LOG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text_helpers.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/input_files.h"
#include "fastecho/statistics_reset.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "run/messages.h"
#include "run/settings.h"

namespace tavrin {

// What the reset came to: cleared, refused for want of a backup, stopped by
// a changed fastecho.dat, or never begun.
enum class ResetOutcome { kNone, kDone, kRefused, kStopped };

// What a run has done so far, as its log line tells it. The run fills it as
// it goes; it asks for no memory.
class RunRecord {
 public:
  // time is the run's one instant, which everything it writes shows.
  explicit RunRecord(const platform::CalendarTime& time) : time_(time) {}

  const platform::CalendarTime& time() const { return time_; }

  // A report made whole, by its letter.
  void AddReport(char letter) {
    if (reportCount_ < reports_.size()) reports_[reportCount_++] = letter;
  }
  std::string_view reports() const { return {reports_.data(), reportCount_}; }

  // fastecho.dat's counts, once its header is validated.
  void SetCounts(int links, int areas) { counts_ = {links, areas}; }
  struct Counts {
    int links;
    int areas;
  };
  const std::optional<Counts>& counts() const { return counts_; }

  std::optional<BackupOutcome> backup;
  ResetOutcome reset = ResetOutcome::kNone;

 private:
  platform::CalendarTime time_;
  std::array<char, 5> reports_ = {};
  std::size_t reportCount_ = 0;
  std::optional<Counts> counts_;
};

// How a run ends: at its closing line, at a message, with the counters
// kept for want of a backup, or with a run-time error.
struct RunEnd {
  enum class Outcome { kFinished, kMessage, kNotReset, kRunTimeError };
  Outcome outcome = Outcome::kFinished;
  Message message = Message::kOk;   // kMessage
  platform::ErrorNumber error = 0;  // kRunTimeError
  std::uint32_t site = 0;           // kRunTimeError
};

// The log line of a run, with the line end of the system's own text files:
// key=value fields in a fixed order, plain ASCII. Held in a buffer of its
// own, since the run-time error's path may have no memory to ask for.
class LogLine {
 public:
  LogLine(const RunRecord& record, const RunEnd& end);

  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  // Short of the last two bytes, which the line end takes.
  void Put(char ch) {
    if (length_ + 2 < bytes_.size()) bytes_[length_++] = ch;
  }
  void Field(std::string_view key, std::string_view value);
  void NumberField(std::string_view key, std::int64_t value);

  std::array<char, 512> bytes_;
  std::size_t length_ = 0;
};

// The log file of a run, where LogFile names one; nothing at all where it
// does not. It reads the run's state as it stands when a line is written.
class RunLog {
 public:
  RunLog(const Settings& settings, const RunRecord& record, const FastEchoFiles& files,
         const InputIds& inputIds);
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Whether LogFile names a file.
  bool on() const { return !settings_.logFile.empty(); }

  // From here on a run-time error appends its line too, after its error
  // line and as far as it can, never in place of that error.
  void WatchRunTimeErrors();

  // Appends the line of an orderly end in one write, with the reports'
  // guards: never into a FastEcho file or a link to one, never a block
  // device; once the FastEcho files are closed, by their names and the
  // numbers they had. The run-time error's line is given up first, so that a failure
  // here ends the run with its own error alone, and no second line.
  void Write(const RunEnd& end);

 private:
  static void OnRunTimeError(void* context, platform::ErrorNumber number, std::uint32_t site);
  InputFiles Inputs() const;

  const Settings& settings_;
  const RunRecord& record_;
  const FastEchoFiles& files_;
  const InputIds& inputIds_;
  // The FastEcho names, which the log must not be either, also before the
  // files are open.
  Text configName_;
  Text statName_;
};

}  // namespace tavrin

#endif  // TAVRIN_RUN_RUN_LOG_H_
