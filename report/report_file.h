#ifndef TAVRIN_REPORT_REPORT_FILE_H_
#define TAVRIN_REPORT_REPORT_FILE_H_

#include <string_view>

#include "fastecho/input_files.h"
#include "platform/file_handle.h"

namespace tavrin {

// The reports' file names, as they are created in ReportDir and as the
// posted messages name them.
inline constexpr std::string_view kZeroTrafficReportName = "empty.fst";
inline constexpr std::string_view kImportReportName = "Import.fst";
inline constexpr std::string_view kExportReportName = "export.fst";
inline constexpr std::string_view kLinkReportName = "nodes.fst";
inline constexpr std::string_view kDeadAreasReportName = "dead.fst";

// Creates or replaces the report file fileName (the full path) and returns
// it open for writing, empty. A name that is a link to one of the open
// FastEcho files, or to the file a FastEcho name leads to now, is refused
// as a file that cannot be replaced, before anything is cut; a device or a
// pipe is only opened, with nothing to empty or check. Every failure ends
// the run with the run-time error. ids are the inputs' numbers, asked once
// per run (QueryInputIds).
platform::FileHandle CreateReportFile(std::string_view fileName, const InputFiles& inputs,
                                      const InputIds& ids);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_REPORT_FILE_H_
