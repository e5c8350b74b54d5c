#include "run/messages.h"

#include "fastecho/fastecho_files.h"
#include "platform/process.h"
#include "run/console_output.h"

namespace tavrin {

void ShowMessage(std::uint8_t n) {
  WriteLine(n < kMessageTable.size() ? kMessageTable[n] : std::string_view());
}

void FailWithMessage(std::uint8_t n) {
  ShowMessage(n);
  CloseFastEchoFiles();
  platform::EndProcess(0);
}

}  // namespace tavrin
