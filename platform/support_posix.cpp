#include "platform/support_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace tavrin::platform::posix {

namespace {

// Windows' ERROR_GEN_FAILURE, for a call that failed without saying why or
// with an errno that has no Windows counterpart.
constexpr ErrorNumber kGeneralFailure = 31;

struct ErrnoNumber {
  int error;
  ErrorNumber number;
};

// Each errno and the number Windows gives for the same condition, so that a
// number in an error line means the same on both builds. EINTR is missing on
// purpose: every call that can see it is repeated.
constexpr ErrnoNumber kErrnoNumbers[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},  // Windows says access denied for a directory
    {EBADF, kInvalidHandle},
    {ENOMEM, 8},  // ERROR_NOT_ENOUGH_MEMORY
    {EXDEV, 17},  // ERROR_NOT_SAME_DEVICE
    {EROFS, 19},  // ERROR_WRITE_PROTECT
    {ENXIO, 21},  // ERROR_NOT_READY
    {ENODEV, 21},
    {ETXTBSY, 32},  // ERROR_SHARING_VIOLATION
    {ESTALE, 59},   // ERROR_UNEXP_NET_ERR
    {EEXIST, 80},   // ERROR_FILE_EXISTS
    {EINVAL, 87},   // ERROR_INVALID_PARAMETER
    {EOVERFLOW, 87},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {ESPIPE, 132},  // ERROR_SEEK_ON_DEVICE
    {EBUSY, 170},   // ERROR_BUSY
    {EAGAIN, 170},
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {EFBIG, 223},         // ERROR_FILE_TOO_LARGE
    {EPIPE, 232},         // ERROR_NO_DATA: the pipe is being closed
    {EIO, 1117},          // ERROR_IO_DEVICE
    {ELOOP, 1921},        // ERROR_CANT_RESOLVE_FILENAME
};

// Keeps each read or write below SSIZE_MAX on any build.
constexpr std::size_t kMaxTransferChunk = std::size_t{1} << 30;

// ASCII only, as DOS compares the names it was written for; the C
// library's idea of case would depend on the locale.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The name of an existing entry that differs from name only in the case of
// its last component. When several do, the smallest wins, so that the choice
// does not hang on the order of the directory.
bool FindNameIgnoringCase(const std::string& name, std::string& found) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string::npos
                                    ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
  if (last.empty()) return false;
  DIR* directory = opendir(DirectoryOf(name).c_str());
  if (directory == nullptr) return false;
  std::string best;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view candidate(entry->d_name);
    if (!EqualIgnoringAsciiCase(candidate, last)) continue;
    if (best.empty() || candidate < best) best = candidate;
  }
  closedir(directory);
  if (best.empty()) return false;
  found = slash == std::string::npos ? best : name.substr(0, slash + 1) + best;
  return true;
}

// Windows tells a missing directory (path not found) from a missing file in
// an existing one; ENOENT covers both.
ErrorNumber ErrorForName(int error, const std::string& name) {
  if (error == ENOENT) {
    struct stat parent;
    if (stat(DirectoryOf(name).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
      return kPathNotFound;
    }
  }
  return ErrorFromErrno(error);
}

// What no output is written into: a directory, a file that grants nobody
// write access, and a block device, a disk whose first bytes would be
// overwritten (a file system or a partition table). A character device or
// a pipe only takes what is written to it.
bool RefusedAsOutput(mode_t mode) { return S_ISDIR(mode) || S_ISBLK(mode) || GrantsNoWrite(mode); }

}  // namespace

int OpenRetrying(const std::string& name, int flags, mode_t mode) {
  return RetryOnEintr([&] { return open(name.c_str(), flags, mode); });
}

ErrorNumber ErrorFromErrno(int error) {
  for (const ErrnoNumber& entry : kErrnoNumbers) {
    if (entry.error == error) return entry.number;
  }
  return kGeneralFailure;
}

std::string NativeName(std::string_view path) {
  std::string name(path);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

bool DescriptorOf(FileHandle file, int& descriptor) {
  if (file.value < 0 || file.value > INT_MAX) return false;
  descriptor = static_cast<int>(file.value);
  return true;
}

bool GrantsNoWrite(mode_t mode) { return (mode & 0222) == 0; }

ErrorNumber OpenExistingFile(std::string_view path, bool forWriting, int& descriptor) {
  descriptor = -1;
  // Non-blocking, so that a FIFO without a writer cannot hold the run in
  // open; a regular file ignores the flag.
  const int flags = (forWriting ? O_RDWR : O_RDONLY | O_NONBLOCK) | O_CLOEXEC | O_NOCTTY;
  const std::string name = NativeName(path);
  int opened = OpenRetrying(name, flags);
  int error = errno;
  if (opened < 0 && error == ENOENT) {
    std::string other;
    if (FindNameIgnoringCase(name, other)) {
      opened = OpenRetrying(other, flags);
      error = errno;
    } else {
      error = ENOENT;
    }
  }
  if (opened < 0) return ErrorForName(error, name);

  struct stat status;
  if (fstat(opened, &status) != 0) {
    error = errno;
    close(opened);
    return ErrorFromErrno(error);
  }
  // A directory opens fine for reading here, but never on Windows. A file
  // that is only read must hold bytes that end: no pipe, no /dev/zero.
  if (S_ISDIR(status.st_mode) || (forWriting && GrantsNoWrite(status.st_mode)) ||
      (!forWriting && !S_ISREG(status.st_mode))) {
    close(opened);
    return kAccessDenied;
  }
  descriptor = opened;
  return kSuccess;
}

ErrorNumber StatExistingName(std::string_view path, struct stat& status) {
  const std::string name = NativeName(path);
  if (stat(name.c_str(), &status) == 0) return kSuccess;
  int error = errno;
  std::string other;
  if (error == ENOENT && FindNameIgnoringCase(name, other)) {
    if (stat(other.c_str(), &status) == 0) return kSuccess;
    error = errno;
  }
  return ErrorForName(error, name);
}

FileId FileIdOf(const struct stat& status) {
  return FileId{static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
}

bool DirectoryRefusesNewNames(const std::string& name) {
  struct stat parent;
  return stat(DirectoryOf(name).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode) &&
         GrantsNoWrite(parent.st_mode);
}

ErrorNumber OpenOutputDescriptor(std::string_view path, int& descriptor, bool& regular,
                                 bool append) {
  descriptor = -1;
  regular = false;
  const std::string name = NativeName(path);
  struct stat status;
  if (stat(name.c_str(), &status) == 0) {
    if (RefusedAsOutput(status.st_mode)) return kAccessDenied;
  } else if (errno == ENOENT && DirectoryRefusesNewNames(name)) {
    return kAccessDenied;
  }
  const int opened = OpenRetrying(
      name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0), 0666);
  if (opened < 0) return ErrorForName(errno, name);
  if (fstat(opened, &status) != 0) {
    const int error = errno;
    close(opened);
    return ErrorFromErrno(error);
  }
  // Asked again of what was opened: the name may have been given to a
  // disk between the look and the open. (A file just created may grant
  // nothing under the user's umask, and is still written.)
  if (S_ISBLK(status.st_mode)) {
    close(opened);
    return kAccessDenied;
  }
  // The flag only kept the open from waiting for a FIFO's reader; a FIFO
  // or a device is then written blocking, as a regular file always is.
  if (!S_ISREG(status.st_mode)) {
    const int flags = fcntl(opened, F_GETFL);
    if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      close(opened);
      return ErrorFromErrno(error);
    }
  }
  regular = S_ISREG(status.st_mode);
  descriptor = opened;
  return kSuccess;
}

ErrorNumber ReadFully(int descriptor, std::uint8_t* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    const std::size_t chunk = count - done < kMaxTransferChunk ? count - done : kMaxTransferChunk;
    const ssize_t got = RetryOnEintr([&] { return read(descriptor, buffer + done, chunk); });
    if (got < 0) return ErrorFromErrno(errno);
    if (got == 0) break;  // end of file
    done += static_cast<std::size_t>(got);
  }
  return kSuccess;
}

ErrorNumber WriteFully(int descriptor, const std::uint8_t* buffer, std::size_t count,
                       std::size_t& done) {
  done = 0;
  while (done < count) {
    const std::size_t chunk = count - done < kMaxTransferChunk ? count - done : kMaxTransferChunk;
    const ssize_t put = RetryOnEintr([&] { return write(descriptor, buffer + done, chunk); });
    if (put < 0) return ErrorFromErrno(errno);
    // Nothing taken and no error: the caller sees the short count.
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return kSuccess;
}

}  // namespace tavrin::platform::posix
