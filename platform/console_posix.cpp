#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/code_page_437.h"
#include "platform/console_text_posix.h"
#include "platform/support_posix.h"

namespace tavrin::platform {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

constexpr ErrorNumber kWriteFault = 29;

bool ContainsUtf8Name(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = posix::LowerAscii(c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

namespace posix {

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') return ContainsUtf8Name(value);
  }
  return false;
}

}  // namespace posix

namespace {

// A terminal that calls itself dumb, or does not say what it is, would show
// the escape sequences as text.
bool TerminalTakesEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

struct ConsoleMode {
  bool escapes = false;  // clearing and colours are understood
  bool utf8 = false;     // code page 437 must be shown as UTF-8
};

// Decided once: redirection does not change during a run.
const ConsoleMode& Mode() {
  static const ConsoleMode mode = [] {
    ConsoleMode m;
    const bool terminal = isatty(kStandardOutput) == 1;
    m.escapes = terminal && TerminalTakesEscapes();
    m.utf8 = terminal && posix::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                             std::getenv("LANG"));
    return m;
  }();
  return mode;
}

// A standard descriptor that is closed at start would be handed to the next
// file opened, and console text or the error line would land in it. It is
// taken by /dev/null opened for reading, so that writes to it still fail
// as on a closed stream (EBADF).
ErrorNumber OccupyClosedStandardDescriptors() {
  for (int descriptor : {kStandardInput, kStandardOutput, kStandardError}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = posix::OpenRetrying("/dev/null", O_RDONLY | O_NOCTTY);
    if (opened < 0) return posix::ErrorFromErrno(errno);
    // The lowest free number is taken, which is this one; in case it is not.
    if (opened != descriptor) {
      const int moved = dup2(opened, descriptor);
      const int error = errno;
      close(opened);
      if (moved < 0) return posix::ErrorFromErrno(error);
    }
  }
  return kSuccess;
}

// A reader that goes away, or a file-size limit, would otherwise end the
// process with a signal; ignored, the failed write returns EPIPE or EFBIG
// and ends the run with its error line like any other failed write.
void IgnoreWriteSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

ErrorNumber WriteAll(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  const ErrorNumber error = posix::WriteFully(
      descriptor, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), done);
  if (error != kSuccess) return error;
  // Nothing taken and no error: Windows' ERROR_WRITE_FAULT, as its console
  // layer says for the same.
  if (done < bytes.size()) return kWriteFault;
  return kSuccess;
}

// Clearing and colours exist only on a terminal; in a pipe or file they
// would be noise. Their failures are not reported.
void WriteControl(const std::string& sequence) {
  if (Mode().escapes) WriteAll(kStandardOutput, sequence);
}

// A terminal keeps the last colours set after the program has ended: the
// shell's prompt and whatever runs next would come in them.
void ResetTerminalAttributes() { WriteAll(kStandardOutput, "\x1b[0m"); }

// A colour on a terminal, and from the first one on, the reset of the
// terminal's attributes when the process ends, after its last line however
// the run ends (every end goes through exit).
void WriteColour(const std::string& sequence) {
  if (!Mode().escapes) return;
  static const bool registered = std::atexit(ResetTerminalAttributes) == 0;
  static_cast<void>(registered);
  WriteAll(kStandardOutput, sequence);
}

// Windows colour bits are 1 blue, 2 green, 4 red, 8 bright; ANSI numbers
// its colours with red, green, blue as bits 1, 2, 4.
int AnsiColourCode(int colour, int normalBase, int brightBase) {
  const int ansi = ((colour & 4) ? 1 : 0) | ((colour & 2) ? 2 : 0) | ((colour & 1) ? 4 : 0);
  return ((colour & 8) ? brightBase : normalBase) + ansi;
}

bool IsConsoleColour(int colour) { return colour >= 0 && colour <= 15; }

}  // namespace

ErrorNumber PrepareConsole() {
  const ErrorNumber error = OccupyClosedStandardDescriptors();
  if (error != kSuccess) return error;
  IgnoreWriteSignals();
  // A terminal keeps its own colours until we set one, so the starting
  // colours need no recording.
  Mode();
  if (isatty(kStandardInput) == 1) tcflush(kStandardInput, TCIFLUSH);
  return kSuccess;
}

void ClearConsoleWindow() { WriteControl("\x1b[2J\x1b[H"); }

void SetConsoleForeground(int colour) {
  if (!IsConsoleColour(colour)) return;
  WriteColour("\x1b[" + std::to_string(AnsiColourCode(colour, 30, 90)) + "m");
}

void SetConsoleBackground(int colour) {
  if (!IsConsoleColour(colour)) return;
  WriteColour("\x1b[" + std::to_string(AnsiColourCode(colour, 40, 100)) + "m");
}

ErrorNumber WriteConsoleText(std::string_view text) {
  if (Mode().utf8) return WriteAll(kStandardOutput, Cp437ToUtf8(text));
  return WriteAll(kStandardOutput, text);
}

ErrorNumber WriteStandardError(std::string_view text) { return WriteAll(kStandardError, text); }

}  // namespace tavrin::platform
