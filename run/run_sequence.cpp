#include "run/run_sequence.h"

#include <cstdint>
#include <new>
#include <string>

#include "areas/area_reports.h"
#include "areas/area_tables.h"
#include "fastecho/fastecho_files.h"
#include "fastecho/statistics_reset.h"
#include "platform/console.h"
#include "platform/process.h"
#include "report/link_report.h"
#include "report/text_helpers.h"
#include "run/build_stamp.h"
#include "run/console_output.h"
#include "run/failure.h"
#include "run/failure_sites.h"
#include "run/messages.h"
#include "run/settings.h"

namespace tavrin {
namespace {

Text buildDate;
Text buildTime;

void StoreBuildStamp() {
  buildDate = CompiledDate();
  buildTime = CompiledTime();
}

void ShowTitle() {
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
  WriteLine("Compiled at: " + buildDate + " " + buildTime);
}

// One report stage: its status line, and the report when its letter is on.
// name is the report's name in lower case, as in "Making import report.".
void ReportStage(bool enabled, std::string_view name, void (*makeReport)()) {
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

void MakeZeroTrafficReport() {
  MapConfigToStat();
  WriteZeroTrafficReport();
  RestoreConfigRecordNos();
}

void MakeImportReport() {
  FillImportKeys();
  SortStatAreas(1, LoadedStatHeader().areaCount);
  WriteImportReport();
}

void MakeExportReport() {
  FillExportKeys();
  SortStatAreas(1, LoadedStatHeader().areaCount);
  WriteExportReport();
}

void MakeLinkReport() {
  BuildLinkList();
  WriteLinkReport();
  FreeLinkList();
}

// A request for memory that cannot be met, wherever in a step it was made
// (the standard library's and the platform's included), first calls the
// new-handler; the step's handler ends the run at once with error 203 and
// the step's own site, as a work array does whose memory cannot be had. It
// does not throw std::bad_alloc: the exception would need memory of its own,
// which under a tight address-space limit is not there either, and the
// process would abort instead.
template <std::uint32_t kSite>
void OutOfMemoryIn() {
  FailWithRunTimeError(kOutOfMemory, kSite);
}

template <std::uint32_t kSite, typename Step>
void RunStep(Step step) {
  std::set_new_handler(&OutOfMemoryIn<kSite>);
  try {
    step();
  } catch (const std::bad_alloc&) {
    // Thrown without a request to the allocator, such as a new[] of an
    // impossible length.
    OutOfMemoryIn<kSite>();
  }
}

}  // namespace

void RunSequence() {
  RunStep<sites::kTitleMemory>([] {
    // Before anything is opened: a file must not land on a standard stream
    // that was closed at start.
    FailOnError(platform::PrepareConsole(), sites::kConsolePrepare);
    StoreBuildStamp();
    ShowTitle();
  });
  RunStep<sites::kSettingsMemory>([] {
    SetDefaultSettings();
    LoadSettings();
  });
  RunStep<sites::kOpenFilesMemory>(OpenFastEchoFiles);

  RunStep<sites::kAreaTablesBuildMemory>([] {
    ObtainStatAreaTable();
    ObtainConfigAreaTable();
    BuildAreaTables();
  });
  const Settings& settings = CurrentSettings();
  RunStep<sites::kZeroTrafficReportMemory>([&] {
    ReportStage(settings.reportZeroTraffic, "zero traffic", MakeZeroTrafficReport);
  });
  RunStep<sites::kTagWidthMemory>([] {
    MapStatToConfig();
    SetTagWidth(FindTagWidth());
    ReleaseConfigAreaTable();
    ObtainSortKeys();
  });
  RunStep<sites::kImportReportMemory>(
      [&] { ReportStage(settings.reportImport, "import", MakeImportReport); });
  RunStep<sites::kExportReportMemory>(
      [&] { ReportStage(settings.reportExport, "export", MakeExportReport); });
  ReleaseSortKeys();
  ReleaseStatAreaTable();

  RunStep<sites::kLinkReportMemory>([&] {
    ReportStage(settings.reportLinkSystems, "link systems", MakeLinkReport);
  });
  RunStep<sites::kDeadAreasReportMemory>([&] {
    ReportStage(settings.reportDeadAreas, "dead areas", WriteDeadAreasReport);
  });
  RunStep<sites::kResetMemory>([&] {
    if (settings.resetData && !ResetStatistics()) FailWithMessage(kCountsMismatch);
  });

  RunStep<sites::kFinishMemory>([] {
    CloseFastEchoFiles();
    platform::SetConsoleForeground(platform::kLightGrey);
    WriteStatusLine("Finished.");
  });
  platform::EndProcess(0);
}

}  // namespace tavrin
