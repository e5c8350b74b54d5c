#ifndef TAVRIN_PLATFORM_FILE_COPY_H_
#define TAVRIN_PLATFORM_FILE_COPY_H_

#include <string_view>

#include "platform/error.h"

namespace tavrin::platform {

// Copies the bytes of an existing file to target, replacing an existing
// target. A read-only target is not replaced: kAccessDenied.
ErrorNumber CopyFileReplacing(std::string_view source, std::string_view target);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_COPY_H_
