#ifndef TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_
#define TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_

// The pure parts of the POSIX console, for console_posix.cpp and its test
// only: how code-page-437 text is shown on a UTF-8 terminal, and when a
// terminal is taken to be one.

#include <string>
#include <string_view>

namespace tavrin::platform::posix {

// Every byte as the UTF-8 of its code-page-437 character. Bytes below 0x80
// stay as they are, control bytes included, so CR LF keep their meaning.
std::string Cp437ToUtf8(std::string_view text);

// Whether the locale that governs character handling is UTF-8: the first of
// LC_ALL, LC_CTYPE and LANG that is set (not null) and not empty decides,
// by naming "utf-8" or "utf8" in any case. Unset variables are nullptr.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace tavrin::platform::posix

#endif  // TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_
