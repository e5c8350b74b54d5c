#include "platform/file_names.h"

namespace tavrin::platform {

// Linux names are bytes: a UTF-8 name is what the file system holds.
std::string SystemNameFromUtf8(std::string_view utf8) { return std::string(utf8); }

}  // namespace tavrin::platform
