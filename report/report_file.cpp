#include "report/report_file.h"

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/files.h"

namespace tavrin {

platform::FileHandle CreateReportFile(std::string_view fileName, const InputFiles& inputs,
                                      const InputIds& ids) {
  platform::FileHandle file;
  bool regular = false;
  FailOnError(platform::OpenOutputFile(fileName, file, regular), sites::kReportCreate);
  // A device or a pipe (a link to /dev/null, say) is only written: it has
  // nothing to empty, and a FastEcho file is always a regular file.
  if (!regular) return file;
  bool input = false;
  FailOnError(IsSurelyAnInput(file, inputs, ids, input), sites::kReportIdentity);
  if (input) FailWithRunTimeError(platform::kAccessDenied, sites::kReportCreate);
  FailOnError(platform::TruncateFile(file), sites::kReportTruncate);
  return file;
}

}  // namespace tavrin
