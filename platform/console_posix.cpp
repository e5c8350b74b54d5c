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

#include "platform/console_text_posix.h"
#include "platform/support_posix.h"

namespace tavrin::platform {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

constexpr ErrorNumber kWriteFault = 29;

// Code points of the upper half of code page 437: accented letters, box
// drawing, Greek and mathematical signs.
constexpr std::array<std::uint16_t, 128> kCp437UpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Every byte's code point. The lower half stays as it is: ASCII, and the
// control bytes (CR, LF, ...) keep their control meaning on a terminal.
constexpr std::array<std::uint16_t, 256> MakeCp437Table() {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t i = 0; i < 128; ++i) {
    table[i] = static_cast<std::uint16_t>(i);
    table[128 + i] = kCp437UpperHalf[i];
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCp437 = MakeCp437Table();

void AppendUtf8(std::uint16_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

bool ContainsUtf8Name(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = posix::LowerAscii(c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

namespace posix {

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) AppendUtf8(kCp437[static_cast<unsigned char>(c)], out);
  return out;
}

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
  if (Mode().utf8) return WriteAll(kStandardOutput, posix::Cp437ToUtf8(text));
  return WriteAll(kStandardOutput, text);
}

ErrorNumber WriteStandardError(std::string_view text) { return WriteAll(kStandardError, text); }

}  // namespace tavrin::platform
