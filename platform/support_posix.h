#ifndef TAVRIN_PLATFORM_SUPPORT_POSIX_H_
#define TAVRIN_PLATFORM_SUPPORT_POSIX_H_

// Shared by the POSIX implementation files only.

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace tavrin::platform::posix {

// Repeats call while it fails with EINTR; returns its last result. Never
// around close: on Linux the descriptor is gone even when close reports
// EINTR, and a second close could hit one opened meanwhile.
template <typename Call>
auto RetryOnEintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// A to Z become a to z; no other byte changes, whatever the locale.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// open, repeated while it fails with EINTR.
int OpenRetrying(const std::string& name, int flags, mode_t mode = 0);

// The one translation of errno into our (Windows) numbering.
ErrorNumber ErrorFromErrno(int error);

// The program builds names Windows style; the file system wants "/".
std::string NativeName(std::string_view path);

// The descriptor behind a handle; false when the value cannot be one.
bool DescriptorOf(FileHandle file, int& descriptor);

// Opens an existing file. When the exact name is missing, the last
// component is matched without regard to ASCII case, as Windows would find
// it. With forWriting, a file that grants nobody write access is refused
// even to root, so that a read-only file behaves the same for every user;
// without, anything but a regular file is refused. A directory is always
// refused (kAccessDenied).
ErrorNumber OpenExistingFile(std::string_view path, bool forWriting, int& descriptor);

// Opens a file for writing under its exact name, creating it when missing
// and leaving an existing one's bytes alone; regular tells whether it is a
// regular file. A read-only existing file, a directory, a block device, or a
// new name in a directory that grants nobody write access is refused with
// kAccessDenied, for root too. Opened without waiting (a FIFO without a
// reader fails with ENXIO), then set back to blocking for the writes.
ErrorNumber OpenOutputDescriptor(std::string_view path, int& descriptor, bool& regular,
                                 bool append = false);

// The status of the file that OpenExistingFile would open by that name.
ErrorNumber StatExistingName(std::string_view path, struct stat& status);

// Device and inode.
FileId FileIdOf(const struct stat& status);

// Refused with kAccessDenied, for root too: creating a name in a directory
// that grants nobody write access.
bool DirectoryRefusesNewNames(const std::string& name);

// Read-only in the Windows sense: no one is granted write access. Root's
// power to write anyway is deliberately ignored.
bool GrantsNoWrite(mode_t mode);

// Loop over partial transfers and EINTR until count bytes have gone, the end
// of the file is reached (read) or nothing more is taken (write).
ErrorNumber ReadFully(int descriptor, std::uint8_t* buffer, std::size_t count, std::size_t& done);
ErrorNumber WriteFully(int descriptor, const std::uint8_t* buffer, std::size_t count,
                       std::size_t& done);

// The UTC date of a time in seconds since 1970-01-01, negative before it,
// worked out from the days alone: no time-zone file is read for it.
CalendarDate UtcDateOfSeconds(std::int64_t seconds);

}  // namespace tavrin::platform::posix

#endif  // TAVRIN_PLATFORM_SUPPORT_POSIX_H_
