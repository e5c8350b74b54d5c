#include "platform/file_names.h"

#include <windows.h>

#include <climits>
#include <string>

namespace tavrin::platform {

namespace {

// No Windows file name may hold a control character: a name with one is
// refused by every open and create (ERROR_INVALID_NAME), so it is found
// nowhere, on any drive.
constexpr char kNoNameHasThis = '\x01';

// In place of the first byte, so that the name grows no longer.
std::string NameFoundNowhere(std::string_view utf8) {
  std::string name(utf8);
  name[0] = kNoNameHasThis;
  return name;
}

}  // namespace

std::string SystemNameFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::string();  // the working directory
  // Where the ANSI code page is UTF-8 itself (an option of Windows 10), the
  // name is already the system's.
  if (GetACP() == CP_UTF8) return std::string(utf8);
  if (utf8.size() > INT_MAX) return NameFoundNowhere(utf8);
  const int length = static_cast<int>(utf8.size());
  const int wide =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide <= 0) return NameFoundNowhere(utf8);
  std::wstring unicode(static_cast<std::size_t>(wide), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, unicode.data(),
                          wide) != wide) {
    return NameFoundNowhere(utf8);
  }
  // No best fit: a character the code page lacks must not turn into a
  // look-alike (an Omega into an O) that names another folder. Each such
  // character becomes the control character instead, and usedDefault says
  // that there was one.
  const char defaultChar[] = {kNoNameHasThis, '\0'};
  BOOL usedDefault = FALSE;
  const int narrow = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide,
                                         nullptr, 0, defaultChar, &usedDefault);
  if (narrow <= 0) return NameFoundNowhere(utf8);
  std::string ansi(static_cast<std::size_t>(narrow), '\0');
  usedDefault = FALSE;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide, ansi.data(), narrow,
                          defaultChar, &usedDefault) != narrow) {
    return NameFoundNowhere(utf8);
  }
  if (usedDefault && ansi.find(kNoNameHasThis) == std::string::npos) return NameFoundNowhere(utf8);
  return ansi;
}

}  // namespace tavrin::platform
