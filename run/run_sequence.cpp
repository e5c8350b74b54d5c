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
#include "run/run_log.h"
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

// A message where the status line stands, then whatever is still open is
// closed, fastecho.cfg first, and the run ends with the exit code of a
// message (0 unless the settings choose one). With a log the files are
// closed before its line, which then tells of a failed close too, and the
// line comes before the message.
[[noreturn]] void EndWithMessage(Message message, FastEchoFiles& files, const Settings& settings,
                                 RunLog& log) {
  if (log.on()) {
    files.Close();
    log.Write({.outcome = RunEnd::Outcome::kMessage, .message = message});
  }
  ShowMessage(message);
  files.Close();
  platform::EndProcess(settings.messageExitCode);
}

// A checked fault of the FastEcho files, as its message.
[[noreturn]] void EndWithMessage(FileFault fault, FastEchoFiles& files, const Settings& settings,
                                 RunLog& log) {
  EndWithMessage(MessageFor(fault), files, settings, log);
}

// The backup could not be made and the settings want one before the
// counters are cleared: nothing of fastecho.dat has been written. The run
// ends as a message does, its line in the closing line's place and colour.
[[noreturn]] void EndWithCountersKept(FastEchoFiles& files, const Settings& settings, RunLog& log) {
  files.Close();
  log.Write({.outcome = RunEnd::Outcome::kNotReset});
  platform::SetConsoleForeground(platform::kLightGrey);
  WriteStatusLine("Backup failed, counters not reset.");
  platform::EndProcess(settings.messageExitCode);
}

// Checks the free space, then opens and validates both files, writing the
// two status lines, and takes the run's turn. Returns only with both files
// open, headers and fast paths loaded, and their counts in the record.
void OpenFastEchoFiles(FastEchoFiles& files, const Settings& settings, RunRecord& record,
                       RunLog& log) {
  WriteStatus("Checking free space... ");
  if (!HasEnoughFreeSpace()) EndWithMessage(Message::kNotEnoughDriveSpace, files, settings, log);
  WriteLine(" OK. ");

  WriteStatus("Reading FastEcho configuration file...");
  if (const FileFault fault = files.Open(settings.fastEchoDir); fault != FileFault::kNone) {
    EndWithMessage(fault, files, settings, log);
  }
  WriteLine(" OK.");
  if (const FileFault fault = files.stat.CheckLimits(); fault != FileFault::kNone) {
    EndWithMessage(fault, files, settings, log);
  }
  record.SetCounts(files.stat.header().nodeCount, files.stat.header().areaCount);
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
// its letter is on, then noted in the record as made.
template <typename MakeReport>
void ReportStage(bool enabled, char letter, std::string_view making, std::string_view skipped,
                 RunRecord& record, const MakeReport& makeReport) {
  WriteStatusLine(enabled ? making : skipped);
  if (!enabled) return;
  makeReport();
  record.AddReport(letter);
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
  // The run's one instant, taken once: every line and row it writes shows
  // the same.
  RunRecord record(platform::CurrentTimeUtc());
  BuildStamp stamp;
  Settings settings;
  FastEchoFiles files;
  InputIds inputIds;
  AreaTables tables;
  LinkList links;

  RunStep<sites::kTitleMemory>([&] {
    // Before anything is opened: a file must not land on a standard stream
    // that was closed at start.
    FailOnError(platform::PrepareConsole(), sites::kConsolePrepare);
    stamp = StoreBuildStamp();
    ShowTitle(stamp);
  });
  RunLog log = RunStep<sites::kSettingsMemory>([&] {
    settings = LoadSettings();
    return RunLog(settings, record, files, inputIds);
  });
  log.WatchRunTimeErrors();
  RunStep<sites::kOpenFilesMemory>([&] { OpenFastEchoFiles(files, settings, record, log); });
  // Asked once: every report is checked against them.
  FailOnError(QueryInputIds(files.inputs(), inputIds), sites::kReportIdentity);

  PairedAreas paired =
      RunStep<sites::kAreaTablesBuildMemory>([&] { return BuildAreaTables(files, tables); });
  RunStep<sites::kZeroTrafficReportMemory>([&] {
    ReportStage(settings.reportZeroTraffic, 'Z', "Making zero traffic report.",
                "Zero traffic report skipped.", record, [&] {
                  WriteZeroTrafficReport(files, paired, settings.reportDir,
                                         settings.daysForDeadArea, inputIds);
                });
  });
  RankedAreas ranked =
      RunStep<sites::kTagWidthMemory>([&] { return RankAreas(files, std::move(paired)); });
  RunStep<sites::kImportReportMemory>([&] {
    ReportStage(settings.reportImport, 'I', "Making import report.", "Import report skipped.",
                record, [&] {
                  WriteImportReport(files, SortByImports(files, ranked), settings.reportDir,
                                    settings.includeHidden, inputIds);
                });
  });
  RunStep<sites::kExportReportMemory>([&] {
    ReportStage(
        settings.reportExport, 'E', "Making export report.", "Export report skipped.", record, [&] {
          WriteExportReport(files, SortByExports(files, ranked), settings.reportDir, inputIds);
        });
  });
  ReleaseAreaTables(std::move(ranked));

  RunStep<sites::kLinkReportMemory>([&] {
    ReportStage(settings.reportLinkSystems, 'N', "Making link systems report.",
                "Link systems report skipped.", record, [&] {
                  BuildLinkList(files, links);
                  WriteLinkReport(files, links, settings.reportDir, inputIds);
                  FreeLinkList(links);
                });
  });
  RunStep<sites::kDeadAreasReportMemory>([&] {
    ReportStage(settings.reportDeadAreas, 'D', "Making dead areas report.",
                "Dead areas report skipped.", record,
                [&] { WriteDeadAreasReport(files, settings.reportDir, inputIds); });
  });
  // The reset in its steps, with the counts file between the backup and the
  // first cleared chunk: its failure then keeps every counter, and the rows
  // of a run that resets are the counts it clears.
  StatisticsReset reset(files.stat, files.config.handle(), files.config.name());
  // A changed fastecho.dat stops the reset wherever it is found.
  const auto stopped = [&](FileFault fault) {
    record.reset = ResetOutcome::kStopped;
    EndWithMessage(fault, files, settings, log);
  };
  bool clear = false;
  RunStep<sites::kResetMemory>([&] {
    if (!settings.resetData) return;
    if (const FileFault fault = reset.Begin(); fault != FileFault::kNone) stopped(fault);
    BackupOutcome backup = BackupOutcome::kFailed;
    const FileFault backupFault = reset.BackUp(backup);
    record.backup = backup;
    if (backupFault != FileFault::kNone) stopped(backupFault);
    // A run that may not lose the period's counts without a copy of them
    // keeps them.
    clear = backup != BackupOutcome::kFailed || !settings.resetNeedsBackup;
  });
  RunStep<sites::kCountsCsvMemory>([&] {
    if (!settings.csvFile.empty()) {
      AppendCountsCsv(files, settings.csvFile, inputIds, record.time(), clear);
    }
  });
  RunStep<sites::kResetMemory>([&] {
    if (!settings.resetData) return;
    if (!clear) {
      record.reset = ResetOutcome::kRefused;
      // Says so where the closing line would stand.
      EndWithCountersKept(files, settings, log);
    }
    if (const FileFault fault = reset.ClearCounters(); fault != FileFault::kNone) stopped(fault);
    record.reset = ResetOutcome::kDone;
  });

  RunStep<sites::kFinishMemory>([&] {
    files.Close();
    // After the files are closed, so that it tells of a failed close too,
    // and before the closing line, which a log that cannot be written must
    // never follow.
    log.Write({.outcome = RunEnd::Outcome::kFinished});
    platform::SetConsoleForeground(platform::kLightGrey);
    WriteStatusLine("Finished.");
  });
  platform::EndProcess(0);
}

}  // namespace tavrin
