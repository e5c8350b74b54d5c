/*
 * On Windows builds a lone LF stays within its line.
 */
#include "platform/text_file.h"

namespace tavrin::platform {

bool LoneLineFeedEndsLine() { return false; }

}  // namespace tavrin::platform
