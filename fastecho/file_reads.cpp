/*
 * Wraps the platform's file calls so that a failed one is handed to FailOnError with the caller's
 * site number instead of being returned. Reads go through ReadBytes, after a seek in
 * SeekAndReadBytes, and CheckShortRead then judges the count. Opening differs: its failure is an
 * ordinary false.
 */
#include "fastecho/file_reads.h"

#include <cstring>

#include "base/failure.h"

namespace tavrin {
namespace {

// Records whose tail is kept are small; reading them through a buffer of our
// own means no platform read can touch the tail, whatever it does with the
// bytes past those it reports.
constexpr std::size_t kMaxKeptRead = 256;

}  // namespace

std::size_t CheckShortRead(std::size_t done, std::size_t count, ShortRead rule,
                           std::uint32_t readSite) {
  if (done != count && rule == ShortRead::kEndWithError) {
    FailWithRunTimeError(kShortRead, readSite);
  }
  return done;
}

std::size_t ReadBytes(platform::FileHandle file, std::uint8_t* buffer, std::size_t count,
                      ShortRead rule, std::uint32_t readSite) {
  std::size_t done = 0;
  if (rule == ShortRead::kKeepTail && count <= kMaxKeptRead) {
    std::uint8_t scratch[kMaxKeptRead];
    FailOnError(platform::ReadFileBytes(file, scratch, count, done), readSite);
    // Only the bytes that came are copied: when 150 of 190 arrive, buffer[150] to buffer[189]
    // still hold their previous contents.
    std::memcpy(buffer, scratch, done);
  } else {
    FailOnError(platform::ReadFileBytes(file, buffer, count, done), readSite);
  }
  return CheckShortRead(done, count, rule, readSite);
}

std::size_t SeekAndReadBytes(platform::FileHandle file, std::uint64_t position,
                             std::uint8_t* buffer, std::size_t count, ShortRead rule,
                             ReadSites sites) {
  FailOnError(platform::SeekFile(file, position), sites.seek);
  return ReadBytes(file, buffer, count, rule, sites.read);
}

bool OpenFastEchoFile(std::string_view name, platform::FileHandle& file) {
  if (platform::OpenSharedFile(name, file) == platform::kSuccess) return true;
  // Drops whatever the failed call left here, so that IsOpen answers false.
  file = platform::FileHandle{};
  return false;
}

std::uint64_t FileSizeOrFail(platform::FileHandle file, std::uint32_t site) {
  std::uint64_t size = 0;
  FailOnError(platform::QueryFileSize(file, size), site);
  return size;
}

void CloseAndForget(platform::FileHandle& file, std::uint32_t site) {
  const platform::FileHandle closing = file;
  // Forgotten before the call, so even a failed close leaves no handle to close twice.
  file = platform::FileHandle{};
  FailOnError(platform::CloseFileHandle(closing), site);
}

}  // namespace tavrin
