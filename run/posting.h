#ifndef TAVRIN_RUN_POSTING_H_
#define TAVRIN_RUN_POSTING_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "fastecho/fastecho_files.h"
#include "platform/clock.h"
#include "report/report_copy.h"
#include "run/settings.h"

namespace tavrin {

// What became of a run's posting.
struct PostOutcome {
  std::size_t messages = 0;
  std::string_view skippedKey;  // the key that stopped it; empty otherwise
};

// The reports a run posts into an echo as one packet: kept as they are
// written, then posted after the last of them.
class Posting {
 public:
  // The reports in the run's order, by their MakeReport letters.
  static constexpr std::string_view kLetters = "ZIEND";

  explicit Posting(const Settings& settings);
  Posting(const Posting&) = delete;
  Posting& operator=(const Posting&) = delete;

  // Whether the settings ask for posting at all.
  bool on() const { return on_; }
  // Where the report of letter keeps its bytes; null when it is not posted
  // or not made.
  ReportCopy* CopyFor(char letter);

  // After the last report: the status line, then, when every key is good,
  // a report was kept and the messages are few enough, the packet written
  // into the inbound. instant is the run's moment, taken while the run
  // holds its sole turn; the run keeps that turn until the two seconds of
  // the messages' serial numbers have passed, so that no later run can
  // give out the same numbers.
  PostOutcome Post(FastEchoFiles& files, const platform::CalendarTime& instant);

 private:
  const Settings& settings_;
  bool on_;
  std::array<bool, kLetters.size()> posted_{};
  std::array<ReportCopy, kLetters.size()> copies_;
};

}  // namespace tavrin

#endif  // TAVRIN_RUN_POSTING_H_
