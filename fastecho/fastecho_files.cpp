/*
 * Opens, validates and closes the pair of files by way of config and stat, and returns the first
 * fault met.
 */
#include "fastecho/fastecho_files.h"

#include <utility>

#include "base/text_helpers.h"

namespace tavrin {

FileFault FastEchoFiles::Open(std::string_view fastEchoDir) {
  Text configName = Concat(fastEchoDir, "fastecho.cfg");
  Text statName = Concat(fastEchoDir, "fastecho.dat");
  if (!config.Open(std::move(configName))) return FileFault::kConfigFileNotFound;
  if (!stat.Open(std::move(statName))) {
    config.Close();
    return FileFault::kDataFileNotFound;
  }
  // A faulty fastecho.cfg hides a fault of fastecho.dat, which is then not validated.
  if (const FileFault fault = config.Validate(); fault != FileFault::kNone) return fault;
  return stat.Validate();
}

void FastEchoFiles::Close() {
  config.Close();
  stat.Close();
}

}  // namespace tavrin
