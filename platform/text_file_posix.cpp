#include "platform/text_file.h"

namespace tavrin::platform {

bool LoneLineFeedEndsLine() { return true; }

std::string_view TextLineEnd() { return "\n"; }

}  // namespace tavrin::platform
