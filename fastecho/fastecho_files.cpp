#include "fastecho/fastecho_files.h"

#include <string>

#include "fastecho/config_records.h"
#include "fastecho/little_endian.h"
#include "fastecho/stat_records.h"
#include "platform/disk_space.h"
#include "platform/process.h"
#include "platform/files.h"
#include "run/console_output.h"
#include "run/failure.h"
#include "run/failure_sites.h"
#include "run/messages.h"
#include "run/settings.h"

namespace tavrin {
namespace {

platform::FileHandle configFile;
platform::FileHandle statFile;
ConfigHeader configHeader;
StatHeader statHeader;

bool IsOpen(platform::FileHandle file) { return file.value != -1; }

void ReadHeader(platform::FileHandle file, std::uint8_t* bytes,
                std::size_t size, std::uint32_t seekSite,
                std::uint32_t readSite) {
  FailOnError(platform::SeekFile(file, 0), seekSite);
  std::size_t done = 0;
  FailOnError(platform::ReadFileBytes(file, bytes, size, done), readSite);
  if (done != size) FailWithRunTimeError(kShortRead, readSite);
}

std::uint64_t FileSize(platform::FileHandle file, std::uint32_t site) {
  std::uint64_t size = 0;
  FailOnError(platform::QueryFileSize(file, size), site);
  return size;
}

ConfigHeader DecodeConfigHeader(const std::uint8_t* bytes) {
  ConfigHeader header;
  header.revision = ReadUint16LE(bytes + kRevisionOffset);
  header.nodeCount = ReadUint16LE(bytes + kConfigNodeCountOffset);
  header.areaCount = ReadUint16LE(bytes + kConfigAreaCountOffset);
  header.areaRecordSize = ReadUint16LE(bytes + kAreaRecordSizeOffset);
  header.maxAreas = ReadUint16LE(bytes + kMaxAreasOffset);
  header.nodeRecordSize = ReadUint16LE(bytes + kNodeRecordSizeOffset);
  header.extensionSize = ReadUint32LE(bytes + kExtensionSizeOffset);
  return header;
}

std::uint64_t ExpectedConfigSize(const ConfigHeader& header) {
  return kConfigHeaderSize + std::uint64_t{header.nodeCount} * header.nodeRecordSize +
         std::uint64_t{header.areaCount} * header.areaRecordSize +
         header.extensionSize;
}

// Negative counts cannot match a file size, except through a damaged header
// whose products happen to cancel; signed 64-bit keeps that comparison honest.
bool StatSizeMatches(std::uint64_t size, const StatHeader& header) {
  const std::int64_t expected = std::int64_t{64} +
                                std::int64_t{header.nodeCount} * 36 +
                                std::int64_t{header.areaCount} * 26;
  return expected >= 0 && static_cast<std::uint64_t>(expected) == size;
}

}  // namespace

std::int64_t FreeDiskSpace() {
  std::int64_t bytes = 0;
  if (platform::QueryFreeDiskSpace(bytes) != platform::kSuccess) return -1;
  return bytes;
}

void OpenFastEchoFiles() {
  configFile = platform::FileHandle{};
  statFile = platform::FileHandle{};
  configHeader = ConfigHeader{};
  statHeader = StatHeader{};
  ClearConfigRecordBuffers();
  ClearStatRecordBuffers();

  WriteStatus("Checking free space... ");
  if (FreeDiskSpace() < kMinFreeDiskSpace) {
    ShowMessage(kNotEnoughDriveSpace);
    platform::EndProcess(0);
  }
  WriteLine(" OK. ");

  const Settings& settings = CurrentSettings();
  const Text configName = settings.fastEchoDir + "fastecho.cfg";
  const Text statName = settings.fastEchoDir + "fastecho.dat";

  WriteStatus("Reading FastEcho configuration file...");
  if (platform::OpenSharedFile(configName, configFile) != platform::kSuccess) {
    configFile = platform::FileHandle{};
    ShowMessage(kConfigFileNotFound);
    platform::EndProcess(0);
  }
  if (platform::OpenSharedFile(statName, statFile) != platform::kSuccess) {
    statFile = platform::FileHandle{};
    const platform::FileHandle file = configFile;
    configFile = platform::FileHandle{};
    FailOnError(platform::CloseFileHandle(file), sites::kConfigClose);
    ShowMessage(kDataFileNotFound);
    platform::EndProcess(0);
  }

  const std::uint64_t configSize = FileSize(configFile, sites::kConfigSize);
  if (configSize < kConfigHeaderSize) FailWithMessage(kCorruptedConfigFile);
  std::uint8_t configBytes[kConfigHeaderSize];
  ReadHeader(configFile, configBytes, sizeof configBytes,
             sites::kConfigHeaderSeek, sites::kConfigHeaderRead);
  configHeader = DecodeConfigHeader(configBytes);
  if (configSize != ExpectedConfigSize(configHeader)) {
    FailWithMessage(kWrongConfigContents);
  }
  if (configHeader.revision != kConfigRevision) FailWithMessage(kRevisionMismatch);

  const std::uint64_t statSize = FileSize(statFile, sites::kStatSize);
  if (statSize < kStatHeaderSize) FailWithMessage(kCorruptedDataFile);
  std::uint8_t statBytes[kStatHeaderSize];
  ReadHeader(statFile, statBytes, sizeof statBytes, sites::kStatHeaderSeek,
             sites::kStatHeaderRead);
  statHeader.nodeCount = ReadInt16LE(statBytes + kStatNodeCountOffset);
  statHeader.areaCount = ReadInt16LE(statBytes + kStatAreaCountOffset);
  if (!StatSizeMatches(statSize, statHeader)) FailWithMessage(kCountsMismatch);
  WriteLine(" OK.");

  // A negative count could only come from a damaged header; it is as far out
  // of range as one above the limit.
  if (statHeader.areaCount > kMaxStatAreas || statHeader.nodeCount > kMaxStatNodes ||
      statHeader.areaCount < 0 || statHeader.nodeCount < 0) {
    FailWithMessage(kOutOfRange);
  }
  LoadConfigImage(configSize);
  LoadStatImage(statSize);
}

bool StatLayoutUnchanged() {
  std::uint8_t bytes[kStatHeaderSize];
  ReadHeader(statFile, bytes, sizeof bytes, sites::kStatHeaderRecheckSeek,
             sites::kStatHeaderRecheckRead);
  // The other header bytes may change as FastEcho works; only the counts
  // place the records.
  StatHeader now;
  now.nodeCount = ReadInt16LE(bytes + kStatNodeCountOffset);
  now.areaCount = ReadInt16LE(bytes + kStatAreaCountOffset);
  const std::uint64_t size = FileSize(statFile, sites::kStatRecheckSize);
  return now.nodeCount == statHeader.nodeCount && now.areaCount == statHeader.areaCount &&
         StatSizeMatches(size, statHeader);
}

void CloseFastEchoFiles() {
  if (IsOpen(configFile)) {
    const platform::FileHandle file = configFile;
    configFile = platform::FileHandle{};
    FailOnError(platform::CloseFileHandle(file), sites::kConfigClose);
  }
  if (IsOpen(statFile)) {
    const platform::FileHandle file = statFile;
    statFile = platform::FileHandle{};
    FailOnError(platform::CloseFileHandle(file), sites::kStatClose);
  }
}

bool IsOpenFastEchoFile(platform::FileHandle file, std::uint32_t site) {
  for (const platform::FileHandle open : {configFile, statFile}) {
    if (!IsOpen(open)) continue;
    bool same = false;
    FailOnError(platform::IsSameFile(file, open, same), site);
    if (same) return true;
  }
  return false;
}

const ConfigHeader& LoadedConfigHeader() { return configHeader; }
const StatHeader& LoadedStatHeader() { return statHeader; }
platform::FileHandle ConfigFile() { return configFile; }
platform::FileHandle StatFile() { return statFile; }

std::uint64_t NodeRecordPosition(std::uint16_t index) {
  return kConfigHeaderSize + configHeader.extensionSize +
         static_cast<std::uint64_t>(index - 1) * configHeader.nodeRecordSize;
}

std::uint64_t AreaRecordPosition(std::uint16_t index) {
  return kConfigHeaderSize + configHeader.extensionSize +
         std::uint64_t{configHeader.nodeCount} * configHeader.nodeRecordSize +
         static_cast<std::uint64_t>(index - 1) * configHeader.areaRecordSize;
}

std::uint64_t NodeStatPosition(std::uint16_t index) {
  return kStatHeaderSize + static_cast<std::uint64_t>(index - 1) * kNodeStatSize;
}

std::uint64_t AreaStatPosition(std::uint16_t index) {
  // nodeCount is never negative once the files are open.
  return kStatHeaderSize +
         static_cast<std::uint64_t>(statHeader.nodeCount) * kNodeStatSize +
         static_cast<std::uint64_t>(index - 1) * kAreaStatSize;
}

}  // namespace tavrin
