#include "fastecho/statistics_reset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fastecho/stat_records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace tavrin {
namespace {

// Records per transfer: all links a file may have in one read and one
// write, the areas in at most four.
constexpr std::size_t kChunkRecords = 1024;

constexpr std::string_view kBackupName = "fastecho.$$$";

// Temporary names tried before the temporary file is given up: far more
// than killed runs leave behind, few enough that a directory full of
// planted names costs nothing to speak of. Below 128, the attempt's room in
// the name.
constexpr int kBackupNameAttempts = 100;

// The backup's buffer holds the whole file and the one byte more its read
// asks for; the reset's chunk, the largest transfer of records of one kind.
constexpr std::size_t kBackupBufferSize = kMaxStatFileSize + 1;
constexpr std::size_t kChunkBufferSize = kChunkRecords * kNodeStatSize;
static_assert(kChunkRecords * kAreaStatSize <= kChunkBufferSize);

// The whole validated file in one read, so that a change made between two
// reads cannot leave a copy half before and half after it. A write at the
// very instant of the read can still be seen half done, since a read is not
// atomic against another process's write: tavrin runs take turns for that,
// and FastEcho, which takes no lock, is left to luck. One
// byte more is asked for, so that a file grown meanwhile is not copied in
// part. False when it cannot be had whole, or it is no longer of the
// validated layout. bytes holds the size and one byte more.
bool ReadWholeStatFile(const StatisticsFile& stat, std::uint8_t* bytes) {
  const std::size_t size = static_cast<std::size_t>(stat.size());
  std::size_t done = 0;
  return platform::SeekFile(stat.handle(), 0) == platform::kSuccess &&
         platform::ReadFileBytes(stat.handle(), bytes, size + 1, done) == platform::kSuccess &&
         stat.HasValidatedLayout(bytes, done);
}

// One kind of record in fastecho.dat, links or areas, and how it is
// reset.
struct StatRecordKind {
  int total;
  std::size_t size;
  void (StatisticsFile::*read)(std::uint16_t, std::size_t, std::uint8_t*);
  void (*clear)(std::uint8_t*);
  void (StatisticsFile::*write)(std::uint16_t, std::size_t, const std::uint8_t*);
};

// Reads, clears and writes back all records of one kind in chunks of
// kChunkRecords, in increasing order, checking the file right before each
// write: another writer may have cut it short, and a record written at its
// old place would then grow it, or renamed a new file over it, and what is
// written would go into the old one, which nobody reads. False, with the
// chunk unwritten, when the file has changed.
bool ResetInChunks(StatisticsFile& stat, const StatRecordKind& kind, std::uint8_t* chunk) {
  for (int first = 1; first <= kind.total; first += static_cast<int>(kChunkRecords)) {
    const std::size_t count =
        std::min<std::size_t>(kChunkRecords, static_cast<std::size_t>(kind.total - first + 1));
    const auto index = static_cast<std::uint16_t>(first);
    (stat.*kind.read)(index, count, chunk);
    if (!stat.IsStillTheValidatedFile()) return false;
    for (std::size_t r = 0; r < count; ++r) kind.clear(chunk + r * kind.size);
    (stat.*kind.write)(index, count, chunk);
  }
  return true;
}

// Creates the run's own temporary file under the first free name. One left
// by a killed run goes on existing, and where process ids repeat (a
// container's first process is always 1) it would block every later
// backup: then the next name is tried. On Windows a name whose deletion is
// still pending refuses its creation as access denied: it is taken too.
bool CreateTemporaryFile(Text& temporary, platform::FileHandle& file) {
  const std::uint32_t processId = platform::CurrentProcessId();
  for (int attempt = 0; attempt < kBackupNameAttempts; ++attempt) {
    temporary = TemporaryBackupName(processId, attempt);
    // Exclusive: a file or link planted under the name is never followed.
    const platform::ErrorNumber created = platform::CreateNewFile(temporary, file);
    if (created == platform::kSuccess) return true;
    if (created != platform::kFileExists && created != platform::kAccessDenied) return false;
  }
  return false;
}

// The first way: a new file of the run's own, complete, flushed and only
// then renamed over fastecho.$$$ in one step, so that a crash or a failure
// at any point leaves a whole backup under that name, the earlier one or
// this run's. False when any step cannot be done, with the temporary file
// removed where it can be.
bool BackUpThroughTemporaryFile(const StatisticsFile& stat, const std::uint8_t* bytes,
                                std::size_t size) {
  Text temporary;
  platform::FileHandle file;
  if (!CreateTemporaryFile(temporary, file)) return false;
  std::size_t done = 0;
  // The owner and group of the copy it replaces: a backup of FastEcho's
  // user must stay readable to it when root resets.
  bool made = platform::WriteFileBytes(file, bytes, size, done) == platform::kSuccess &&
              done == size &&
              platform::CopyFileAttributes(stat.handle(), file) == platform::kSuccess &&
              platform::CopyFileOwner(kBackupName, file) == platform::kSuccess;
  // As the system's copy keeps it, where it can; a copy without it is a
  // backup all the same.
  if (made) (void)platform::CopyFileTime(stat.handle(), file);
  // Bytes before name: the rename must never make an empty file durable.
  made = made && platform::FlushFile(file) == platform::kSuccess;
  const bool renamed =
      made && platform::RenameReplacing(file, temporary, kBackupName) == platform::kSuccess;
  if (!renamed) (void)platform::RemoveOpenFile(file, temporary);
  made = renamed && platform::FlushDirectoryOf(kBackupName) == platform::kSuccess;
  // Every byte is on the disk already: the close can lose none.
  (void)platform::CloseFileHandle(file);
  return made;
}

// The second way, where the first cannot be taken (a working directory
// without write permission, another user's fastecho.$$$ in a sticky one,
// a file mounted on its own, no room for a second copy): fastecho.$$$
// written over in place, as the system's copy does. A part written and then
// failed leaves the file empty, never a mix of two copies.
bool BackUpInPlace(const StatisticsFile& stat, const InputFiles& inputs, const std::uint8_t* bytes,
                   std::size_t size) {
  platform::FileHandle file;
  if (platform::OpenFileInPlace(kBackupName, file) != platform::kSuccess) return false;
  // Never one of the FastEcho files, through a link; a failure to tell
  // leaves it unwritten too.
  bool input = false;
  if (IsSurelyAnInput(file, inputs, input) != platform::kSuccess || input) {
    (void)platform::CloseFileHandle(file);
    return false;
  }
  // From offset 0, where a file just opened stands.
  std::size_t done = 0;
  bool made = platform::WriteFileBytes(file, bytes, size, done) == platform::kSuccess &&
              done == size && platform::SetFileLength(file, size) == platform::kSuccess;
  if (made) (void)platform::CopyFileTime(stat.handle(), file);
  made = made && platform::FlushFile(file) == platform::kSuccess;
  if (!made && platform::SetFileLength(file, 0) == platform::kSuccess) {
    (void)platform::FlushFile(file);
  }
  // Every byte is on the disk already, or none is wanted there.
  (void)platform::CloseFileHandle(file);
  return made;
}

}  // namespace

Text TemporaryBackupName(std::uint32_t processId, int attempt) {
  // Eight characters and an extension of three, as drives that know only
  // short names take them: the attempt in the top seven of the 24 bits,
  // the process id folded into the other 17, so that each attempt of a
  // run has a name of its own and two runs at once rarely meet.
  constexpr char kDigits[] = "0123456789ABCDEF";
  const std::uint32_t value = (static_cast<std::uint32_t>(attempt) & 0x7F) << 17 |
                              ((processId ^ (processId >> 17)) & 0x1FFFF);
  Text name = "TV";
  for (int shift = 20; shift >= 0; shift -= 4) name += kDigits[(value >> shift) & 0xF];
  return name + ".TMP";
}

BackupOutcome BackupStatistics(const StatisticsFile& stat, const InputFiles& inputs,
                               std::uint8_t* bytes) {
  // Read through the open handle: on Windows a second open of fastecho.dat
  // by name is refused while ours may write.
  if (!ReadWholeStatFile(stat, bytes)) return BackupOutcome::kFailed;
  const std::size_t size = static_cast<std::size_t>(stat.size());
  if (BackUpThroughTemporaryFile(stat, bytes, size)) return BackupOutcome::kRenamed;
  return BackUpInPlace(stat, inputs, bytes, size) ? BackupOutcome::kInPlace
                                                  : BackupOutcome::kFailed;
}

FileFault StatisticsReset::Begin() {
  // The configuration file is never written, not even through a link.
  bool same = false;
  FailOnError(platform::AreSurelyOneFile(configFile_, stat_.handle(), same), sites::kResetSameFile);
  if (same) FailWithRunTimeError(platform::kAccessDenied, sites::kResetSameFile);
  stat_.ReleaseImage();
  // Both buffers before the backup, in the image's place: without them the
  // run ends before either file is touched.
  if (!buffers_.ObtainUnfilled(kBackupBufferSize + kChunkBufferSize)) {
    FailWithRunTimeError(kOutOfMemory, sites::kResetBufferMemory);
  }
  // Each chunk is read from the file right before it is written back, in
  // case FastEcho has updated it since the reports were made; but with other
  // counts the records stand elsewhere, and zeros written at the old places
  // would land in the middle of them. Checked before the backup too, so
  // that a replaced file never costs the good earlier copy.
  return stat_.IsStillTheValidatedFile() ? FileFault::kNone : FileFault::kCountsMismatch;
}

FileFault StatisticsReset::BackUp(BackupOutcome& outcome) {
  outcome = BackupStatistics(stat_, {configFile_, stat_.handle(), configName_, stat_.name()},
                             &buffers_.at(1));
  return stat_.IsStillTheValidatedFile() ? FileFault::kNone : FileFault::kCountsMismatch;
}

FileFault StatisticsReset::ClearCounters() {
  // Only bytes a read has just filled are ever written from it.
  std::uint8_t* const chunk = &buffers_.at(1) + kBackupBufferSize;
  const StatRecordKind links{stat_.header().nodeCount, kNodeStatSize,
                             &StatisticsFile::ReadNodeStats, ClearNodeStatCounters,
                             &StatisticsFile::WriteNodeStats};
  const StatRecordKind areas{stat_.header().areaCount, kAreaStatSize,
                             &StatisticsFile::ReadAreaStats, ClearAreaStatCounters,
                             &StatisticsFile::WriteAreaStats};
  if (!ResetInChunks(stat_, links, chunk) || !ResetInChunks(stat_, areas, chunk)) {
    return FileFault::kCountsMismatch;
  }
  return FileFault::kNone;
}

}  // namespace tavrin
