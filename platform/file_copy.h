#ifndef TAVRIN_PLATFORM_FILE_COPY_H_
#define TAVRIN_PLATFORM_FILE_COPY_H_

#include <string_view>

#include "platform/error.h"
#include "platform/files.h"

namespace tavrin::platform {

// Copies all bytes of the open file source, from its start, to target,
// replacing an existing target, and gives the target the source's
// permission bits (POSIX) or attributes (Windows). The source is read
// through its handle, so the copy works while the handle is open for
// writing. The target is refused with kAccessDenied, and left as it is, when
// it is read-only or the same file as source or keep (a link to either); an
// unopened keep is ignored. After any other failure no target is left.
ErrorNumber CopyOpenFile(FileHandle source, std::string_view target, FileHandle keep);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_COPY_H_
