#include "base/failure.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/process.h"

namespace tavrin {

void FailWithRunTimeError(platform::ErrorNumber number, std::uint32_t site) {
  // Console text is never held back, so there is nothing left to flush. The
  // line itself may fail to go out too; the exit code still tells.
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %lu at %08lX TID=1.\r\n",
                static_cast<unsigned long>(number),
                static_cast<unsigned long>(site));
  platform::WriteStandardError(line);
  platform::EndProcess(static_cast<int>(number));
}

}  // namespace tavrin
