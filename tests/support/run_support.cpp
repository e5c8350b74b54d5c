/*
 * Builds the inputs and expected console texts for runs on the in-memory platform. A fixture is
 * turned into the bytes of fastecho.cfg and fastecho.dat, stored in MemoryPlatform and, for
 * record-level tests, opened again through FastEchoFiles. The platform's files and failure
 * settings are shared state, so the order of calls matters.
 */
#include "tests/support/run_support.h"

#include <gtest/gtest.h>

#include "run/build_stamp.h"

namespace tavrin::testing {

FastEchoFixture SmallFixture() {
  FastEchoFixture f;
  f.links = {{{1}}};
  f.areas = {{"ONE", 1, 2, 0}, {"PT.DEAD", 2, kPassThrough, 0}};
  f.nodeStats = {NodeStatRecord{.zone = 2,
                                .net = 250,
                                .node = 1,
                                .importedMessages = 3,
                                .exportedMessages = 4,
                                .importedBytes = 300,
                                .exportedBytes = 400}};
  // 1999 lies above the 1980 floor of WithCountersReset, so this year must survive a reset.
  f.areaStats = {AreaStatRecord{.areaNumber = 1, .importCount = 5, .exportCount = 6},
                 AreaStatRecord{.areaNumber = 2, .year = 1999}};
  return f;
}

// Works on its own copy, so the caller can still compare with the fixture before the reset.
FastEchoFixture WithCountersReset(FastEchoFixture f) {
  for (NodeStatRecord& link : f.nodeStats) {
    link.importedMessages = link.exportedMessages = link.importedBytes = link.exportedBytes = 0;
  }
  for (AreaStatRecord& area : f.areaStats) {
    area.importCount = area.exportCount = 0;
    // 1979 becomes 1980, while 1980 and 1999 stay.
    if (area.year < 1980) area.year = 1980;
  }
  return f;
}

void InstallFastEchoFiles(const FastEchoFixture& fixture, const std::string& directory) {
  // The names are simply joined: "in/" gives "in/fastecho.cfg", but "in" would give
  // "infastecho.cfg".
  MemoryPlatform::SetFile(directory + "fastecho.cfg", fixture.ConfigBytes());
  MemoryPlatform::SetFile(directory + "fastecho.dat", fixture.StatBytes());
}

std::unique_ptr<FastEchoFiles> OpenFastEchoFixture(const FastEchoFixture& fixture, bool fastPaths) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  auto files = std::make_unique<FastEchoFiles>();
  // EXPECT, since ASSERT cannot return from a non-void function; after a failure the caller still
  // gets the object.
  EXPECT_EQ(FileFault::kNone, files->Open(""));
  EXPECT_EQ(FileFault::kNone, files->stat.CheckLimits());
  LoadFastPathsOrNot(*files, fastPaths);
  return files;
}

void LoadFastPathsOrNot(FastEchoFiles& files, bool fastPaths) {
  if (!fastPaths) MemoryPlatform::FailEvery(Operation::kObtainMemory, 0);
  files.config.LoadRecords();
  files.stat.LoadImage();
  // Reached with either value of fastPaths.
  MemoryPlatform::StopFailingEvery(Operation::kObtainMemory);
}

void InstallSettings(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  // An empty list still installs a settings file, an empty one.
  MemoryPlatform::SetFile("tavrin.ini", text);
}

std::string ExpectedTitleScreen() {
  return std::string("TAVRN") + std::string(18, ' ') +
         "Fastecho 1.46 Statistics-utility\r\n"
         "Traffic of FastEcho echo areas and links, read from its own files.\r\n"
         "Framed text reports; optionally resets the counters afterwards.\r\n"
         "Compiled at: " +
         CompiledDate() + " " + CompiledTime() +
         "\r\n"
         "\r\n";
}

std::string StatusLine(std::string_view text) { return " \xFE " + std::string(text) + "\r\n"; }

std::string ExpectedValidationLines() {
  // The space after the first "OK." is part of the expected bytes; the second line has none.
  return " \xFE Checking free space...  OK. \r\n"
         " \xFE Reading FastEcho configuration file... OK.\r\n";
}

std::string NoSettingsLine() {
  return " \xFE TAVRIN.INI not found. Starting with default settings.\r\n";
}

std::string SettingsReadLine() { return " \xFE Reading TAVRIN.INI... OK.\r\n"; }

}  // namespace tavrin::testing
