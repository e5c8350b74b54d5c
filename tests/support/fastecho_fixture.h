#ifndef TAVRIN_TESTS_SUPPORT_FASTECHO_FIXTURE_H_
#define TAVRIN_TESTS_SUPPORT_FASTECHO_FIXTURE_H_

// Builds fastecho.cfg and fastecho.dat from a few readable lines, with
// little-endian writers of its own, so that a test never relies on the
// decoders it is testing. Unused bytes of area and link records carry the
// pattern kFillPattern: a decoder that reads a wrong offset sees garbage.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {

inline constexpr std::uint16_t kPassThrough = 7;   // areaFlags bits 0-3
inline constexpr std::uint16_t kHidden = 0x0400;   // areaOptions

// Sizes and offsets of both files, for tests that damage bytes by position.
inline constexpr std::size_t kConfigHeaderSize = 4644;
inline constexpr std::size_t kStatHeaderSize = 64;
inline constexpr std::size_t kAreaRecordSize = 190;
inline constexpr std::size_t kLinkHeadSize = 95;   // bytes before the bitmap
inline constexpr std::size_t kNodeStatSize = 36;
inline constexpr std::size_t kAreaStatSize = 26;
inline constexpr std::size_t kAreaTagSize = 52;
inline constexpr std::uint8_t kFillPattern = 0xA5;

struct ConfigArea {
  std::string tag;              // up to 52 bytes; exactly 52 means no NUL
  std::uint16_t number = 0;     // areaNumber (offset 54)
  std::uint16_t flags = 0;      // areaFlags (offset 62): bits 0-3 type, 4-7 exclusion
  std::uint16_t options = 0;    // areaOptions (offset 64): kHidden
};

struct ConfigLink {
  std::vector<std::uint16_t> areas;  // area numbers whose bitmap bit is set
  std::uint8_t fill = 0;             // value of the 95 bytes before the bitmap
};

struct NodeStatRecord {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::int32_t importedMessages = 0, exportedMessages = 0;
  std::int32_t importedBytes = 0, exportedBytes = 0;
  std::array<std::uint8_t, 12> unused{};  // bytes 16..27
};

struct AreaStatRecord {
  std::uint16_t areaNumber = 0;
  std::int32_t importCount = 0, exportCount = 0;
  std::uint16_t year = 2000;
  std::uint8_t day = 1, month = 1;          // offsets 16 (day), 17 (month)
  std::array<std::uint8_t, 4> unusedA{};   // bytes 2..5
  std::array<std::uint8_t, 8> unusedB{};   // bytes 18..25
};

struct FastEchoFixture {
  std::uint16_t revision = 6;
  std::uint16_t maxAreas = 4096;
  std::optional<std::uint16_t> nodeRecordSize;  // default 95 + maxAreas / 8
  std::uint16_t areaRecordSize = 190;
  std::string extension;  // bytes of the block after the header
  std::vector<ConfigLink> links;
  std::vector<ConfigArea> areas;
  std::vector<NodeStatRecord> nodeStats;
  std::vector<AreaStatRecord> areaStats;

  // Header overrides for damaged files; the records written stay as listed.
  std::optional<std::uint16_t> configNodeCount, configAreaCount;
  std::optional<std::uint32_t> extensionSize;
  std::optional<std::int16_t> statNodeCount, statAreaCount;

  std::string ConfigBytes() const;  // the whole fastecho.cfg
  std::string StatBytes() const;    // the whole fastecho.dat

  // The values the headers will carry, overrides applied.
  std::uint16_t NodeRecordSize() const;
  std::uint32_t ExtensionSize() const;

  // Start of a record in the bytes written, indexes from 1 as in the files.
  // Positions follow the records as listed, not the header overrides.
  std::size_t LinkRecordOffset(std::size_t index) const;
  std::size_t AreaRecordOffset(std::size_t index) const;
  std::size_t NodeStatOffset(std::size_t index) const;
  std::size_t AreaStatOffset(std::size_t index) const;
};

// Damage as named edits on bytes. Each throws std::out_of_range when it
// would reach past the end, so a mistaken offset fails the test.
void SetByte(std::string& bytes, std::size_t offset, std::uint8_t value);
void Truncate(std::string& bytes, std::size_t size);
void Append(std::string& bytes, std::size_t count, std::uint8_t value = 0);

// Writes a whole file, replacing it; throws std::runtime_error on failure.
void WriteBinaryFile(const std::string& path, const std::string& bytes);

// Short forms for the records that tests and tools list most, with the
// unused bytes filled with fill.
NodeStatRecord LinkStat(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                        std::uint16_t point, std::int32_t importedMessages = 0,
                        std::int32_t importedBytes = 0, std::int32_t exportedMessages = 0,
                        std::int32_t exportedBytes = 0, std::uint8_t fill = 0);
AreaStatRecord AreaStatOf(std::uint16_t areaNumber, std::int32_t importCount,
                          std::int32_t exportCount, std::uint16_t year = 2000,
                          std::uint8_t day = 1, std::uint8_t month = 1, std::uint8_t fill = 0);

// Writes fastecho.cfg and fastecho.dat into directory, creating it if need be.
void WriteFixtureFiles(const FastEchoFixture& fixture, const std::string& directory);

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_FASTECHO_FIXTURE_H_
