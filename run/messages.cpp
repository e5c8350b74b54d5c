/*
 * Finds a message's text by its number and writes it as a line.
 */
#include "run/messages.h"

#include "run/console_output.h"

namespace tavrin {

std::string_view MessageText(Message message) {
  const auto n = static_cast<std::size_t>(message);
  // A number of 14 or more gives an empty text.
  return n < kMessageTable.size() ? kMessageTable[n] : std::string_view();
}

void ShowMessage(Message message) { WriteLine(MessageText(message)); }

}  // namespace tavrin
