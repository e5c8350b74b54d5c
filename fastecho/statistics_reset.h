#ifndef TAVRIN_FASTECHO_STATISTICS_RESET_H_
#define TAVRIN_FASTECHO_STATISTICS_RESET_H_

#include <string_view>

#include "fastecho/fastecho_files.h"

namespace tavrin {

// Copies fastecho.dat from fastEchoDir to fastecho.$$$ in the working
// directory, replacing an older copy. A failed copy is not reported: the
// reset goes on without it.
void BackupStatistics(std::string_view fastEchoDir);

// Backs the statistics up, then clears the counters of every link and area
// in place, each record written back before the next is read.
void ResetStatistics(FastEchoFiles& files, std::string_view fastEchoDir);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STATISTICS_RESET_H_
