#ifndef TAVRIN_FASTECHO_FILE_READS_H_
#define TAVRIN_FASTECHO_FILE_READS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace tavrin {

// What a read that brings fewer bytes than asked for means.
enum class ShortRead {
  // The bytes that came replace the buffer's first ones; the rest of the
  // buffer keeps what it held, and that is no error: the quirk of the
  // current-record buffers of area records and AreaStats, whose read of a
  // record near the end of the file keeps the previous record's tail.
  kKeepTail,
  // The run ends with error 100 at the read's site.
  kEndWithError,
};

// The fixed sites of a read's two calls.
struct ReadSites {
  std::uint32_t seek;
  std::uint32_t read;
};

// Applies rule to a read of count bytes of which done came; returns done.
std::size_t CheckShortRead(std::size_t done, std::size_t count, ShortRead rule,
                           std::uint32_t readSite);

// Reads up to count bytes at the file's current position into buffer. A
// failed call ends the run with its error at the read site.
std::size_t ReadBytes(platform::FileHandle file, std::uint8_t* buffer, std::size_t count,
                      ShortRead rule, std::uint32_t readSite);

// Positions the file, then ReadBytes.
std::size_t SeekAndReadBytes(platform::FileHandle file, std::uint64_t position,
                             std::uint8_t* buffer, std::size_t count, ShortRead rule,
                             ReadSites sites);

// Opens name for reading and writing beside other programs, as both
// FastEcho files are opened (a read-only one counts as missing); false,
// with file standing for none, when it cannot be opened.
bool OpenFastEchoFile(std::string_view name, platform::FileHandle& file);

// Whether file stands for an open file.
inline bool IsOpen(platform::FileHandle file) { return file.value != platform::FileHandle{}.value; }

// The size of an open file; a failed query ends the run at site.
std::uint64_t FileSizeOrFail(platform::FileHandle file, std::uint32_t site);

// Closes file and forgets it, so that a later close leaves it alone; a
// failed close ends the run at site.
void CloseAndForget(platform::FileHandle& file, std::uint32_t site);

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FILE_READS_H_
