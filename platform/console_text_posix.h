#ifndef TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_
#define TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_

// The pure parts of the POSIX console, for console_posix.cpp and its test
// only: when a terminal is taken to be a UTF-8 one, on which code-page-437
// text is shown through Cp437ToUtf8 (code_page_437.h).

namespace tavrin::platform::posix {

// Whether the locale that governs character handling is UTF-8: the first of
// LC_ALL, LC_CTYPE and LANG that is set (not null) and not empty decides,
// by naming "utf-8" or "utf8" in any case. Unset variables are nullptr.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace tavrin::platform::posix

#endif  // TAVRIN_PLATFORM_CONSOLE_TEXT_POSIX_H_
