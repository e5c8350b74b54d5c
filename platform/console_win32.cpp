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

// The standard handles as found at start; INVALID_HANDLE_VALUE for one that
// was not valid then. A parent may pass values that mean nothing in this
// process, and a handle opened later could get such a value: asking
// GetStdHandle anew would then write console text into that file.
HANDLE standardInput = INVALID_HANDLE_VALUE;
HANDLE standardOutput = INVALID_HANDLE_VALUE;
HANDLE standardError = INVALID_HANDLE_VALUE;
bool standardHandlesTaken = false;

HANDLE ValidStandardHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // GetFileType says FILE_TYPE_UNKNOWN for a pipe-less odd object too; only
  // the error tells a handle that means nothing here.
  SetLastError(ERROR_SUCCESS);
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != ERROR_SUCCESS) {
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Once, at the first console call: PrepareConsole in a run, the first
// write when help is asked for, which prepares nothing.
void TakeStandardHandles() {
  if (standardHandlesTaken) return;
  standardHandlesTaken = true;
  standardInput = ValidStandardHandle(STD_INPUT_HANDLE);
  standardOutput = ValidStandardHandle(STD_OUTPUT_HANDLE);
  standardError = ValidStandardHandle(STD_ERROR_HANDLE);
}

HANDLE OutputHandle() { return standardOutput; }

void ApplyAttributes(WORD attributes) {
  currentAttributes = attributes;
  if (OutputHandle() != INVALID_HANDLE_VALUE) {
    SetConsoleTextAttribute(OutputHandle(), attributes);
  }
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

ErrorNumber PrepareConsole() {
  TakeStandardHandles();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (standardOutput != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(standardOutput, &info)) {
    currentAttributes = info.wAttributes;
  }
  if (standardInput != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(standardInput);
  return kSuccess;
}

void ClearConsoleWindow() {
  HANDLE output = OutputHandle();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) {
    return;
  }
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
  ApplyAttributes(static_cast<WORD>((currentAttributes & ~kForegroundBits) | nibble));
}

void SetConsoleBackground(int colour) {
  WORD nibble = static_cast<WORD>(colour << 4) & kBackgroundBits;
  ApplyAttributes(static_cast<WORD>((currentAttributes & ~kBackgroundBits) | nibble));
}

ErrorNumber WriteConsoleText(std::string_view text) {
  TakeStandardHandles();
  return WriteAllBytes(OutputHandle(), text);
}

ErrorNumber WriteStandardError(std::string_view text) {
  TakeStandardHandles();
  return WriteAllBytes(standardError, text);
}

}  // namespace tavrin::platform
