#ifndef TAVRIN_FASTECHO_STATISTICS_RESET_H_
#define TAVRIN_FASTECHO_STATISTICS_RESET_H_

#include "fastecho/fastecho_files.h"

namespace tavrin {

// Copies the open fastecho.dat to fastecho.$$$ in the working directory,
// replacing an older copy. A failed copy is not reported: the reset goes on
// without it.
void BackupStatistics(const FastEchoFiles& files);

// Backs the statistics up, then clears the counters of every link and area
// in place: links before areas, in chunks of up to 1024 records of one kind,
// each chunk read, cleared and written back before the next is read. A
// failed read or write ends the run with the chunks before it reset and the
// others as they were. Returns
// kCountsMismatch, having written nothing, when the file's counts or size are
// no longer the ones it was opened with; the caller shows the message.
FileFault ResetStatistics(FastEchoFiles& files);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STATISTICS_RESET_H_
