/*
 * Turns a FastEchoFixture into the exact bytes of fastecho.cfg and fastecho.dat. ConfigBytes joins
 * the header, the extension block, the link records and the area records; StatBytes joins its
 * header, the node records and the area records. The record builders place fields by offset
 * through the little-endian writers, which all end in the bounds-checked WriteUint8. The offset
 * methods repeat the same layout arithmetic, so a change in the order or size of the parts has to
 * be made in both places. The free functions at the end damage finished bytes, write files and
 * fill in records.
 */
#include "tests/support/fastecho_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tavrin::testing {

namespace {

// Config header fields.
constexpr std::size_t kRevisionOffset = 0;
constexpr std::size_t kNodeCountOffset = 6;
constexpr std::size_t kAreaCountOffset = 8;
constexpr std::size_t kAreaRecordSizeOffset = 4630;
constexpr std::size_t kMaxAreasOffset = 4634;
constexpr std::size_t kNodeRecordSizeOffset = 4638;
// A 4-byte field, so it ends at 4644, exactly the header size.
constexpr std::size_t kExtensionSizeOffset = 4640;

// Area record fields.
constexpr std::size_t kAreaNumberOffset = 54;
constexpr std::size_t kAreaFlagsOffset = 62;
constexpr std::size_t kAreaOptionsOffset = 64;

// Stat header fields.
constexpr std::size_t kStatNodeCountOffset = 16;
constexpr std::size_t kStatAreaCountOffset = 18;

// NodeStat fields.
constexpr std::size_t kZoneOffset = 0;
constexpr std::size_t kNetOffset = 2;
constexpr std::size_t kNodeOffset = 4;
constexpr std::size_t kPointOffset = 6;
constexpr std::size_t kImportedMessagesOffset = 8;
constexpr std::size_t kExportedMessagesOffset = 12;
constexpr std::size_t kNodeUnusedOffset = 16;
constexpr std::size_t kImportedBytesOffset = 28;
constexpr std::size_t kExportedBytesOffset = 32;

// AreaStat fields.
constexpr std::size_t kStatAreaNumberOffset = 0;
constexpr std::size_t kAreaUnusedAOffset = 2;
// Not a multiple of 4, so the 32-bit counts lie unaligned in the record; writing them byte by byte
// makes this harmless.
constexpr std::size_t kImportCountOffset = 6;
constexpr std::size_t kExportCountOffset = 10;
constexpr std::size_t kYearOffset = 14;
constexpr std::size_t kDayOffset = 16;
constexpr std::size_t kMonthOffset = 17;
constexpr std::size_t kAreaUnusedBOffset = 18;

// The range check of at() turns a wrong offset into std::out_of_range; the wider writers and
// SetByte rely on it.
void WriteUint8(std::string& bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = static_cast<char>(value);
}

// Low byte first: 4096, which is 0x1000, is written as 00 10.
void WriteUint16LE(std::string& bytes, std::size_t offset, std::uint16_t value) {
  WriteUint8(bytes, offset, static_cast<std::uint8_t>(value & 0xFF));
  WriteUint8(bytes, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x01020304 becomes 04 03 02 01.
void WriteUint32LE(std::string& bytes, std::size_t offset, std::uint32_t value) {
  WriteUint16LE(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  WriteUint16LE(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Conversion to unsigned is modular, so -1 is written as FF FF FF FF.
void WriteInt32LE(std::string& bytes, std::size_t offset, std::int32_t value) {
  WriteUint32LE(bytes, offset, static_cast<std::uint32_t>(value));
}

// N comes from the array type, so the number of bytes written always matches the field declared in
// the record.
template <std::size_t N>
void WriteBytes(std::string& bytes, std::size_t offset,
                const std::array<std::uint8_t, N>& values) {
  for (std::size_t i = 0; i < N; ++i) WriteUint8(bytes, offset + i, values[i]);
}

std::string Filled(std::size_t size, std::uint8_t value) {
  return std::string(size, static_cast<char>(value));
}

// Bytes that no field covers stay zero. A count override replaces the number in the header alone,
// which lets a test announce more or fewer records than follow.
std::string ConfigHeaderBytes(const FastEchoFixture& f) {
  std::string header(kConfigHeaderSize, '\0');
  WriteUint16LE(header, kRevisionOffset, f.revision);
  WriteUint16LE(header, kNodeCountOffset,
                f.configNodeCount.value_or(static_cast<std::uint16_t>(f.links.size())));
  WriteUint16LE(header, kAreaCountOffset,
                f.configAreaCount.value_or(static_cast<std::uint16_t>(f.areas.size())));
  WriteUint16LE(header, kAreaRecordSizeOffset, f.areaRecordSize);
  WriteUint16LE(header, kMaxAreasOffset, f.maxAreas);
  WriteUint16LE(header, kNodeRecordSizeOffset, f.NodeRecordSize());
  WriteUint32LE(header, kExtensionSizeOffset, f.ExtensionSize());
  return header;
}

std::string LinkRecordBytes(const FastEchoFixture& f, const ConfigLink& link) {
  // One bit per area, rounded down to whole bytes: 4096 areas take 512 bytes.
  std::string bitmap(f.maxAreas / 8, '\0');
  for (std::uint16_t area : link.areas) {
    // An area beyond the bitmap has no bit: nothing to set.
    if (area / 8 < bitmap.size()) {
      // Area numbers count from 0 and the highest bit comes first: area 10 is byte 1, mask 0x80 >>
      // 2 = 0x20. The OR below keeps the bits of areas already set in that byte.
      const auto mask = static_cast<std::uint8_t>(0x80 >> (area % 8));
      const auto old = static_cast<std::uint8_t>(bitmap[area / 8]);
      WriteUint8(bitmap, area / 8, static_cast<std::uint8_t>(old | mask));
    }
  }
  std::string record = Filled(kLinkHeadSize, link.fill) + bitmap;
  const std::size_t size = f.NodeRecordSize();
  // With the default size nothing is added or cut: 95 + 512 = 607. A larger nodeRecordSize gets a
  // tail of the fill pattern, and a smaller one loses the end of the bitmap in the resize.
  if (record.size() < size) record += Filled(size - record.size(), kFillPattern);
  record.resize(size);
  return record;
}

std::string AreaRecordBytes(const FastEchoFixture& f, const ConfigArea& area) {
  // Build the full 190 bytes first, so a short record loses its tail fields
  // just as a file with a smaller record size does.
  const std::size_t built = std::max<std::size_t>(kAreaRecordSize, f.areaRecordSize);
  std::string record = Filled(built, kFillPattern);
  // A tag longer than 52 bytes is cut, and a shorter one is padded with NULs over the whole field,
  // so no fill pattern shows inside it. Bytes 52 and 53 keep the pattern.
  const std::string tag = area.tag.substr(0, kAreaTagSize);
  for (std::size_t i = 0; i < kAreaTagSize; ++i) {
    record[i] = i < tag.size() ? tag[i] : '\0';
  }
  WriteUint16LE(record, kAreaNumberOffset, area.number);
  WriteUint16LE(record, kAreaFlagsOffset, area.flags);
  WriteUint16LE(record, kAreaOptionsOffset, area.options);
  // With a record size of 60, the number at 54 survives while the flags at 62 and the options at
  // 64 are gone.
  record.resize(f.areaRecordSize);
  return record;
}

// The fields cover the record without a gap: 8 bytes of address, 8 of message counts, 12 unused
// and 8 of byte counts make 36.
std::string NodeStatBytes(const NodeStatRecord& n) {
  std::string record(kNodeStatSize, '\0');
  WriteUint16LE(record, kZoneOffset, n.zone);
  WriteUint16LE(record, kNetOffset, n.net);
  WriteUint16LE(record, kNodeOffset, n.node);
  WriteUint16LE(record, kPointOffset, n.point);
  WriteInt32LE(record, kImportedMessagesOffset, n.importedMessages);
  WriteInt32LE(record, kExportedMessagesOffset, n.exportedMessages);
  WriteBytes(record, kNodeUnusedOffset, n.unused);
  WriteInt32LE(record, kImportedBytesOffset, n.importedBytes);
  WriteInt32LE(record, kExportedBytesOffset, n.exportedBytes);
  return record;
}

// Here too every byte is set: 2 + 4 + 4 + 4 + 2 + 1 + 1 + 8 = 26.
std::string AreaStatBytes(const AreaStatRecord& a) {
  std::string record(kAreaStatSize, '\0');
  WriteUint16LE(record, kStatAreaNumberOffset, a.areaNumber);
  WriteBytes(record, kAreaUnusedAOffset, a.unusedA);
  WriteInt32LE(record, kImportCountOffset, a.importCount);
  WriteInt32LE(record, kExportCountOffset, a.exportCount);
  WriteUint16LE(record, kYearOffset, a.year);
  WriteUint8(record, kDayOffset, a.day);
  WriteUint8(record, kMonthOffset, a.month);
  WriteBytes(record, kAreaUnusedBOffset, a.unusedB);
  return record;
}

}  // namespace

// Unlike the count overrides, this one also changes the records, because LinkRecordBytes and
// LinkRecordOffset use the result as the real size.
std::uint16_t FastEchoFixture::NodeRecordSize() const {
  return nodeRecordSize.value_or(static_cast<std::uint16_t>(kLinkHeadSize + maxAreas / 8));
}

// An override changes the header field alone; ConfigBytes still writes the extension as it is, and
// the offsets follow its real length.
std::uint32_t FastEchoFixture::ExtensionSize() const {
  return extensionSize.value_or(static_cast<std::uint32_t>(extension.size()));
}

std::string FastEchoFixture::ConfigBytes() const {
  std::string bytes = ConfigHeaderBytes(*this) + extension;
  for (const ConfigLink& link : links) bytes += LinkRecordBytes(*this, link);
  for (const ConfigArea& area : areas) bytes += AreaRecordBytes(*this, area);
  return bytes;
}

std::string FastEchoFixture::StatBytes() const {
  std::string bytes(kStatHeaderSize, '\0');
  // The counts are signed, so an override of -1 is possible and reaches the file as FF FF.
  const auto nodes = statNodeCount.value_or(static_cast<std::int16_t>(nodeStats.size()));
  const auto areas = statAreaCount.value_or(static_cast<std::int16_t>(areaStats.size()));
  WriteUint16LE(bytes, kStatNodeCountOffset, static_cast<std::uint16_t>(nodes));
  WriteUint16LE(bytes, kStatAreaCountOffset, static_cast<std::uint16_t>(areas));
  for (const NodeStatRecord& n : nodeStats) bytes += NodeStatBytes(n);
  for (const AreaStatRecord& a : areaStats) bytes += AreaStatBytes(a);
  return bytes;
}

// The index must be at least 1. With default sizes and no extension, link 1 starts at 4644 and
// link 2 at 4644 + 607 = 5251.
std::size_t FastEchoFixture::LinkRecordOffset(std::size_t index) const {
  return kConfigHeaderSize + extension.size() + (index - 1) * NodeRecordSize();
}

std::size_t FastEchoFixture::AreaRecordOffset(std::size_t index) const {
  // The areas begin where one more link would: with two links that is LinkRecordOffset(3), or 5858
  // by default. This works because the index is not checked against the list.
  return LinkRecordOffset(links.size() + 1) + (index - 1) * areaRecordSize;
}

std::size_t FastEchoFixture::NodeStatOffset(std::size_t index) const {
  return kStatHeaderSize + (index - 1) * kNodeStatSize;
}

std::size_t FastEchoFixture::AreaStatOffset(std::size_t index) const {
  // The same step past the last node record: with two of them the first area record is at 64 + 2 *
  // 36 = 136.
  return NodeStatOffset(nodeStats.size() + 1) + (index - 1) * kAreaStatSize;
}

void SetByte(std::string& bytes, std::size_t offset, std::uint8_t value) {
  WriteUint8(bytes, offset, value);
}

void Truncate(std::string& bytes, std::size_t size) {
  // Without this check resize would lengthen the bytes with NULs and the test would run on a file
  // it did not mean.
  if (size > bytes.size()) throw std::out_of_range("Truncate past the end of the bytes");
  bytes.resize(size);
}

void Append(std::string& bytes, std::size_t count, std::uint8_t value) {
  bytes.append(count, static_cast<char>(value));
}

void WriteBinaryFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps Windows from turning each LF byte into CR LF, which would shift all later
  // offsets.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check after it also sees a write that fails at that point.
  // A failed open ends there too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFixtureFiles(const FastEchoFixture& fixture, const std::string& directory) {
  const std::filesystem::path dir(directory);
  // An empty directory means the current one, and there is no path to create.
  if (!dir.empty()) std::filesystem::create_directories(dir);
  WriteBinaryFile((dir / "fastecho.cfg").string(), fixture.ConfigBytes());
  WriteBinaryFile((dir / "fastecho.dat").string(), fixture.StatBytes());
}

// The arguments go by direction, messages then bytes, while the record groups messages before
// bytes. All four have the same type, so a swapped pair compiles silently.
NodeStatRecord LinkStat(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                        std::uint16_t point, std::int32_t importedMessages,
                        std::int32_t importedBytes, std::int32_t exportedMessages,
                        std::int32_t exportedBytes, std::uint8_t fill) {
  NodeStatRecord link;
  link.zone = zone;
  link.net = net;
  link.node = node;
  link.point = point;
  link.importedMessages = importedMessages;
  link.importedBytes = importedBytes;
  link.exportedMessages = exportedMessages;
  link.exportedBytes = exportedBytes;
  link.unused.fill(fill);
  return link;
}

// The day comes before the month, as in the file, and both are 8-bit values that the compiler
// cannot tell apart. The fill goes to both unused blocks.
AreaStatRecord AreaStatOf(std::uint16_t areaNumber, std::int32_t importCount,
                          std::int32_t exportCount, std::uint16_t year, std::uint8_t day,
                          std::uint8_t month, std::uint8_t fill) {
  AreaStatRecord area;
  area.areaNumber = areaNumber;
  area.importCount = importCount;
  area.exportCount = exportCount;
  area.year = year;
  area.day = day;
  area.month = month;
  area.unusedA.fill(fill);
  area.unusedB.fill(fill);
  return area;
}

}  // namespace tavrin::testing
