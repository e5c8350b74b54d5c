#include "run/messages.h"

#include "run/console_output.h"

namespace tavrin {

void ShowMessage(std::uint8_t n) {
  WriteLine(n < kMessageTable.size() ? kMessageTable[n] : std::string_view());
}

}  // namespace tavrin
