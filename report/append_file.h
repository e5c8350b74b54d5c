#ifndef TAVRIN_REPORT_APPEND_FILE_H_
#define TAVRIN_REPORT_APPEND_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fastecho/input_files.h"
#include "platform/file_handle.h"

namespace tavrin {

struct AppendFile {
  platform::FileHandle handle;
  // A file on a disk, rather than a device or a pipe, which has no end to
  // seek to, nothing to cut back and nothing to flush.
  bool regular = false;
};

// Opens fileName (the path as given) for appending, creating it when it is
// missing, with the reports' guards: a name that is a link to one of the
// open FastEcho files, or to the file a FastEcho name leads to now, is
// refused before anything is written, and a block device is refused; a
// device or a pipe is only opened. Every failure ends the run with the
// run-time error at site. ids are the inputs' numbers (QueryInputIds).
AppendFile OpenAppendFile(std::string_view fileName, const InputFiles& inputs, const InputIds& ids,
                          std::uint32_t site);

// Appends count bytes in one write to a file opened by OpenAppendFile whose
// size was sizeBefore. A write that fails or stores only part of them
// leaves the file cut back to sizeBefore and ends the run with the run-time
// error at site, kShortWrite for a short one, so that no reader ever finds
// half a record.
void AppendWhole(const AppendFile& file, std::uint64_t sizeBefore, const std::uint8_t* bytes,
                 std::size_t count, std::uint32_t site);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_APPEND_FILE_H_
