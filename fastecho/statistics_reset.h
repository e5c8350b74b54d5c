#ifndef TAVRIN_FASTECHO_STATISTICS_RESET_H_
#define TAVRIN_FASTECHO_STATISTICS_RESET_H_

#include <cstdint>
#include <string_view>

#include "base/text_helpers.h"
#include "fastecho/file_fault.h"
#include "fastecho/input_files.h"
#include "fastecho/statistics_file.h"
#include "platform/file_handle.h"

namespace tavrin {

// The run's own temporary name for the backup, in the working directory:
// TV, six hexadecimal digits and .TMP, valid on drives that know only short
// names. Each attempt of one process id has a name of its own, so that
// files left by killed runs of the same id are stepped over.
Text TemporaryBackupName(std::uint32_t processId, int attempt);

// Copies the open fastecho.dat, taken in one read into bytes (room for its
// size and one byte more), to fastecho.$$$ in the working directory, as the
// system's copy would: its bytes, permission bits or attributes, the owner
// of the copy it replaces and its modification time. First to a new file
// of the run's own under TemporaryBackupName, flushed and renamed over
// fastecho.$$$ in one step; where that cannot be done, by writing an
// existing or new fastecho.$$$ in place and flushing it. Either way the
// backup is on the disk before this returns. A failed copy is not
// reported: the reset goes on without it. inputs are the FastEcho files,
// which an existing fastecho.$$$ written in place must not be.
void BackupStatistics(const StatisticsFile& stat, const InputFiles& inputs, std::uint8_t* bytes);

// Backs the statistics up, then clears the counters of every link and area
// in place: links before areas, in chunks of up to 1024 records of one kind,
// each chunk read, the file checked, cleared and written back before the
// next is read. The run holds the sole turn on the file (see
// StatisticsFile::TakeTurn) when it can. A failed read or write ends the run
// with the chunks before it reset and the others as they were; so does a
// fastecho.dat that is fastecho.cfg, the open configFile by the name
// configName, with error 5, before anything is written.
//
// Returns kCountsMismatch when the file is no longer the validated one (see
// StatisticsFile::IsStillTheValidatedFile): checked before the backup,
// after it, and before every chunk is written. What is written stays
// written; the caller shows the message.
FileFault ResetStatistics(StatisticsFile& stat, platform::FileHandle configFile,
                          std::string_view configName);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STATISTICS_RESET_H_
