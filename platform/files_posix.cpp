#include "platform/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/support_posix.h"

namespace tavrin::platform {

namespace {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file positions need a 64-bit off_t");

ErrorNumber StoreDescriptor(ErrorNumber error, int descriptor, FileHandle& file) {
  file = FileHandle{};
  if (error == kSuccess) file.value = descriptor;
  return error;
}

// A descriptor that fstat cannot describe has no numbers to compare.
FileId IdOfDescriptor(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return FileId{};
  return posix::FileIdOf(status);
}

// For a copy from source to target: source's status and target's
// descriptor.
ErrorNumber StatusOfSource(FileHandle source, FileHandle target, struct stat& status, int& to) {
  int from;
  if (!posix::DescriptorOf(source, from) || !posix::DescriptorOf(target, to)) {
    return posix::ErrorFromErrno(EBADF);
  }
  if (fstat(from, &status) != 0) return posix::ErrorFromErrno(errno);
  return kSuccess;
}

// The directory that holds the file name, as a native name.
std::string DirectoryNameOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// An append-only or immutable directory (chattr +a, +i) takes no name away:
// a new file there could be neither renamed nor removed again. A directory
// that cannot be asked (no read permission, a file system without these
// flags) is taken as an ordinary one.
bool DirectoryKeepsEveryName(const std::string& name) {
  const int opened =
      posix::OpenRetrying(DirectoryNameOf(name), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return false;
  int flags = 0;
  const bool asked = ioctl(opened, FS_IOC_GETFLAGS, &flags) == 0;
  close(opened);
  return asked && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

}  // namespace

ErrorNumber OpenSharedFile(std::string_view path, FileHandle& file) {
  // POSIX has no share modes to deny, so plain O_RDWR is already shared.
  int descriptor = -1;
  const ErrorNumber error = posix::OpenExistingFile(path, true, descriptor);
  return StoreDescriptor(error, descriptor, file);
}

ErrorNumber OpenReadOnlyFile(std::string_view path, FileHandle& file) {
  int descriptor = -1;
  const ErrorNumber error = posix::OpenExistingFile(path, false, descriptor);
  return StoreDescriptor(error, descriptor, file);
}

ErrorNumber OpenOutputFile(std::string_view path, FileHandle& file, bool& regular) {
  int descriptor = -1;
  const ErrorNumber error = posix::OpenOutputDescriptor(path, descriptor, regular);
  return StoreDescriptor(error, descriptor, file);
}

ErrorNumber OpenAppendFile(std::string_view path, FileHandle& file, bool& regular) {
  int descriptor = -1;
  const ErrorNumber error = posix::OpenOutputDescriptor(path, descriptor, regular, true);
  return StoreDescriptor(error, descriptor, file);
}

ErrorNumber TruncateFile(FileHandle file) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  if (posix::RetryOnEintr([&] { return ftruncate(descriptor, 0); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber CompareFiles(FileHandle first, FileHandle second, Identity& identity) {
  identity = Identity::kUnknown;
  int a;
  int b;
  if (!posix::DescriptorOf(first, a) || !posix::DescriptorOf(second, b)) {
    return posix::ErrorFromErrno(EBADF);
  }
  identity = CompareFileIds(IdOfDescriptor(a), IdOfDescriptor(b));
  return kSuccess;
}

ErrorNumber CompareFileWithName(FileHandle file, std::string_view path, Identity& identity) {
  identity = Identity::kUnknown;
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  struct stat named;
  const ErrorNumber error = posix::StatExistingName(path, named);
  if (error != kSuccess) return error;
  identity = CompareFileIds(IdOfDescriptor(descriptor), posix::FileIdOf(named));
  return kSuccess;
}

ErrorNumber QueryFileId(FileHandle file, FileId& id) {
  id = FileId{};
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  id = IdOfDescriptor(descriptor);
  return kSuccess;
}

ErrorNumber QueryNameFileId(std::string_view path, FileId& id) {
  id = FileId{};
  struct stat named;
  const ErrorNumber error = posix::StatExistingName(path, named);
  if (error != kSuccess) return error;
  id = posix::FileIdOf(named);
  return kSuccess;
}

ErrorNumber CreateNewFile(std::string_view path, FileHandle& file) {
  file = FileHandle{};
  const std::string name = posix::NativeName(path);
  if (posix::DirectoryRefusesNewNames(name) || DirectoryKeepsEveryName(name)) {
    return kAccessDenied;
  }
  // O_EXCL follows no link, not even one whose target is missing.
  const int descriptor =
      posix::OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (descriptor < 0) return posix::ErrorFromErrno(errno);
  file.value = descriptor;
  return kSuccess;
}

ErrorNumber CopyFileAttributes(FileHandle source, FileHandle target) {
  int to;
  struct stat status;
  if (const ErrorNumber error = StatusOfSource(source, target, status, to)) return error;
  const mode_t wanted = status.st_mode & 0777;
  if (posix::RetryOnEintr([&] { return fchmod(to, wanted); }) == 0) return kSuccess;
  const int error = errno;
  // FAT answers EPERM, FUSE file systems without modes ENOSYS or
  // EOPNOTSUPP: the file keeps the mode it was given, which is enough when
  // it lets nobody do more than the source does.
  if (error == ENOSYS || error == EPERM || error == EOPNOTSUPP) {
    struct stat given;
    if (fstat(to, &given) == 0 && (given.st_mode & 0777 & ~wanted) == 0) return kSuccess;
  }
  return posix::ErrorFromErrno(error);
}

ErrorNumber CopyFileOwner(std::string_view path, FileHandle target) {
  int to;
  if (!posix::DescriptorOf(target, to)) return posix::ErrorFromErrno(EBADF);
  struct stat earlier;
  if (lstat(posix::NativeName(path).c_str(), &earlier) != 0) {
    // Nothing there: the new file stays the running user's, as a copy
    // made anew would be.
    if (errno == ENOENT) return kSuccess;
    return posix::ErrorFromErrno(errno);
  }
  if (!S_ISREG(earlier.st_mode)) return kSuccess;
  struct stat own;
  if (fstat(to, &own) != 0) return posix::ErrorFromErrno(errno);
  if (own.st_uid == earlier.st_uid && own.st_gid == earlier.st_gid) return kSuccess;
  if (posix::RetryOnEintr([&] { return fchown(to, earlier.st_uid, earlier.st_gid); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber CopyFileTime(FileHandle source, FileHandle target) {
  int to;
  struct stat status;
  if (const ErrorNumber error = StatusOfSource(source, target, status, to)) return error;
  // The time of the last access is the copy's own, as a copy's is.
  const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
  if (futimens(to, times) != 0) return posix::ErrorFromErrno(errno);
  return kSuccess;
}

ErrorNumber RenameReplacing(FileHandle file, std::string_view from, std::string_view to) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  const std::string source = posix::NativeName(from);
  const std::string target = posix::NativeName(to);
  // rename ignores the target's mode; a read-only one blocks the rename as
  // it would on Windows. A link is replaced whatever it points to.
  struct stat status;
  if (lstat(target.c_str(), &status) == 0 && !S_ISLNK(status.st_mode) &&
      posix::GrantsNoWrite(status.st_mode)) {
    return kAccessDenied;
  }
  if (rename(source.c_str(), target.c_str()) != 0) return posix::ErrorFromErrno(errno);
  return kSuccess;
}

ErrorNumber RemoveOpenFile(FileHandle file, std::string_view path) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  if (unlink(posix::NativeName(path).c_str()) != 0) return posix::ErrorFromErrno(errno);
  return kSuccess;
}

ErrorNumber OpenFileInPlace(std::string_view path, FileHandle& file) {
  file = FileHandle{};
  const std::string name = posix::NativeName(path);
  // Looked at before the open, so that no device or FIFO is ever opened;
  // and again after it, in case the name was swapped in between.
  struct stat status;
  if (lstat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) || posix::GrantsNoWrite(status.st_mode)) return kAccessDenied;
  } else if (errno == ENOENT && posix::DirectoryRefusesNewNames(name)) {
    return kAccessDenied;
  }
  // O_NOFOLLOW: a link is never written through; O_NONBLOCK: a FIFO put
  // there meanwhile cannot hold the run. Regular files ignore the latter.
  const int opened = posix::OpenRetrying(
      name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (opened < 0) return errno == ELOOP ? kAccessDenied : posix::ErrorFromErrno(errno);
  if (fstat(opened, &status) != 0 || !S_ISREG(status.st_mode) ||
      posix::GrantsNoWrite(status.st_mode)) {
    close(opened);
    return kAccessDenied;
  }
  file.value = opened;
  return kSuccess;
}

ErrorNumber SetFileLength(FileHandle file, std::uint64_t length) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return posix::ErrorFromErrno(EINVAL);
  }
  const off_t size = static_cast<off_t>(length);
  if (posix::RetryOnEintr([&] { return ftruncate(descriptor, size); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber FlushFile(FileHandle file) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  if (posix::RetryOnEintr([&] { return fsync(descriptor); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber FlushDirectoryOf(std::string_view path) {
  const std::string name = posix::NativeName(path);
  const std::string directory = DirectoryNameOf(name);
  // A directory without read permission cannot be opened (EACCES), and
  // some file systems cannot flush one (EINVAL, ENOSYS): then there is
  // nothing more a program can do for its names.
  const int opened = posix::OpenRetrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return errno == EIO ? posix::ErrorFromErrno(EIO) : kSuccess;
  const int flushed = posix::RetryOnEintr([&] { return fsync(opened); });
  const int error = errno;
  close(opened);
  return flushed != 0 && error == EIO ? posix::ErrorFromErrno(EIO) : kSuccess;
}

ErrorNumber SeekFile(FileHandle file, std::uint64_t position) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return posix::ErrorFromErrno(EINVAL);
  }
  if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber ReadFileBytes(FileHandle file, std::uint8_t* buffer, std::size_t count,
                          std::size_t& done) {
  done = 0;
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  return posix::ReadFully(descriptor, buffer, count, done);
}

ErrorNumber WriteFileBytes(FileHandle file, const std::uint8_t* buffer, std::size_t count,
                           std::size_t& done) {
  done = 0;
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  return posix::WriteFully(descriptor, buffer, count, done);
}

ErrorNumber QueryFileSize(FileHandle file, std::uint64_t& size) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) return posix::ErrorFromErrno(errno);
  size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  return kSuccess;
}

ErrorNumber TryLockFileByte(FileHandle file, std::uint64_t offset, LockKind kind, bool& held) {
  held = false;
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return posix::ErrorFromErrno(EINVAL);
  }
  // A lock of the open file description, not of the process: a classic
  // fcntl lock would not keep two handles of one process apart, and closing
  // any other descriptor of the file in the process (one opened by another
  // name of it, a link) would drop it.
  struct flock lock = {};
  lock.l_type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  if (posix::RetryOnEintr([&] { return fcntl(descriptor, F_OFD_SETLK, &lock); }) == 0) {
    held = true;
    return kSuccess;
  }
  if (errno == EAGAIN || errno == EACCES) return kSuccess;
  return posix::ErrorFromErrno(errno);
}

ErrorNumber UnlockFileByte(FileHandle file, std::uint64_t offset) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return posix::ErrorFromErrno(EINVAL);
  }
  struct flock lock = {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  if (posix::RetryOnEintr([&] { return fcntl(descriptor, F_OFD_SETLK, &lock); }) != 0) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

ErrorNumber QueryDeletionPending(FileHandle file, bool& pending) {
  pending = false;
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) return posix::ErrorFromErrno(EBADF);
  return kSuccess;
}

ErrorNumber CloseFileHandle(FileHandle file) {
  int descriptor;
  if (!posix::DescriptorOf(file, descriptor)) {
    return posix::ErrorFromErrno(EBADF);
  }
  // On Linux the descriptor is gone even when close reports EINTR, and
  // retrying could close one opened meanwhile.
  if (close(descriptor) != 0 && errno != EINTR) {
    return posix::ErrorFromErrno(errno);
  }
  return kSuccess;
}

}  // namespace tavrin::platform
