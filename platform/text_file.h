#ifndef TAVRIN_PLATFORM_TEXT_FILE_H_
#define TAVRIN_PLATFORM_TEXT_FILE_H_

namespace tavrin::platform {

// Whether an LF that does not follow a CR ends a line of a text file. DOS
// and Windows end lines at CR only (an LF right after it belongs to the
// line end), so there a lone LF is part of the line; a file written by a
// Unix editor ends its lines with LF alone.
bool LoneLineFeedEndsLine();

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_TEXT_FILE_H_
