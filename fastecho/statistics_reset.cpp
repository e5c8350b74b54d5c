#include "fastecho/statistics_reset.h"

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/stat_records.h"
#include "platform/file_copy.h"

namespace tavrin {

void BackupStatistics(const FastEchoFiles& files) {
  // Copied through the open handle: on Windows a second open of
  // fastecho.dat by name is refused while ours may write. The copy is not
  // made onto a link to either FastEcho file. Whether it worked is
  // deliberately not looked at.
  (void)platform::CopyOpenFile(files.statFile(), "fastecho.$$$", files.configFile());
}

FileFault ResetStatistics(FastEchoFiles& files) {
  BackupStatistics(files);
  // Each record is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made; but with other
  // counts the records stand elsewhere, and zeros written at the old places
  // would land in the middle of them.
  files.ReleaseStatImage();
  if (!files.StatLayoutUnchanged()) return FileFault::kCountsMismatch;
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
  return FileFault::kNone;
}

}  // namespace tavrin
