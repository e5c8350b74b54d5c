#ifndef TAVRIN_FASTECHO_FASTECHO_FILES_H_
#define TAVRIN_FASTECHO_FASTECHO_FILES_H_

#include <cstdint>

#include "platform/files.h"

namespace tavrin {

inline constexpr std::uint64_t kConfigHeaderSize = 4644;
inline constexpr std::uint64_t kStatHeaderSize = 64;
inline constexpr std::uint64_t kNodeStatSize = 36;
inline constexpr std::uint64_t kAreaStatSize = 26;

// ConfigHeader field offsets.
inline constexpr std::size_t kRevisionOffset = 0;
inline constexpr std::size_t kConfigNodeCountOffset = 6;
inline constexpr std::size_t kConfigAreaCountOffset = 8;
inline constexpr std::size_t kAreaRecordSizeOffset = 4630;
inline constexpr std::size_t kMaxAreasOffset = 4634;
inline constexpr std::size_t kNodeRecordSizeOffset = 4638;
inline constexpr std::size_t kExtensionSizeOffset = 4640;

// StatHeader field offsets.
inline constexpr std::size_t kStatNodeCountOffset = 16;
inline constexpr std::size_t kStatAreaCountOffset = 18;

inline constexpr std::uint16_t kConfigRevision = 6;
inline constexpr std::int16_t kMaxStatAreas = 4096;
inline constexpr std::int16_t kMaxStatNodes = 1024;
inline constexpr std::int64_t kMinFreeDiskSpace = 106496;

// The fields of fastecho.cfg's header that the program uses.
struct ConfigHeader {
  std::uint16_t revision = 0;
  std::uint16_t nodeCount = 0;
  std::uint16_t areaCount = 0;
  std::uint16_t areaRecordSize = 0;
  std::uint16_t maxAreas = 0;
  std::uint16_t nodeRecordSize = 0;
  std::uint32_t extensionSize = 0;
};

// The fields of fastecho.dat's header. Both counts are signed in the file;
// once the files are open they lie between 0 and their limits.
struct StatHeader {
  std::int16_t nodeCount = 0;
  std::int16_t areaCount = 0;
};

// Checks the free space, opens both files from the FastEcho directory and
// validates their sizes, revision and limits, writing the two status lines.
// Returns only with both files open and both headers loaded; every fault
// ends the run with its message and exit code 0.
void OpenFastEchoFiles();

// Reads the counts of fastecho.dat's header and the file's size again; true
// when they are still the ones validated at open. FastEcho may rewrite the
// file while tavrin runs, and with another count every record has moved.
bool StatLayoutUnchanged();

// Closes fastecho.cfg, then fastecho.dat.
void CloseFastEchoFiles();

const ConfigHeader& LoadedConfigHeader();
const StatHeader& LoadedStatHeader();
platform::FileHandle ConfigFile();
platform::FileHandle StatFile();

// Whether file, opened under another name, is one of the two FastEcho
// files that are open (a link to it). A failed comparison ends the run with
// the run-time error at site.
bool IsOpenFastEchoFile(platform::FileHandle file, std::uint32_t site);

// Free bytes on the working directory's drive; -1 when it cannot be told.
std::int64_t FreeDiskSpace();

// Where record i (from 1) starts. 64-bit, so no damaged header wraps around.
std::uint64_t NodeRecordPosition(std::uint16_t index);
std::uint64_t AreaRecordPosition(std::uint16_t index);
std::uint64_t NodeStatPosition(std::uint16_t index);
std::uint64_t AreaStatPosition(std::uint16_t index);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FASTECHO_FILES_H_
