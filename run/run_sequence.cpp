#include "run/run_sequence.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "areas/counts_csv.h"
#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/text_helpers.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/statistics_reset.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"
#include "report/link_report.h"
#include "run/build_stamp.h"
#include "run/command_line.h"
#include "run/console_output.h"
#include "run/drive_space.h"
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

Message MessageFor(FileFault fault) {
  switch (fault) {
    case FileFault::kNone:
      break;
    case FileFault::kConfigFileNotFound:
      return Message::kConfigFileNotFound;
    case FileFault::kDataFileNotFound:
      return Message::kDataFileNotFound;
    case FileFault::kCorruptedConfigFile:
      return Message::kCorruptedConfigFile;
    case FileFault::kWrongConfigContents:
      return Message::kWrongConfigContents;
    case FileFault::kRevisionMismatch:
      return Message::kRevisionMismatch;
    case FileFault::kCorruptedDataFile:
      return Message::kCorruptedDataFile;
    case FileFault::kCountsMismatch:
      return Message::kCountsMismatch;
    case FileFault::kOutOfRange:
      return Message::kOutOfRange;
  }
  return Message::kOk;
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
// two status lines, and takes the run's turn. Returns only with both files
// open, headers and fast paths loaded.
void OpenFastEchoFiles(FastEchoFiles& files, const Settings& settings) {
  WriteStatus("Checking free space... ");
  if (!HasEnoughFreeSpace()) {
    ShowMessage(Message::kNotEnoughDriveSpace);
    platform::EndProcess(0);
  }
  WriteLine(" OK. ");

  WriteStatus("Reading FastEcho configuration file...");
  if (const FileFault fault = files.Open(settings.fastEchoDir); fault != FileFault::kNone) {
    EndWithMessage(fault, files);
  }
  WriteLine(" OK.");
  if (const FileFault fault = files.stat.CheckLimits(); fault != FileFault::kNone) {
    EndWithMessage(fault, files);
  }
  // Runs take turns for all they read and write, so that no report shows
  // another run's reset half done, nor two states of the file. Once the
  // files are validated, so that a damaged file is shown at once rather
  // than after a wait; before the fast paths, which hold what the reports
  // read.
  files.stat.TakeTurn(settings.resetData);
  files.config.LoadRecords();
  files.stat.LoadImage();
}

// Reads tavrin.ini, or takes the defaults where there is none, writing the
// settings status line around it.
Settings LoadSettings() {
  WriteLine();
  const SettingsFile file = OpenSettingsFile();
  if (!file.present) {
    WriteStatus("TAVRIN.INI not found. ");
    ShowMessage(Message::kStartingWithDefaults);
  } else {
    WriteStatus("Reading TAVRIN.INI...");
  }
  SettingsRead read = ReadSettingsFile(file);
  if (file.present) WriteLine(" OK.");
  return CompleteSettings(std::move(read));
}

// One report stage: its status line, making or skipped, and the report when
// its letter is on.
template <typename MakeReport>
void ReportStage(bool enabled, std::string_view making, std::string_view skipped,
                 const MakeReport& makeReport) {
  WriteStatusLine(enabled ? making : skipped);
  if (enabled) makeReport();
}

// A request for memory that cannot be met, wherever in a step it was made
// (the standard library's and the platform's included), first calls the
// new-handler; the step's handler ends the run at once with error 203 and
// the step's own site, as a work array does whose memory cannot be had. It
// does not throw std::bad_alloc: the exception would need memory of its own,
// which under a tight address-space limit is not there either, and the
// process would abort instead.
template <std::uint32_t kSite>
[[noreturn]] void OutOfMemoryIn() {
  FailWithRunTimeError(kOutOfMemory, kSite);
}

// Runs step with the out-of-memory end at kSite; returns what step returns.
template <std::uint32_t kSite, typename Step>
auto RunStep(const Step& step) {
  std::set_new_handler(&OutOfMemoryIn<kSite>);
  try {
    return step();
  } catch (const std::bad_alloc&) {
    // Thrown without a request to the allocator, such as a new[] of an
    // impossible length.
    OutOfMemoryIn<kSite>();
  }
}

}  // namespace

void RunSequence(int argc, const char* const* argv) {
  if (const Request request = RequestFromCommandLine(argc, argv); request != Request::kRunJob) {
    RunStep<sites::kTitleMemory>(
        [&] { WriteText(request == Request::kShowHelp ? HelpText() : VersionText()); });
    platform::EndProcess(0);
  }

  // The run's state; none of it asks for memory before its step fills it.
  BuildStamp stamp;
  Settings settings;
  FastEchoFiles files;
  AreaTables tables;
  LinkList links;

  RunStep<sites::kTitleMemory>([&] {
    // Before anything is opened: a file must not land on a standard stream
    // that was closed at start.
    FailOnError(platform::PrepareConsole(), sites::kConsolePrepare);
    stamp = StoreBuildStamp();
    ShowTitle(stamp);
  });
  RunStep<sites::kSettingsMemory>([&] { settings = LoadSettings(); });
  RunStep<sites::kOpenFilesMemory>([&] { OpenFastEchoFiles(files, settings); });
  // Asked once: every report is checked against them.
  InputIds inputIds;
  FailOnError(QueryInputIds(files.inputs(), inputIds), sites::kReportIdentity);

  PairedAreas paired =
      RunStep<sites::kAreaTablesBuildMemory>([&] { return BuildAreaTables(files, tables); });
  RunStep<sites::kZeroTrafficReportMemory>([&] {
    ReportStage(settings.reportZeroTraffic, "Making zero traffic report.",
                "Zero traffic report skipped.", [&] {
                  WriteZeroTrafficReport(files, paired, settings.reportDir,
                                         settings.daysForDeadArea, inputIds);
                });
  });
  RankedAreas ranked =
      RunStep<sites::kTagWidthMemory>([&] { return RankAreas(files, std::move(paired)); });
  RunStep<sites::kImportReportMemory>([&] {
    ReportStage(settings.reportImport, "Making import report.", "Import report skipped.", [&] {
      WriteImportReport(files, SortByImports(files, ranked), settings.reportDir,
                        settings.includeHidden, inputIds);
    });
  });
  RunStep<sites::kExportReportMemory>([&] {
    ReportStage(settings.reportExport, "Making export report.", "Export report skipped.", [&] {
      WriteExportReport(files, SortByExports(files, ranked), settings.reportDir, inputIds);
    });
  });
  ReleaseAreaTables(std::move(ranked));

  RunStep<sites::kLinkReportMemory>([&] {
    ReportStage(settings.reportLinkSystems, "Making link systems report.",
                "Link systems report skipped.", [&] {
                  BuildLinkList(files, links);
                  WriteLinkReport(files, links, settings.reportDir, inputIds);
                  FreeLinkList(links);
                });
  });
  RunStep<sites::kDeadAreasReportMemory>([&] {
    ReportStage(settings.reportDeadAreas, "Making dead areas report.", "Dead areas report skipped.",
                [&] { WriteDeadAreasReport(files, settings.reportDir, inputIds); });
  });
  // The counts where the reset would clear them; a failure keeps them.
  RunStep<sites::kCountsCsvMemory>([&] {
    if (settings.csvFile.empty()) return;
    AppendCountsCsv(files, settings.csvFile, inputIds, platform::CurrentTimeUtc(),
                    settings.resetData);
  });
  RunStep<sites::kResetMemory>([&] {
    if (!settings.resetData) return;
    if (const FileFault fault =
            ResetStatistics(files.stat, files.config.handle(), files.config.name());
        fault != FileFault::kNone) {
      EndWithMessage(fault, files);
    }
  });

  RunStep<sites::kFinishMemory>([&] {
    files.Close();
    platform::SetConsoleForeground(platform::kLightGrey);
    WriteStatusLine("Finished.");
  });
  platform::EndProcess(0);
}

}  // namespace tavrin
