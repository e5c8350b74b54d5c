#ifndef TAVRIN_FASTECHO_STATISTICS_RESET_H_
#define TAVRIN_FASTECHO_STATISTICS_RESET_H_

#include <cstdint>
#include <string_view>

#include "base/text_helpers.h"
#include "fastecho/file_fault.h"
#include "fastecho/input_files.h"
#include "fastecho/statistics_file.h"
#include "platform/file_handle.h"
#include "platform/memory.h"

namespace tavrin {

// The run's own temporary name for the backup, in the working directory:
// TV, six hexadecimal digits and .TMP, valid on drives that know only short
// names. Each attempt of one process id has a name of its own, so that
// files left by killed runs of the same id are stepped over.
Text TemporaryBackupName(std::uint32_t processId, int attempt);

// How the backup came out: renamed into place whole, written over the
// existing fastecho.$$$ in place, or not made.
enum class BackupOutcome { kRenamed, kInPlace, kFailed };

// Copies the open fastecho.dat, taken in one read into bytes (room for its
// size and one byte more), to fastecho.$$$ in the working directory, as the
// system's copy would: its bytes, permission bits or attributes, the owner
// of the copy it replaces and its modification time. First to a new file
// of the run's own under TemporaryBackupName, flushed and renamed over
// fastecho.$$$ in one step; where that cannot be done, by writing an
// existing or new fastecho.$$$ in place and flushing it. Either way the
// backup is on the disk before this returns kRenamed or kInPlace. inputs
// are the FastEcho files, which an existing fastecho.$$$ written in place
// must not be.
BackupOutcome BackupStatistics(const StatisticsFile& stat, const InputFiles& inputs,
                               std::uint8_t* bytes);

// The reset of fastecho.dat in its steps, which the run takes in this
// order, so that it can act on the backup's outcome before any counter is
// cleared: Begin, BackUp, ClearCounters. The run holds the sole turn on
// the file (see StatisticsFile::TakeTurn) when it can.
//
// Each step returns kCountsMismatch when the file is no longer the
// validated one (see StatisticsFile::IsStillTheValidatedFile): checked
// before the backup, after it, and before every chunk is written. What is
// written stays written; the caller shows the message.
class StatisticsReset {
 public:
  // configFile is the open fastecho.cfg by the name configName, which the
  // reset never writes.
  StatisticsReset(StatisticsFile& stat, platform::FileHandle configFile,
                  std::string_view configName)
      : stat_(stat), configFile_(configFile), configName_(configName) {}

  // A fastecho.dat that is fastecho.cfg ends the run with error 5; the
  // file image gives way to the reset's buffers, whose memory the run
  // cannot do without. Nothing is written yet.
  FileFault Begin();

  // The backup (BackupStatistics). A failed one is not an error here: the
  // caller decides whether the counters may still be cleared.
  FileFault BackUp(BackupOutcome& outcome);

  // Clears the counters of every link and area in place: links before
  // areas, in chunks of up to 1024 records of one kind, each chunk read,
  // the file checked, cleared and written back before the next is read. A
  // failed read or write ends the run with the chunks before it reset and
  // the others as they were.
  FileFault ClearCounters();

 private:
  StatisticsFile& stat_;
  platform::FileHandle configFile_;
  std::string_view configName_;
  platform::WorkArray<std::uint8_t> buffers_;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STATISTICS_RESET_H_
