#include "run/run_sequence.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "base/text_helpers.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/statistics_reset.h"
#include "platform/console.h"
#include "platform/process.h"
#include "report/link_report.h"
#include "run/build_stamp.h"
#include "run/console_output.h"
#include "run/messages.h"
#include "run/settings.h"

namespace tavrin {
namespace {

void ShowTitle(const BuildStamp& stamp) {
  platform::ClearConsoleWindow();
  platform::SetConsoleBackground(platform::kBlack);
  platform::SetConsoleForeground(platform::kWhite);
  WriteText("TAVRN");
  platform::SetConsoleForeground(platform::kLightCyan);
  WriteLine(std::string(18, ' ') + "Fastecho 1.46 Statistics-utility");
  platform::SetConsoleForeground(platform::kYellow);
  WriteLine("Traffic of FastEcho echo areas and links, read from its own files.");
  platform::SetConsoleForeground(platform::kLightGreen);
  WriteLine("Framed text reports; optionally resets the counters afterwards.");
  platform::SetConsoleForeground(platform::kLightGrey);
  WriteLine("Compiled at: " + stamp.date + " " + stamp.time);
}

std::uint8_t MessageFor(FileFault fault) {
  switch (fault) {
    case FileFault::kNone:
      break;
    case FileFault::kConfigFileNotFound:
      return kConfigFileNotFound;
    case FileFault::kDataFileNotFound:
      return kDataFileNotFound;
    case FileFault::kCorruptedConfigFile:
      return kCorruptedConfigFile;
    case FileFault::kWrongConfigContents:
      return kWrongConfigContents;
    case FileFault::kRevisionMismatch:
      return kRevisionMismatch;
    case FileFault::kCorruptedDataFile:
      return kCorruptedDataFile;
    case FileFault::kCountsMismatch:
      return kCountsMismatch;
    case FileFault::kOutOfRange:
      return kOutOfRange;
  }
  return 0;
}

// A checked fault of the FastEcho files: its message where the status line
// stands, then whatever is still open is closed, fastecho.cfg first, and the
// run ends with exit code 0.
[[noreturn]] void EndWithMessage(FileFault fault, FastEchoFiles& files) {
  ShowMessage(MessageFor(fault));
  files.Close();
  platform::EndProcess(0);
}

// Checks the free space, then opens and validates both files, writing the
// two status lines. Returns only with both files open, headers and images
// loaded.
void OpenFastEchoFiles(FastEchoFiles& files, std::string_view fastEchoDir) {
  WriteStatus("Checking free space... ");
  if (!HasEnoughFreeSpace()) {
    ShowMessage(kNotEnoughDriveSpace);
    platform::EndProcess(0);
  }
  WriteLine(" OK. ");

  WriteStatus("Reading FastEcho configuration file...");
  if (const FileFault fault = files.Open(fastEchoDir); fault != FileFault::kNone) {
    EndWithMessage(fault, files);
  }
  WriteLine(" OK.");
  if (const FileFault fault = files.CheckLimits(); fault != FileFault::kNone) {
    EndWithMessage(fault, files);
  }
  files.LoadImages();
}

// One report stage: its status line, and the report when its letter is on.
// name is the report's name in lower case, as in "Making import report.".
template <typename MakeReport>
void ReportStage(bool enabled, std::string_view name, const MakeReport& makeReport) {
  std::string line;
  if (enabled) {
    line = "Making " + std::string(name) + " report.";
  } else {
    line = std::string(name) + " report skipped.";
    line[0] = static_cast<char>(line[0] - 'a' + 'A');
  }
  WriteStatusLine(line);
  if (enabled) makeReport();
}

}  // namespace

void RunSequence() {
  platform::PrepareConsole();
  const BuildStamp stamp = StoreBuildStamp();
  ShowTitle(stamp);
  Settings settings;
  LoadSettings(settings);
  FastEchoFiles files;
  OpenFastEchoFiles(files, settings.fastEchoDir);

  AreaTables tables;
  const PairedAreas paired = BuildAreaTables(files, tables);
  ReportStage(settings.reportZeroTraffic, "zero traffic", [&] {
    WriteZeroTrafficReport(files, paired, settings.reportDir, settings.daysForDeadArea);
  });
  const RankedAreas ranked = RankAreas(files, paired);
  ReportStage(settings.reportImport, "import", [&] {
    WriteImportReport(files, SortByImports(files, ranked), settings.reportDir,
                      settings.includeHidden);
  });
  ReportStage(settings.reportExport, "export", [&] {
    WriteExportReport(files, SortByExports(files, ranked), settings.reportDir);
  });
  ReleaseAreaTables(ranked);

  LinkList links;
  ReportStage(settings.reportLinkSystems, "link systems", [&] {
    BuildLinkList(files, links);
    WriteLinkReport(links, settings.reportDir);
    FreeLinkList(links);
  });
  ReportStage(settings.reportDeadAreas, "dead areas",
              [&] { WriteDeadAreasReport(files, settings.reportDir); });
  if (settings.resetData) ResetStatistics(files, settings.fastEchoDir);

  files.Close();
  platform::SetConsoleForeground(platform::kLightGrey);
  WriteStatusLine("Finished.");
  platform::EndProcess(0);
}

}  // namespace tavrin
