#ifndef TAVRIN_PLATFORM_FILE_IDENTITY_H_
#define TAVRIN_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "platform/file_handle.h"

namespace tavrin::platform {

// What two files' numbers say about them.
enum class Identity {
  kSame,
  kOther,
  // A number is missing on one side: some file systems (network, WebDAV,
  // virtual-machine drives) give 0 for every file, and then two files
  // cannot be told apart.
  kUnknown,
};

// A file as the operating system numbers it: the volume (device, or volume
// serial number) and the file's number on it (inode, or file index). 0 for
// a number the file system does not give.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

// The one rule of both builds.
constexpr Identity CompareFileIds(const FileId& a, const FileId& b) {
  if (a.volume == 0 || a.index == 0 || b.volume == 0 || b.index == 0) return Identity::kUnknown;
  return a.volume == b.volume && a.index == b.index ? Identity::kSame : Identity::kOther;
}

// Where the numbers cannot tell, the files themselves can: an exclusive
// lock of one byte taken through one handle is met by a lock of the same
// byte through the other only when both stand for one file. The byte lies
// beyond any real end of a file and below 2 GiB, for lock calls with 32-bit
// signed offsets; callers that lock bytes for reasons of their own keep
// off it. Each probe lock is released at once.
inline constexpr std::uint64_t kIdentityProbeOffset = 0x7FFFFFF1;

// The probe alone: first (open for writing) takes the exclusive lock,
// second tries a lock of kind (shared for a handle that only reads).
// kUnknown when a lock cannot be had or asked for at all, or another
// program's lock stands in the way.
Identity IdentifyByLock(FileHandle first, FileHandle second, LockKind kind);

// The answer of the numbers and, where they cannot tell, of the probe; a
// file system that cannot lock leaves it kUnknown. Both handles must be
// open for writing.
ErrorNumber IdentifyFiles(FileHandle first, FileHandle second, Identity& identity);

// Whether name, found as OpenSharedFile finds it, leads now to file (open
// for writing), answered as IdentifyFiles answers; the probe opens the name
// for reading, and a name another program holds without sharing reading
// cannot tell. A missing name is the error kFileNotFound or kPathNotFound.
// opened is the handle the run opened by that name (file, or another): on
// Windows a file deleted while a handle holds it open keeps its name until
// the last handle is closed, refusing every open of it with kAccessDenied
// meanwhile, and when opened's file is such a file, the name is missing.
ErrorNumber IdentifyFileByName(FileHandle file, std::string_view name, FileHandle opened,
                               Identity& identity);

// Whether an error says that a name leads to nothing: "not found".
constexpr bool IsNotFound(ErrorNumber error) {
  return error == kFileNotFound || error == kPathNotFound;
}

// The policy of every check of identity: act only when sure. What cannot be
// told is no reason to refuse a file or to stop, so each answers true only
// when the files tell for sure; the caller then goes on as if it had not
// asked. Any error but "not found" is returned for the caller to end the
// run with.

// Whether first and second, both open for writing, are surely one file.
ErrorNumber AreSurelyOneFile(FileHandle first, FileHandle second, bool& one);

// Whether name surely leads now to file, open for writing; a missing name
// leads to no file. opened as for IdentifyFileByName.
ErrorNumber NameSurelyLeadsTo(FileHandle file, std::string_view name, FileHandle opened,
                              bool& leads);

// The same two for a file whose numbers, and those of second, were asked
// before (QueryFileId): a handle's file keeps them while it is open, so a
// file compared with many others needs them once.
ErrorNumber AreSurelyOneFile(FileHandle first, const FileId& firstId, FileHandle second,
                             const FileId& secondId, bool& one);
ErrorNumber NameSurelyLeadsTo(FileHandle file, const FileId& fileId, std::string_view name,
                              FileHandle opened, bool& leads);

// Whether name, by which the run opened opened (for writing), surely leads
// elsewhere now: to another file, or to none.
ErrorNumber NameSurelyLeadsElsewhere(FileHandle opened, std::string_view name, bool& elsewhere);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_FILE_IDENTITY_H_
