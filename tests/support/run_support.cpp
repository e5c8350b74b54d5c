#include "tests/support/run_support.h"

#include <gtest/gtest.h>

#include "run/build_stamp.h"

namespace tavrin::testing {

void InstallFastEchoFiles(const FastEchoFixture& fixture, const std::string& directory) {
  MemoryPlatform::SetFile(directory + "fastecho.cfg", fixture.ConfigBytes());
  MemoryPlatform::SetFile(directory + "fastecho.dat", fixture.StatBytes());
}

std::unique_ptr<FastEchoFiles> OpenFastEchoFixture(const FastEchoFixture& fixture, bool fastPaths) {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(fixture);
  auto files = std::make_unique<FastEchoFiles>();
  EXPECT_EQ(FileFault::kNone, files->Open(""));
  EXPECT_EQ(FileFault::kNone, files->stat.CheckLimits());
  LoadFastPathsOrNot(*files, fastPaths);
  return files;
}

void LoadFastPathsOrNot(FastEchoFiles& files, bool fastPaths) {
  if (!fastPaths) MemoryPlatform::FailEvery(Operation::kObtainMemory, 0);
  files.config.LoadRecords();
  files.stat.LoadImage();
  MemoryPlatform::StopFailingEvery(Operation::kObtainMemory);
}

void InstallSettings(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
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
  return " \xFE Checking free space...  OK. \r\n"
         " \xFE Reading FastEcho configuration file... OK.\r\n";
}

std::string NoSettingsLine() {
  return " \xFE TAVRIN.INI not found. Starting with default settings.\r\n";
}

std::string SettingsReadLine() { return " \xFE Reading TAVRIN.INI... OK.\r\n"; }

}  // namespace tavrin::testing
