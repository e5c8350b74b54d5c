#ifndef TAVRIN_REPORT_REPORT_INPUTS_H_
#define TAVRIN_REPORT_REPORT_INPUTS_H_

#include "fastecho/fastecho_files.h"
#include "report/report_table.h"

namespace tavrin {

// The open FastEcho files and their names, which no report may overwrite.
inline ReportInputs ReportInputsOf(const FastEchoFiles& files) {
  return {files.configFile(), files.statFile(), files.configName(), files.statName()};
}

}  // namespace tavrin

#endif  // TAVRIN_REPORT_REPORT_INPUTS_H_
