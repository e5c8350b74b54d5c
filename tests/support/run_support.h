#ifndef TAVRIN_TESTS_SUPPORT_RUN_SUPPORT_H_
#define TAVRIN_TESTS_SUPPORT_RUN_SUPPORT_H_

// Helpers for whole runs on the in-memory platform: installing FastEcho files
// and a settings file, and the console texts a run is expected to show.

#include <memory>
#include <string>
#include <string_view>

#include "fastecho/fastecho_files.h"
#include "fixture/fastecho_fixture.h"
#include "tests/support/memory_platform.h"

namespace tavrin::testing {

// One link and two areas, one of them a dead pass-through area, with
// traffic on the link and the other area.
FastEchoFixture SmallFixture();

// The same records as the reset leaves them: counters zero, years below
// 1980 raised, everything else as it was.
FastEchoFixture WithCountersReset(FastEchoFixture f);

// Writes fastecho.cfg and fastecho.dat into directory ("" for the working
// directory, else a name ending in "/").
void InstallFastEchoFiles(const FastEchoFixture& fixture, const std::string& directory = "");

// Opens the FastEcho files of the working directory as a run does, without
// its console lines, ready for record reads: a fresh object each time.
// Without memory for the fast paths (fastPaths false), the compact copy of
// fastecho.cfg and the image of fastecho.dat, every read goes to the files.
std::unique_ptr<FastEchoFiles> OpenFastEchoFixture(const FastEchoFixture& fixture,
                                                   bool fastPaths = true);

// Loads the fast paths of both files as the run does, where fastPaths is
// false with every memory request failing meanwhile: they are not taken,
// and the requests after it are met.
void LoadFastPathsOrNot(FastEchoFiles& files, bool fastPaths);

// tavrin.ini from lines, each ended with CR LF.
void InstallSettings(std::initializer_list<std::string_view> lines);

// The console bytes before the settings line: title screen and empty line.
std::string ExpectedTitleScreen();

// " ■ " + text + CR LF.
std::string StatusLine(std::string_view text);

// The two lines of a successful validation.
std::string ExpectedValidationLines();

// A settings file line, either way.
std::string NoSettingsLine();
std::string SettingsReadLine();

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_RUN_SUPPORT_H_
