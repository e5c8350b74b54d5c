#ifndef TAVRIN_FASTECHO_FILE_READS_H_
#define TAVRIN_FASTECHO_FILE_READS_H_

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace tavrin {

// What a read that brings fewer bytes than asked for means.
enum class ShortRead {
  // The bytes that came replace the buffer's first ones; the rest of the
  // buffer keeps what it held, and that is no error.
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

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FILE_READS_H_
