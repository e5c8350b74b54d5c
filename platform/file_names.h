#ifndef TAVRIN_PLATFORM_FILE_NAMES_H_
#define TAVRIN_PLATFORM_FILE_NAMES_H_

#include <string>
#include <string_view>

namespace tavrin::platform {

// A file or directory name written in UTF-8 (a settings file saved as
// UTF-8), as the system's own file names spell it: on Windows in the ANSI
// code page that every name the program opens is given in; on POSIX
// systems, whose names are bytes, unchanged. A character that the system's
// names cannot hold, or bytes that are no UTF-8, give a name that no file
// has, so that what it names is not found rather than some other file.
std::string SystemNameFromUtf8(std::string_view utf8);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_NAMES_H_
