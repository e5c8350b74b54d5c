#ifndef TAVRIN_RUN_SETTINGS_H_
#define TAVRIN_RUN_SETTINGS_H_

#include <cstdint>
#include <string_view>

#include "base/text_helpers.h"

namespace tavrin {

inline constexpr std::size_t kMaxDirectoryLength = 127;

struct Settings {
  Text fastEchoDir;  // empty, or ends with a backslash; at most 128 characters
  Text reportDir;    // likewise
  bool reportImport = false;
  bool reportExport = false;
  bool reportZeroTraffic = false;
  bool reportLinkSystems = false;
  bool reportDeadAreas = false;
  bool resetData = false;
  bool includeHidden = true;
  std::int32_t daysForDeadArea = 1;
};

// Reads tavrin.ini from the working directory, if there is one, into
// settings, which holds the defaults: once, finding every key of [main] in
// that one pass, a key with no line or an empty value keeping its default.
// Writes the settings status line and derives the directories and the
// report flags. The run fills its Settings so before the FastEcho files are
// opened and only reads them afterwards.
void LoadSettings(Settings& settings);

// a to z become A to Z; no other byte changes.
Text UpperCaseText(std::string_view text);

// Blanks, an optional sign, then decimal digits up to 2147483647 or "$" and
// hexadecimal digits of a 32-bit pattern; nothing may follow. On failure
// value is 0.
bool TextToInteger(std::string_view text, std::int32_t& value);

}  // namespace tavrin

#endif  // TAVRIN_RUN_SETTINGS_H_
