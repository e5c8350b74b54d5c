#ifndef TAVRIN_FASTECHO_FASTECHO_FILES_H_
#define TAVRIN_FASTECHO_FASTECHO_FILES_H_

#include <string_view>

#include "fastecho/config_file.h"
#include "fastecho/file_fault.h"
#include "fastecho/headers.h"
#include "fastecho/input_files.h"
#include "fastecho/statistics_file.h"

namespace tavrin {

// Both FastEcho files while the run has them open, opened and closed in the
// order the run's platform calls keep: fastecho.cfg opened, fastecho.dat
// opened, both validated; at the end fastecho.cfg closed, then fastecho.dat
// (its turn released right before). The reports read both; the reset only
// the statistics file.
struct FastEchoFiles {
  // Opens both files from fastEchoDir (empty, or ending in a backslash) and
  // validates them. On kNone both files are open and both headers loaded.
  // For kConfigFileNotFound nothing is open; for kDataFileNotFound
  // fastecho.cfg has been closed again; for the others both files are still
  // open, for Close after the message.
  FileFault Open(std::string_view fastEchoDir);

  // Closes fastecho.cfg, then fastecho.dat; a file that is not open is left.
  void Close();

  // Both files as no output may be.
  InputFiles inputs() const { return {config.handle(), stat.handle(), config.name(), stat.name()}; }

  ConfigFile config;
  StatisticsFile stat;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FASTECHO_FILES_H_
