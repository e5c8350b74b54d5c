#include "report/append_file.h"

#include "base/failure.h"
#include "platform/files.h"

namespace tavrin {

AppendFile OpenAppendFile(std::string_view fileName, const InputFiles& inputs, const InputIds& ids,
                          std::uint32_t site) {
  AppendFile file;
  FailOnError(platform::OpenAppendFile(fileName, file.handle, file.regular), site);
  if (!file.regular) return file;
  bool input = false;
  FailOnError(IsSurelyAnInput(file.handle, inputs, ids, input), site);
  if (input) FailWithRunTimeError(platform::kAccessDenied, site);
  return file;
}

void AppendWhole(const AppendFile& file, std::uint64_t sizeBefore, const std::uint8_t* bytes,
                 std::size_t count, std::uint32_t site) {
  // Where the system cannot append by itself, the write goes where the
  // file ended when its size was asked.
  platform::ErrorNumber error =
      file.regular ? platform::SeekFile(file.handle, sizeBefore) : platform::kSuccess;
  std::size_t done = 0;
  if (error == platform::kSuccess) {
    error = platform::WriteFileBytes(file.handle, bytes, count, done);
  }
  if (error == platform::kSuccess && done == count) return;
  // Best effort: the write's own failure is the one reported.
  if (file.regular) platform::SetFileLength(file.handle, sizeBefore);
  FailWithRunTimeError(error != platform::kSuccess ? error : kShortWrite, site);
}

}  // namespace tavrin
