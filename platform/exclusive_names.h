#ifndef TAVRIN_PLATFORM_EXCLUSIVE_NAMES_H_
#define TAVRIN_PLATFORM_EXCLUSIVE_NAMES_H_

#include <string_view>

#include "platform/error.h"
#include "platform/file_handle.h"

// Files that another program picks up by their names, such as a tosser's
// inbound: each name is claimed without ever taking one that is there.

namespace tavrin::platform {

// Creates a new file for writing under its exact name, with the access
// any new file of the running user gets (the umask), so that a program of
// another user can read it. A name that exists in any form is never
// followed or opened: kFileExists.
ErrorNumber CreateExclusiveFile(std::string_view path, FileHandle& file);

// Renames the closed file from to to, never replacing a file to: then
// kFileExists, and from stays as it was. Where the file system cannot
// refuse a replacement in the rename itself, to is looked for first.
ErrorNumber RenameWithoutReplacing(std::string_view from, std::string_view to);

// Whether the directory of path holds a name that equals its last part in
// any case of the letters A to Z. An error when the directory cannot be read.
ErrorNumber QueryNameTakenInAnyCase(std::string_view path, bool& taken);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_EXCLUSIVE_NAMES_H_
