#ifndef TAVRIN_PLATFORM_FILES_H_
#define TAVRIN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "platform/file_identity.h"

namespace tavrin::platform {

// Opaque: only the platform knows what stands behind it.
struct FileHandle {
  std::intptr_t value = -1;
};

// File names are given as the program builds them, Windows style, with
// backslashes between directories.

// Opens an existing file for reading and writing, without denying other
// processes reading or writing. A read-only file fails like a missing one
// would fail to be written: kAccessDenied.
ErrorNumber OpenSharedFile(std::string_view path, FileHandle& file);

// Opens an existing regular file for reading only. Anything else of that
// name (a directory, a pipe, a device) is refused with kAccessDenied, and
// the open never waits for another process.
ErrorNumber OpenReadOnlyFile(std::string_view path, FileHandle& file);

// Opens a file for writing, creating it when it is missing. An existing
// file keeps its bytes until TruncateFile: the caller may first check what
// it has opened, since the name may be a link to a file it must not lose.
// regular tells whether it is a file on a disk, rather than a device or a
// pipe, which has no bytes to keep and no identity to check. The open never
// waits: a pipe without a reader fails at once. A block device, a whole disk
// or partition by its device name, is refused with kAccessDenied.
ErrorNumber OpenOutputFile(std::string_view path, FileHandle& file, bool& regular);

// Cuts an open file to zero bytes.
ErrorNumber TruncateFile(FileHandle file);

// Whether two open handles stand for one file, under whatever names they
// were opened (links included). Numbers the system cannot give make the
// answer kUnknown, not an error.
ErrorNumber CompareFiles(FileHandle first, FileHandle second, Identity& identity);

// Whether path, found as OpenSharedFile finds it, names the open file now:
// another program may have renamed a new file over it. An error when the
// name is missing or cannot be examined.
ErrorNumber CompareFileWithName(FileHandle file, std::string_view path, Identity& identity);

// Creates a new file for writing, under its exact name, readable by its
// owner only. A name that exists in any form (a file, a link, a directory)
// is never followed or opened: kFileExists. A directory that grants nobody
// write access refuses it with kAccessDenied, for root too.
ErrorNumber CreateNewFile(std::string_view path, FileHandle& file);

// Gives target the permission bits (POSIX) or attributes (Windows) of
// source.
ErrorNumber CopyFileAttributes(FileHandle source, FileHandle target);

// Renames from to to in one step, replacing an existing to. A to that is a
// link is replaced, never written through; one that grants nobody write
// access (the read-only attribute) is refused with kAccessDenied and left
// as it is.
ErrorNumber RenameReplacing(std::string_view from, std::string_view to);

ErrorNumber RemoveFile(std::string_view path);

ErrorNumber SeekFile(FileHandle file, std::uint64_t position);

// Transfers up to count bytes at the current position; done tells how many
// went. A short count at the end of a file is not an error.
ErrorNumber ReadFileBytes(FileHandle file, std::uint8_t* buffer, std::size_t count,
                          std::size_t& done);
ErrorNumber WriteFileBytes(FileHandle file, const std::uint8_t* buffer, std::size_t count,
                           std::size_t& done);

ErrorNumber QueryFileSize(FileHandle file, std::uint64_t& size);

// The one byte that the reset's lock covers: far beyond the end of any
// fastecho.dat (143,424 bytes at most), so that no read or write of the
// file's real bytes ever meets it, even on Windows, where a locked range
// refuses every other handle's reads and writes. Below 2 GiB, so that file
// systems and lock calls with 32-bit signed offsets take it too.
inline constexpr std::uint64_t kResetLockOffset = 0x7FFFFFF0;

// Takes, without waiting, the lock by which tavrin runs take turns at
// resetting an open file; held tells whether this handle has it now, false
// when another handle, of this process or another, holds it. Only tavrin
// runs ask for it: every other program's reads and writes of the file go on
// as before. The lock goes with the handle, and closing the handle is what
// releases it; closing other handles of the same file does not. An error
// when the file system cannot lock at all.
ErrorNumber LockForReset(FileHandle file, bool& held);

ErrorNumber CloseFileHandle(FileHandle file);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILES_H_
