#include "run/posting.h"

#include <vector>

#include "base/text_helpers.h"
#include "platform/clock.h"
#include "report/packet.h"
#include "report/packet_file.h"
#include "report/report_file.h"
#include "run/console_output.h"

namespace tavrin {
namespace {

// The packet's messages are numbered 0 to 63 within a serial's window.
constexpr std::size_t kMaxMessages = 64;
// The window of two seconds has passed long before this; a clock set back
// meanwhile cannot hold the run.
constexpr int kMaxWindowPolls = 30;
constexpr std::uint32_t kWindowPollMilliseconds = 100;

constexpr std::array<std::string_view, Posting::kLetters.size()> kFileNames = {
    kZeroTrafficReportName, kImportReportName, kExportReportName, kLinkReportName,
    kDeadAreasReportName};

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool AreaListed(ConfigFile& config, std::string_view tag) {
  const int count = config.header().areaCount;
  for (int i = 1; i <= count; ++i) {
    if (SameInAnyCase(config.LookUpAreaRecord(static_cast<std::uint16_t>(i)).areaTag(), tag)) {
      return true;
    }
  }
  return false;
}

void LetWindowPass(const platform::CalendarTime& instant) {
  const std::uint32_t window = UnixSeconds(instant) / 2;
  for (int poll = 0; poll < kMaxWindowPolls; ++poll) {
    if (UnixSeconds(platform::CurrentTimeUtc()) / 2 != window) return;
    platform::PauseMilliseconds(kWindowPollMilliseconds);
  }
}

}  // namespace

Posting::Posting(const Settings& settings)
    : settings_(settings), on_(!settings.postReports.empty()) {
  const bool made[] = {settings.reportZeroTraffic, settings.reportImport, settings.reportExport,
                       settings.reportLinkSystems, settings.reportDeadAreas};
  // A report can be posted whole only when its text, with each line end
  // at least one byte shorter, fits the messages.
  const std::size_t limit = 2 * kMaxMessages * settings.post.splitSize;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    posted_[i] = on_ && made[i] && settings.postReports.find(kLetters[i]) != std::string::npos;
    copies_[i] = ReportCopy(posted_[i] ? limit : 0);
  }
}

ReportCopy* Posting::CopyFor(char letter) {
  const std::size_t i = kLetters.find(letter);
  return posted_[i] ? &copies_[i] : nullptr;
}

PostOutcome Posting::Post(FastEchoFiles& files, const platform::CalendarTime& instant) {
  PostOutcome outcome;
  const PacketOptions& options = settings_.post;
  std::string_view fault = settings_.postFault;
  // Every key after the tag is checked first; the tag is checked against
  // fastecho.cfg only when it is a tag at all.
  if (fault != kPostAreaKey && !AreaListed(files.config, options.area)) fault = kPostAreaKey;
  std::vector<PostedReport> reports;
  bool tooLong = false;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    if (!posted_[i]) continue;
    reports.push_back({kFileNames[i], copies_[i].bytes()});
    tooLong = tooLong || copies_[i].overflowed();
  }
  if (fault.empty() && reports.empty()) fault = kPostReportsKey;
  if (fault.empty()) {
    outcome.messages = tooLong ? kMaxMessages + 1 : CountMessages(reports, options.splitSize);
    if (outcome.messages > kMaxMessages) fault = kPostSplitSizeKey;
  }
  if (!fault.empty()) {
    outcome.messages = 0;
    outcome.skippedKey = fault;
    WriteStatusLine(Concat(Concat("Posting skipped: ", fault), "."));
    return outcome;
  }
  WriteStatusLine("Posting " + NumberToText(static_cast<std::int64_t>(outcome.messages)) +
                  " messages to " + options.area + ".");
  const std::string packet = BuildPacket(options, reports, instant);
  WritePacketFile(settings_.postInbound, packet, UnixSeconds(instant));
  LetWindowPass(instant);
  return outcome;
}

}  // namespace tavrin
