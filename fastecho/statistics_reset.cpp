#include "fastecho/statistics_reset.h"

#include "fastecho/fastecho_files.h"
#include "fastecho/stat_records.h"
#include "platform/file_copy.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {

void BackupStatistics() {
  // Copied through the open handle: on Windows a second open of
  // fastecho.dat by name is refused while ours may write. The copy is not
  // made onto a link to either FastEcho file. Whether it worked is
  // deliberately not looked at.
  (void)platform::CopyOpenFile(StatFile(), "fastecho.$$$", ConfigFile());
}

bool ResetStatistics() {
  BackupStatistics();
  // Each record is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made; but with other
  // counts the records stand elsewhere, and zeros written at the old places
  // would land in the middle of them.
  ReleaseStatImage();
  if (!StatLayoutUnchanged()) return false;
  const StatHeader& header = LoadedStatHeader();
  for (int i = 1; i <= header.nodeCount; ++i) {
    NodeStat record;
    ReadNodeStat(static_cast<std::uint16_t>(i), record);
    record.ClearCounters();
    WriteNodeStat(static_cast<std::uint16_t>(i), record);
  }
  for (int i = 1; i <= header.areaCount; ++i) {
    // Writing back a record that came short would store another record's
    // bytes in its place.
    if (!ReadAreaStat(static_cast<std::uint16_t>(i))) {
      FailWithRunTimeError(kShortRead, sites::kAreaStatRead);
    }
    CurrentAreaStat().ClearCounters();
    WriteAreaStat(static_cast<std::uint16_t>(i));
  }
  return true;
}

}  // namespace tavrin
