#ifndef TAVRIN_FASTECHO_LITTLE_ENDIAN_H_
#define TAVRIN_FASTECHO_LITTLE_ENDIAN_H_

#include <cstdint>

// FastEcho's files are little-endian throughout. Fields are built from bytes
// so that neither the host's byte order nor its alignment matters.

namespace tavrin {

inline std::uint16_t ReadUint16LE(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t ReadUint32LE(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Signed fields are decoded unsigned and converted once.
inline std::int16_t ReadInt16LE(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(ReadUint16LE(bytes));
}

inline std::int32_t ReadInt32LE(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(ReadUint32LE(bytes));
}

inline void WriteUint32LE(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void WriteUint16LE(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_LITTLE_ENDIAN_H_
