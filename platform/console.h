#ifndef TAVRIN_PLATFORM_CONSOLE_H_
#define TAVRIN_PLATFORM_CONSOLE_H_

#include <string_view>

#include "platform/error.h"

namespace tavrin::platform {

// The 16 colours of the text console, by number.
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// The first call of a run. Makes the standard streams safe to run with (a
// stream closed at start stays closed, but no file opened later can take its
// place), takes the console's current colours as the starting colours and
// discards keystrokes already waiting. Fails only when the standard streams
// cannot be made safe; the run must then end before it opens any file.
ErrorNumber PrepareConsole();

// Clears the visible window to blanks in the current colours and homes the
// cursor. Colour and clearing calls do nothing when the output is not a
// console; their failures are never reported.
void ClearConsoleWindow();
// On a POSIX terminal the first colour set also has the terminal's
// attributes reset when the process ends, after its last line; a Windows
// console keeps the colours the program leaves.
void SetConsoleForeground(int colour);  // keeps the background
void SetConsoleBackground(int colour);  // keeps the foreground

// Writes code-page-437 text to standard output, flushed at once.
ErrorNumber WriteConsoleText(std::string_view text);

// Writes to the standard error stream, flushed at once.
ErrorNumber WriteStandardError(std::string_view text);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_CONSOLE_H_
