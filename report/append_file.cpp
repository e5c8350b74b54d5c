#include "report/append_file.h"

#include "base/failure.h"
#include "platform/files.h"

namespace tavrin {

platform::FileHandle OpenAppendFile(std::string_view fileName, const InputFiles& inputs,
                                    const InputIds& ids, std::uint32_t site) {
  platform::FileHandle file;
  bool regular = false;
  FailOnError(platform::OpenAppendFile(fileName, file, regular), site);
  if (!regular) return file;
  bool input = false;
  FailOnError(IsSurelyAnInput(file, inputs, ids, input), site);
  if (input) FailWithRunTimeError(platform::kAccessDenied, site);
  return file;
}

void AppendWhole(platform::FileHandle file, std::uint64_t sizeBefore, const std::uint8_t* bytes,
                 std::size_t count, std::uint32_t site) {
  // Where the system cannot append by itself, the write goes where the
  // file ended when its size was asked.
  platform::ErrorNumber error = platform::SeekFile(file, sizeBefore);
  std::size_t done = 0;
  if (error == platform::kSuccess) error = platform::WriteFileBytes(file, bytes, count, done);
  if (error == platform::kSuccess && done == count) return;
  // Best effort: the write's own failure is the one reported.
  platform::SetFileLength(file, sizeBefore);
  FailWithRunTimeError(error != platform::kSuccess ? error : kShortWrite, site);
}

}  // namespace tavrin
