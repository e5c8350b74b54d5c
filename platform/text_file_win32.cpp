#include "platform/text_file.h"

namespace tavrin::platform {

bool LoneLineFeedEndsLine() { return false; }

std::string_view TextLineEnd() { return "\r\n"; }

}  // namespace tavrin::platform
