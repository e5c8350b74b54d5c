// Sets each of the 16 console colours through the POSIX console, for the
// terminal test to read the bytes a terminal gets: one line per colour,
// the foreground first, then the background.

#include "platform/console.h"

int main() {
  if (tavrin::platform::PrepareConsole() != tavrin::platform::kSuccess) return 1;
  for (int colour = 0; colour < 16; ++colour) {
    tavrin::platform::SetConsoleForeground(colour);
    tavrin::platform::SetConsoleBackground(colour);
    if (tavrin::platform::WriteConsoleText("\r\n") != tavrin::platform::kSuccess) return 1;
  }
  return 0;
}
