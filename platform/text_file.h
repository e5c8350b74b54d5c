#ifndef TAVRIN_PLATFORM_TEXT_FILE_H_
#define TAVRIN_PLATFORM_TEXT_FILE_H_

#include <string_view>

namespace tavrin::platform {

// Whether an LF that does not follow a CR ends a line of a text file. DOS
// and Windows end lines at CR only (an LF right after it belongs to the
// line end), so there a lone LF is part of the line; a file written by a
// Unix editor ends its lines with LF alone.
bool LoneLineFeedEndsLine();

// The line end of text files this system's own tools write: LF on POSIX,
// CR LF on Windows. Text that scripts read (the help, the version) ends its
// lines with it, so that "$(tavrin --version)" holds no stray CR.
std::string_view TextLineEnd();

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_TEXT_FILE_H_
