#include "fastecho/statistics_reset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fastecho/stat_records.h"
#include "platform/file_copy.h"

namespace tavrin {
namespace {

// Records per transfer: all links a file may have in one read and one
// write, the areas in at most four.
constexpr std::size_t kChunkRecords = 1024;

// Calls step(first, count) for the records 1 to total in chunks of
// kChunkRecords, in increasing order.
template <typename Step>
void ForEachChunk(int total, Step step) {
  for (int first = 1; first <= total; first += static_cast<int>(kChunkRecords)) {
    const std::size_t count =
        std::min<std::size_t>(kChunkRecords, static_cast<std::size_t>(total - first + 1));
    step(static_cast<std::uint16_t>(first), count);
  }
}

}  // namespace

void BackupStatistics(const FastEchoFiles& files) {
  // Copied through the open handle: on Windows a second open of
  // fastecho.dat by name is refused while ours may write. The copy is not
  // made onto a link to either FastEcho file. Whether it worked is
  // deliberately not looked at.
  (void)platform::CopyOpenFile(files.statFile(), "fastecho.$$$", files.configFile());
}

FileFault ResetStatistics(FastEchoFiles& files) {
  BackupStatistics(files);
  // Each chunk is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made; but with other
  // counts the records stand elsewhere, and zeros written at the old places
  // would land in the middle of them.
  files.ReleaseStatImage();
  if (!files.StatLayoutUnchanged()) return FileFault::kCountsMismatch;
  // 36 KiB on the stack only while the reset runs, when no report is: a
  // memory request here would be one more way for the run to fail. Only
  // bytes a read has just filled are ever written from it.
  std::uint8_t chunk[kChunkRecords * kNodeStatSize];
  const StatHeader& header = files.statHeader();
  ForEachChunk(header.nodeCount, [&](std::uint16_t first, std::size_t count) {
    files.ReadNodeStats(first, count, chunk);
    for (std::size_t r = 0; r < count; ++r) ClearNodeStatCounters(chunk + r * kNodeStatSize);
    files.WriteNodeStats(first, count, chunk);
  });
  ForEachChunk(header.areaCount, [&](std::uint16_t first, std::size_t count) {
    files.ReadAreaStats(first, count, chunk);
    for (std::size_t r = 0; r < count; ++r) ClearAreaStatCounters(chunk + r * kAreaStatSize);
    files.WriteAreaStats(first, count, chunk);
  });
  return FileFault::kNone;
}

}  // namespace tavrin
