#ifndef TAVRIN_PLATFORM_FILES_H_
#define TAVRIN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/file_identity.h"

namespace tavrin::platform {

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

// As OpenOutputFile, for appending: every write lands at the end of the
// file as it then is, however its position was set, where the system can
// append (POSIX); on Windows a write lands at the position, which the
// caller sets to the end right before it. An existing file keeps its bytes.
ErrorNumber OpenAppendFile(std::string_view path, FileHandle& file, bool& regular);

// Cuts an open file to zero bytes.
ErrorNumber TruncateFile(FileHandle file);

// Whether two open handles stand for one file, under whatever names they
// were opened (links included), by the numbers the system gives the files.
// Numbers the system cannot give make the answer kUnknown, not an error;
// the helpers of file_identity.h then ask the files themselves.
ErrorNumber CompareFiles(FileHandle first, FileHandle second, Identity& identity);

// Whether path, found as OpenSharedFile finds it, names the open file now
// (another program may have renamed a new file over it), by the numbers as
// CompareFiles. An error when the name is missing or cannot be examined.
ErrorNumber CompareFileWithName(FileHandle file, std::string_view path, Identity& identity);

// The numbers of the file open as file, as CompareFiles compares them: 0
// for a number the system does not give. A handle's file keeps its numbers
// while the handle is open, so they are asked once and compared often.
ErrorNumber QueryFileId(FileHandle file, FileId& id);

// The numbers of the file that path, found as OpenSharedFile finds it,
// names now, as CompareFileWithName takes them. An error when the name is
// missing or cannot be examined.
ErrorNumber QueryNameFileId(std::string_view path, FileId& id);

// Creates a new file for writing, under its exact name, readable by its
// owner only, to be renamed or removed through its handle. A name that
// exists in any form (a file, a link, a directory) is never followed or
// opened: kFileExists. A directory that grants nobody write access refuses
// it with kAccessDenied, for root too, as does one that would never let
// the name go again (append-only). On Windows the file is written
// through and held with the right to delete it, so that every other open
// of it must share deletion and cannot block the rename; a name whose
// deletion is still pending is refused with kAccessDenied.
ErrorNumber CreateNewFile(std::string_view path, FileHandle& file);

// Gives target the permission bits (POSIX) or attributes (Windows) of
// source. Where the file system cannot set permission bits at all (FAT,
// some FUSE file systems) and target's grant nothing that source's do not,
// target is taken as it is: success.
ErrorNumber CopyFileAttributes(FileHandle source, FileHandle target);

// Gives target the owner and group (POSIX) of the regular file that path
// names now; with no regular file there, target keeps the running user's.
// kAccessDenied when they cannot be given. Windows keeps no owner to copy.
ErrorNumber CopyFileOwner(std::string_view path, FileHandle target);

// Gives target the last-modified time of source.
ErrorNumber CopyFileTime(FileHandle source, FileHandle target);

// Renames the new file open as file, created under the name from, to to in
// one step, replacing an existing to. A to that is a link is replaced,
// never written through; one that grants nobody write access (the
// read-only attribute) is refused with kAccessDenied and left as it is.
// The handle stays open and is closed by the caller.
ErrorNumber RenameReplacing(FileHandle file, std::string_view from, std::string_view to);

// Removes the new file open as file, created under the name path. The
// handle stays open; on Windows the name goes when it is closed.
ErrorNumber RemoveOpenFile(FileHandle file, std::string_view path);

// Opens a file for writing in place, keeping its bytes, owner and
// permissions, and creating it when it is missing. Only a regular file that
// grants write access is taken (for root too): a link, a reparse point, a
// directory, a device or a pipe is refused with kAccessDenied, without
// waiting for it and without writing through a link.
ErrorNumber OpenFileInPlace(std::string_view path, FileHandle& file);

// Sets the length of an open file, cutting it or filling it with zeros.
ErrorNumber SetFileLength(FileHandle file, std::uint64_t length);

// Waits until what was written to file, and its length and times, are on
// the disk.
ErrorNumber FlushFile(FileHandle file);

// Makes the names of the directory that holds path durable, so that a new
// name renamed into it survives a crash. A directory the system cannot
// open or flush that way counts as flushed; only an I/O error fails.
ErrorNumber FlushDirectoryOf(std::string_view path);

ErrorNumber SeekFile(FileHandle file, std::uint64_t position);

// Transfers up to count bytes at the current position; done tells how many
// went. A short count at the end of a file is not an error.
ErrorNumber ReadFileBytes(FileHandle file, std::uint8_t* buffer, std::size_t count,
                          std::size_t& done);
ErrorNumber WriteFileBytes(FileHandle file, const std::uint8_t* buffer, std::size_t count,
                           std::size_t& done);

ErrorNumber QueryFileSize(FileHandle file, std::uint64_t& size);

// Takes, without waiting, a lock of the one byte at offset through file;
// held tells whether the handle has it now, false when a lock that another
// handle (of this process or another) holds on the same file conflicts
// with it. A shared lock needs a handle open for reading, an exclusive one
// a handle open for writing. The lock goes with the handle: closing it
// releases it, closing other handles of the same file does not. Advisory
// on POSIX; mandatory on Windows, where a locked byte refuses other
// handles' reads and writes, so callers lock bytes beyond any real end of
// the file. A byte the handle holds already is not asked for again. An
// error when the file system cannot lock.
ErrorNumber TryLockFileByte(FileHandle file, std::uint64_t offset, LockKind kind, bool& held);

// Releases the lock that file holds on the byte at offset.
ErrorNumber UnlockFileByte(FileHandle file, std::uint64_t offset);

// Whether the file behind an open handle is deleted and only waits for
// its last handle to be closed. Windows keeps the name of such a file
// until then and refuses every open of it with kAccessDenied; POSIX takes
// the name away at once, so there the answer is always false.
ErrorNumber QueryDeletionPending(FileHandle file, bool& pending);

ErrorNumber CloseFileHandle(FileHandle file);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILES_H_
