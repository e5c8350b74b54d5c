#include "fastecho/config_records.h"

#include <cstring>

#include "fastecho/fastecho_files.h"
#include "fastecho/little_endian.h"
#include "platform/files.h"
#include "run/failure.h"
#include "run/failure_sites.h"

namespace tavrin {
namespace {

ConfigAreaRecord currentAreaRecord;
std::uint8_t currentNodeRecord[kConfigNodeRecordSize];
std::uint8_t currentAreaBitmap[kMaxAreaBitmapSize];

std::size_t BitmapSize() { return LoadedConfigHeader().maxAreas / 8; }

// Reads up to count bytes at position into a scratch buffer and returns how
// many came, so that a short read can leave the destination's tail alone.
std::size_t ReadConfigBytes(std::uint64_t position, std::uint8_t* scratch,
                            std::size_t count, std::uint32_t seekSite,
                            std::uint32_t readSite) {
  FailOnError(platform::SeekFile(ConfigFile(), position), seekSite);
  std::size_t done = 0;
  FailOnError(platform::ReadFileBytes(ConfigFile(), scratch, count, done), readSite);
  return done;
}

}  // namespace

std::string_view ConfigAreaRecord::areaTag() const {
  const char* tag = reinterpret_cast<const char*>(bytes.data() + kAreaTagOffset);
  const void* nul = std::memchr(tag, 0, kAreaTagSize);
  return std::string_view(
      tag, nul == nullptr ? kAreaTagSize
                          : static_cast<std::size_t>(static_cast<const char*>(nul) - tag));
}

std::uint16_t ConfigAreaRecord::areaNumber() const {
  return ReadUint16LE(bytes.data() + kAreaNumberOffset);
}

std::uint16_t ConfigAreaRecord::areaFlags() const {
  return ReadUint16LE(bytes.data() + kAreaFlagsOffset);
}

std::uint16_t ConfigAreaRecord::areaOptions() const {
  return ReadUint16LE(bytes.data() + kAreaOptionsOffset);
}

bool AreaBitmap::IsConnected(std::uint16_t areaNumber) const {
  const std::size_t byte = areaNumber / 8;
  if (byte >= size) return false;
  return (bytes[byte] & (0x80 >> (areaNumber % 8))) != 0;
}

void ReadAreaRecord(std::uint16_t index) {
  std::uint8_t scratch[kConfigAreaRecordSize];
  const std::size_t done =
      ReadConfigBytes(AreaRecordPosition(index), scratch, sizeof scratch,
                      sites::kAreaRecordSeek, sites::kAreaRecordRead);
  std::memcpy(currentAreaRecord.bytes.data(), scratch, done);
}

void ReadNodeRecord(std::uint16_t index) {
  const std::size_t done = ReadConfigBytes(
      NodeRecordPosition(index), currentNodeRecord, sizeof currentNodeRecord,
      sites::kNodeRecordSeek, sites::kNodeRecordRead);
  if (done != sizeof currentNodeRecord) {
    FailWithRunTimeError(kShortRead, sites::kNodeRecordRead);
  }
  const std::size_t bitmapSize = BitmapSize();
  if (bitmapSize == 0) return;
  std::size_t bitmapDone = 0;
  FailOnError(platform::ReadFileBytes(ConfigFile(), currentAreaBitmap, bitmapSize,
                                      bitmapDone),
              sites::kAreaBitmapRead);
  if (bitmapDone != bitmapSize) FailWithRunTimeError(kShortRead, sites::kAreaBitmapRead);
}

const ConfigAreaRecord& CurrentAreaRecord() { return currentAreaRecord; }

AreaBitmap CurrentAreaBitmap() { return AreaBitmap{currentAreaBitmap, BitmapSize()}; }

void ClearConfigRecordBuffers() {
  currentAreaRecord = ConfigAreaRecord{};
  std::memset(currentNodeRecord, 0, sizeof currentNodeRecord);
  std::memset(currentAreaBitmap, 0, sizeof currentAreaBitmap);
}

}  // namespace tavrin
