#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/support_win32.h"

namespace tavrin::platform {

namespace {

constexpr WORD kForegroundBits = 0x000F;
constexpr WORD kBackgroundBits = 0x00F0;

// Light grey on black, what a console has when nobody changed it; kept when
// the output is redirected and there are no console colours to read.
constexpr WORD kDefaultAttributes = 0x0007;

// A single WriteFile is kept well below what any handle type accepts.
constexpr std::size_t kMaxWriteChunk = 0x8000;

// Colours are tracked here rather than read back before every change, so a
// redirected output still has well-defined colours to clear with.
WORD currentAttributes = kDefaultAttributes;

HANDLE OutputHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

void ApplyAttributes(WORD attributes) {
  currentAttributes = attributes;
  SetConsoleTextAttribute(OutputHandle(), attributes);
}

// WriteFile sends the bytes as they are; a console shows them in its output
// code page, which for our users is 437, and a file or pipe gets them
// untouched, with no line-end translation.
ErrorNumber WriteAllBytes(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return kInvalidHandle;
  }
  while (!text.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min(text.size(), kMaxWriteChunk));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr)) {
      return win32::LastErrorNumber();
    }
    // A handle that takes nothing without an error would loop for ever.
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return kSuccess;
}

}  // namespace

void PrepareConsole() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(OutputHandle(), &info)) {
    currentAttributes = info.wAttributes;
  }
  FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

void ClearConsoleWindow() {
  HANDLE output = OutputHandle();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  // Row by row: the visible window may be narrower than the buffer.
  DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (int row = window.Top; row <= window.Bottom; ++row) {
    COORD start = {window.Left, static_cast<SHORT>(row)};
    DWORD done = 0;
    FillConsoleOutputCharacterA(output, ' ', width, start, &done);
    FillConsoleOutputAttribute(output, currentAttributes, width, start, &done);
  }
  SetConsoleCursorPosition(output, COORD{window.Left, window.Top});
}

void SetConsoleForeground(int colour) {
  WORD nibble = static_cast<WORD>(colour) & kForegroundBits;
  ApplyAttributes(
      static_cast<WORD>((currentAttributes & ~kForegroundBits) | nibble));
}

void SetConsoleBackground(int colour) {
  WORD nibble = static_cast<WORD>(colour << 4) & kBackgroundBits;
  ApplyAttributes(
      static_cast<WORD>((currentAttributes & ~kBackgroundBits) | nibble));
}

ErrorNumber WriteConsoleText(std::string_view text) {
  return WriteAllBytes(OutputHandle(), text);
}

ErrorNumber WriteStandardError(std::string_view text) {
  return WriteAllBytes(GetStdHandle(STD_ERROR_HANDLE), text);
}

}  // namespace tavrin::platform
