#include "platform/files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/support_posix.h"

namespace tavrin::platform {

namespace {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file positions need a 64-bit off_t");

ErrorNumber StoreDescriptor(ErrorNumber error, int descriptor, FileHandle& file) {
  file = FileHandle{};
  if (error == kSuccess) file.value = descriptor;
  return error;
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

ErrorNumber OpenOutputFile(std::string_view path, FileHandle& file) {
  int descriptor = -1;
  const ErrorNumber error = posix::OpenOutputDescriptor(path, descriptor);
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

ErrorNumber IsSameFile(FileHandle first, FileHandle second, bool& same) {
  same = false;
  int a;
  int b;
  if (!posix::DescriptorOf(first, a) || !posix::DescriptorOf(second, b)) {
    return posix::ErrorFromErrno(EBADF);
  }
  return posix::IsSameDescriptorFile(a, b, same);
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
