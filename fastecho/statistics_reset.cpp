#include "fastecho/statistics_reset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/little_endian.h"
#include "fastecho/stat_records.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tavrin {
namespace {

// Records per transfer: all links a file may have in one read and one
// write, the areas in at most four.
constexpr std::size_t kChunkRecords = 1024;

constexpr std::string_view kBackupName = "fastecho.$$$";

// Temporary names tried before the backup is given up: far more than
// killed runs leave behind, few enough that a directory full of planted
// names costs nothing to speak of.
constexpr int kBackupNameAttempts = 100;

// The whole validated file in one read, so that a change made between two
// reads cannot leave a copy half before and half after it. A write at the
// very instant of the read can still be seen half done, since a read is not
// atomic against another process's write: tavrin runs take turns for that,
// and FastEcho, which takes no lock, is left to luck. One
// byte more is asked for, so that a file grown meanwhile is not copied in
// part. False when it cannot be had whole, or its size or counts are no
// longer the validated ones. bytes holds the size and one byte more.
bool ReadWholeStatFile(const FastEchoFiles& files, std::uint8_t* bytes) {
  const std::size_t size = static_cast<std::size_t>(files.statSize());
  std::size_t done = 0;
  if (platform::SeekFile(files.statFile(), 0) != platform::kSuccess ||
      platform::ReadFileBytes(files.statFile(), bytes, size + 1, done) != platform::kSuccess ||
      done != size) {
    return false;
  }
  return ReadInt16LE(bytes + kStatNodeCountOffset) == files.statHeader().nodeCount &&
         ReadInt16LE(bytes + kStatAreaCountOffset) == files.statHeader().areaCount;
}

// Both layout checks: the file's counts and size, and the file its name
// leads to. Before the backup, after it and before every chunk's write.
bool StatFileUnchanged(FastEchoFiles& files) {
  return files.StatLayoutUnchanged() && files.StatNameLeadsToOpenFile();
}

// One kind of record in fastecho.dat, links or areas, and how it is
// reset.
struct StatRecordKind {
  int total;
  std::size_t size;
  void (FastEchoFiles::*read)(std::uint16_t, std::size_t, std::uint8_t*);
  void (*clear)(std::uint8_t*);
  void (FastEchoFiles::*write)(std::uint16_t, std::size_t, const std::uint8_t*);
};

// Reads, clears and writes back all records of one kind in chunks of
// kChunkRecords, in increasing order, checking the file right before each
// write: another writer may have cut it short, and a record written at its
// old place would then grow it, or renamed a new file over it, and what is
// written would go into the old one, which nobody reads. False, with the
// chunk unwritten, when the file has changed.
bool ResetInChunks(FastEchoFiles& files, const StatRecordKind& kind, std::uint8_t* chunk) {
  for (int first = 1; first <= kind.total; first += static_cast<int>(kChunkRecords)) {
    const std::size_t count =
        std::min<std::size_t>(kChunkRecords, static_cast<std::size_t>(kind.total - first + 1));
    const auto index = static_cast<std::uint16_t>(first);
    (files.*kind.read)(index, count, chunk);
    if (!StatFileUnchanged(files)) return false;
    for (std::size_t r = 0; r < count; ++r) kind.clear(chunk + r * kind.size);
    (files.*kind.write)(index, count, chunk);
  }
  return true;
}

}  // namespace

Text TemporaryBackupName(std::uint32_t processId, int attempt) {
  Text name = "tavrin" + std::to_string(processId);
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name + ".tmp";
}

void BackupStatistics(const FastEchoFiles& files) {
  // Read through the open handle: on Windows a second open of fastecho.dat
  // by name is refused while ours may write. On the stack, as the reset's
  // chunk is: a memory request would be one more way to fail.
  std::uint8_t bytes[kMaxStatFileSize + 1];
  if (!ReadWholeStatFile(files, bytes)) return;

  // Exclusive: a file or link planted under the name is never followed.
  // One left by a killed run goes on existing, and where process ids repeat
  // (a container's first process is always 1) it would block every later
  // backup: then the next name is tried.
  const std::uint32_t processId = platform::CurrentProcessId();
  Text temporary;
  platform::FileHandle file;
  platform::ErrorNumber created = platform::kFileExists;
  for (int attempt = 0; attempt < kBackupNameAttempts && created == platform::kFileExists;
       ++attempt) {
    temporary = TemporaryBackupName(processId, attempt);
    created = platform::CreateNewFile(temporary, file);
  }
  if (created != platform::kSuccess) return;
  const std::size_t size = static_cast<std::size_t>(files.statSize());
  std::size_t done = 0;
  bool made = platform::WriteFileBytes(file, bytes, size, done) == platform::kSuccess &&
              done == size &&
              platform::CopyFileAttributes(files.statFile(), file) == platform::kSuccess;
  // Deferred write errors may only show at close.
  made = platform::CloseFileHandle(file) == platform::kSuccess && made;
  made = made && platform::RenameReplacing(temporary, kBackupName) == platform::kSuccess;
  // Whether the backup was made is deliberately not looked at further.
  if (!made) (void)platform::RemoveFile(temporary);
}

FileFault ResetStatistics(FastEchoFiles& files) {
  // The configuration file is never written, not even through a link.
  if (files.ConfigIsStatFile(sites::kResetSameFile)) {
    FailWithRunTimeError(platform::kAccessDenied, sites::kResetSameFile);
  }
  // Each chunk is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made; but with other
  // counts the records stand elsewhere, and zeros written at the old places
  // would land in the middle of them. Checked before the backup too, so
  // that a replaced file never costs the good earlier copy.
  files.ReleaseStatImage();
  if (!StatFileUnchanged(files)) return FileFault::kCountsMismatch;
  BackupStatistics(files);
  if (!StatFileUnchanged(files)) return FileFault::kCountsMismatch;
  // 36 KiB on the stack only while the reset runs, when no report is: a
  // memory request here would be one more way for the run to fail. Only
  // bytes a read has just filled are ever written from it.
  std::uint8_t chunk[kChunkRecords * kNodeStatSize];
  const StatRecordKind links{files.statHeader().nodeCount, kNodeStatSize,
                             &FastEchoFiles::ReadNodeStats, ClearNodeStatCounters,
                             &FastEchoFiles::WriteNodeStats};
  const StatRecordKind areas{files.statHeader().areaCount, kAreaStatSize,
                             &FastEchoFiles::ReadAreaStats, ClearAreaStatCounters,
                             &FastEchoFiles::WriteAreaStats};
  if (!ResetInChunks(files, links, chunk) || !ResetInChunks(files, areas, chunk)) {
    return FileFault::kCountsMismatch;
  }
  return FileFault::kNone;
}

}  // namespace tavrin
