/*
 * On POSIX builds a lone LF ends a line.
 */
#include "platform/text_file.h"

namespace tavrin::platform {

bool LoneLineFeedEndsLine() { return true; }

}  // namespace tavrin::platform
