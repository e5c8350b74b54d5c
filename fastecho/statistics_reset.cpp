#include "fastecho/statistics_reset.h"

#include "platform/file_copy.h"
#include "base/text_helpers.h"
#include "base/failure.h"
#include "base/failure_sites.h"

namespace tavrin {

void BackupStatistics(std::string_view fastEchoDir) {
  const Text source = CutText(Text(fastEchoDir) + "fastecho.dat");
  // Whether the copy worked is deliberately not looked at.
  (void)platform::CopyFileReplacing(source, "fastecho.$$$");
}

void ResetStatistics(FastEchoFiles& files, std::string_view fastEchoDir) {
  BackupStatistics(fastEchoDir);
  // Each record is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made.
  files.ReleaseStatImage();
  const StatHeader& header = files.statHeader();
  for (int i = 1; i <= header.nodeCount; ++i) {
    NodeStat record;
    files.ReadNodeStat(static_cast<std::uint16_t>(i), record);
    record.ClearCounters();
    files.WriteNodeStat(static_cast<std::uint16_t>(i), record);
  }
  for (int i = 1; i <= header.areaCount; ++i) {
    // Writing back a record that came short would store another record's
    // bytes in its place.
    if (!files.ReadAreaStat(static_cast<std::uint16_t>(i))) {
      FailWithRunTimeError(kShortRead, sites::kAreaStatRead);
    }
    files.currentAreaStat().ClearCounters();
    files.WriteAreaStat(static_cast<std::uint16_t>(i));
  }
}

}  // namespace tavrin
