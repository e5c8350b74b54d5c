/*
 * Decodes an area record's fields into an AreaFields whose tag is a view into the record's own
 * bytes, so those bytes must outlive the result and keep their contents.
 */
#include "fastecho/config_records.h"

#include <cstdint>
#include <cstring>

#include "fastecho/little_endian.h"

namespace tavrin {

AreaFields DecodeAreaFields(const std::uint8_t* bytes) {
  const char* tag = reinterpret_cast<const char*>(bytes + kAreaTagOffset);
  const void* nul = std::memchr(tag, 0, kAreaTagSize);
  const std::size_t tagLength =
      nul == nullptr ? kAreaTagSize : static_cast<std::size_t>(static_cast<const char*>(nul) - tag);
  return AreaFields(std::string_view(tag, tagLength), ReadUint16LE(bytes + kAreaNumberOffset),
                    ReadUint16LE(bytes + kAreaFlagsOffset),
                    ReadUint16LE(bytes + kAreaOptionsOffset));
}

}  // namespace tavrin
