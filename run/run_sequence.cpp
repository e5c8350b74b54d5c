#include "run/run_sequence.h"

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

void ZeroTrafficStage() {
  if (!CurrentSettings().reportZeroTraffic) {
    WriteStatusLine("Zero traffic report skipped.");
    return;
  }
  WriteStatusLine("Making zero traffic report.");
  MapConfigToStat();
  WriteZeroTrafficReport();
  RestoreConfigRecordNos();
}

void ImportStage() {
  if (!CurrentSettings().reportImport) {
    WriteStatusLine("Import report skipped.");
    return;
  }
  WriteStatusLine("Making import report.");
  FillImportKeys();
  SortStatAreas(1, LoadedStatHeader().areaCount);
  WriteImportReport();
}

void ExportStage() {
  if (!CurrentSettings().reportExport) {
    WriteStatusLine("Export report skipped.");
    return;
  }
  WriteStatusLine("Making export report.");
  FillExportKeys();
  SortStatAreas(1, LoadedStatHeader().areaCount);
  WriteExportReport();
}

void LinkSystemsStage() {
  if (!CurrentSettings().reportLinkSystems) {
    WriteStatusLine("Link systems report skipped.");
    return;
  }
  WriteStatusLine("Making link systems report.");
  BuildLinkList();
  WriteLinkReport();
  FreeLinkList();
}

void DeadAreasStage() {
  if (!CurrentSettings().reportDeadAreas) {
    WriteStatusLine("Dead areas report skipped.");
    return;
  }
  WriteStatusLine("Making dead areas report.");
  WriteDeadAreasReport();
}

}  // namespace

void RunSequence() {
  platform::PrepareConsole();
  StoreBuildStamp();
  ShowTitle();
  SetDefaultSettings();
  LoadSettings();
  OpenFastEchoFiles();

  ObtainStatAreaTable();
  ObtainConfigAreaTable();
  BuildAreaTables();
  ZeroTrafficStage();
  MapStatToConfig();
  SetTagWidth(FindTagWidth());
  ReleaseConfigAreaTable();
  ObtainSortKeys();
  ImportStage();
  ExportStage();
  ReleaseSortKeys();
  ReleaseStatAreaTable();

  LinkSystemsStage();
  DeadAreasStage();
  if (CurrentSettings().resetData) ResetStatistics();

  CloseFastEchoFiles();
  platform::SetConsoleForeground(platform::kLightGrey);
  WriteStatusLine("Finished.");
  platform::EndProcess(0);
}

}  // namespace tavrin
