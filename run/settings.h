#ifndef TAVRIN_RUN_SETTINGS_H_
#define TAVRIN_RUN_SETTINGS_H_

#include <cstdint>
#include <string_view>

#include "base/text_helpers.h"
#include "platform/file_handle.h"
#include "report/packet.h"

namespace tavrin {

inline constexpr std::size_t kMaxDirectoryLength = 127;

// The exit codes MessageExitCode may choose: what every system passes on
// to the one who waits for the process.
inline constexpr int kMinMessageExitCode = 1;
inline constexpr int kMaxMessageExitCode = 255;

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
  // Clear the counters only once the backup is on the disk.
  bool resetNeedsBackup = false;
  // The exit code of a run that ends at a message, 1 to 255; 0 when off.
  int messageExitCode = 0;
  // Files that each run appends to, named as given, relative to the
  // working directory; empty when off.
  Text logFile;
  Text csvFile;

  // Posting the reports into an echo: off while postReports is empty.
  Text postReports;  // the letters of the reports to post, as MakeReport's
  PacketOptions post;
  Text postInbound;  // empty, or ends with a backslash, like reportDir
  // The first Post key, in the order they are checked, that is missing or
  // invalid; empty when all are good.
  std::string_view postFault;
};

// The keys' names as the status line gives them.
inline constexpr std::string_view kPostReportsKey = "PostReports";
inline constexpr std::string_view kPostAreaKey = "PostArea";
inline constexpr std::string_view kPostSplitSizeKey = "PostSplitSize";

// The reports MakeReport names when the file gives it no value: all five.
inline constexpr std::string_view kDefaultReportLetters = "IENZD";

// The settings file is read this many bytes at a time: a commented file of
// every key in one or two reads.
inline constexpr std::size_t kSettingsReadSize = 4096;

// tavrin.ini in the working directory, opened for reading; present is
// false when there is none that can be read.
struct SettingsFile {
  platform::FileHandle file;
  bool present = false;
};

SettingsFile OpenSettingsFile();

// What tavrin.ini gave: its values over the defaults, read once and the
// file closed, finding every key of [main] in that one pass, a key with no
// line or an empty value keeping its default; the report letters; whether
// the file was saved as UTF-8 with its mark. The defaults alone when the
// file is not present. Writes nothing to the console: the run writes the
// status line around it.
struct SettingsRead {
  Settings settings;
  Text reportLetters = Text(kDefaultReportLetters);
  bool utf8 = false;
};
SettingsRead ReadSettingsFile(const SettingsFile& file);

// The run's settings from what was read: each directory with its backslash
// and spelt as the system's own names, the report flags from the letters.
// The run fills its Settings so before the FastEcho files are opened and
// only reads them afterwards.
Settings CompleteSettings(SettingsRead read);

// a to z become A to Z; no other byte changes.
Text UpperCaseText(std::string_view text);

// Blanks, an optional sign, then decimal digits up to 2147483647 or "$" and
// hexadecimal digits of a 32-bit pattern; nothing may follow. On failure
// value is 0.
bool TextToInteger(std::string_view text, std::int32_t& value);

}  // namespace tavrin

#endif  // TAVRIN_RUN_SETTINGS_H_
