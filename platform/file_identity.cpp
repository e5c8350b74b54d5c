#include "platform/file_identity.h"

#include "platform/files.h"

// The same in every build, the tests' in-memory platform included: it asks
// only the services of files.h.

namespace tavrin::platform {
namespace {

// A probe lock that cannot be released stays with its handle until that
// is closed, on a byte no read or write reaches: nothing to end a run for.
void ReleaseProbe(FileHandle file) { (void)UnlockFileByte(file, kIdentityProbeOffset); }

// A name that cannot be opened with kAccessDenied because the file opened
// by it is deleted and waits for its handles to close is a name that leads
// to nothing any more.
ErrorNumber NotFoundWhenDeleted(ErrorNumber error, FileHandle opened) {
  if (error != kAccessDenied) return error;
  bool pending = false;
  if (QueryDeletionPending(opened, pending) == kSuccess && pending) return kFileNotFound;
  return error;
}

// The sharing violation of a program that holds the name open without
// sharing reading.
constexpr ErrorNumber kSharingViolation = 32;

}  // namespace

Identity IdentifyByLock(FileHandle first, FileHandle second, LockKind kind) {
  bool held = false;
  // Refused: another program's lock stands on the byte of first's file.
  if (TryLockFileByte(first, kIdentityProbeOffset, LockKind::kExclusive, held) != kSuccess ||
      !held) {
    return Identity::kUnknown;
  }
  bool granted = false;
  const ErrorNumber tried = TryLockFileByte(second, kIdentityProbeOffset, kind, granted);
  if (tried == kSuccess && granted) ReleaseProbe(second);
  ReleaseProbe(first);
  if (tried != kSuccess) return Identity::kUnknown;
  if (granted) return Identity::kOther;
  // Refused by first's lock, or by another run's probe that happened to
  // stand on second's file at that moment: with first's lock gone, only
  // the first kind of refusal ends.
  if (TryLockFileByte(second, kIdentityProbeOffset, kind, granted) != kSuccess || !granted) {
    return Identity::kUnknown;
  }
  ReleaseProbe(second);
  return Identity::kSame;
}

ErrorNumber IdentifyFiles(FileHandle first, FileHandle second, Identity& identity) {
  const ErrorNumber error = CompareFiles(first, second, identity);
  if (error != kSuccess || identity != Identity::kUnknown) return error;
  identity = IdentifyByLock(first, second, LockKind::kExclusive);
  return kSuccess;
}

namespace {

// IdentifyFileByName once the numbers have answered with error and
// identity: the probe where they cannot tell.
ErrorNumber IdentifyByNameAfterNumbers(ErrorNumber error, FileHandle file, std::string_view name,
                                       FileHandle opened, Identity& identity) {
  if (error != kSuccess) return NotFoundWhenDeleted(error, opened);
  if (identity != Identity::kUnknown) return kSuccess;
  FileHandle named;
  error = OpenReadOnlyFile(name, named);
  if (error == kSharingViolation) return kSuccess;
  if (error != kSuccess) {
    identity = Identity::kUnknown;
    return NotFoundWhenDeleted(error, opened);
  }
  identity = IdentifyByLock(file, named, LockKind::kShared);
  // Opened for reading only, the handle has nothing to lose at its close.
  (void)CloseFileHandle(named);
  return kSuccess;
}

// The policy's answer for a name: found, or missing, which leads nowhere.
ErrorNumber LeadsWhenSure(ErrorNumber error, Identity identity, bool& leads) {
  leads = error == kSuccess && identity == Identity::kSame;
  return IsNotFound(error) ? kSuccess : error;
}

}  // namespace

ErrorNumber IdentifyFileByName(FileHandle file, std::string_view name, FileHandle opened,
                               Identity& identity) {
  const ErrorNumber error = CompareFileWithName(file, name, identity);
  return IdentifyByNameAfterNumbers(error, file, name, opened, identity);
}

ErrorNumber AreSurelyOneFile(FileHandle first, FileHandle second, bool& one) {
  Identity identity = Identity::kUnknown;
  const ErrorNumber error = IdentifyFiles(first, second, identity);
  one = error == kSuccess && identity == Identity::kSame;
  return error;
}

ErrorNumber NameSurelyLeadsTo(FileHandle file, std::string_view name, FileHandle opened,
                              bool& leads) {
  Identity identity = Identity::kUnknown;
  const ErrorNumber error = IdentifyFileByName(file, name, opened, identity);
  return LeadsWhenSure(error, identity, leads);
}

ErrorNumber AreSurelyOneFile(FileHandle first, const FileId& firstId, FileHandle second,
                             const FileId& secondId, bool& one) {
  Identity identity = CompareFileIds(firstId, secondId);
  if (identity == Identity::kUnknown)
    identity = IdentifyByLock(first, second, LockKind::kExclusive);
  one = identity == Identity::kSame;
  return kSuccess;
}

ErrorNumber NameSurelyLeadsTo(FileHandle file, const FileId& fileId, std::string_view name,
                              FileHandle opened, bool& leads) {
  FileId namedId;
  ErrorNumber error = QueryNameFileId(name, namedId);
  Identity identity = CompareFileIds(fileId, namedId);
  error = IdentifyByNameAfterNumbers(error, file, name, opened, identity);
  return LeadsWhenSure(error, identity, leads);
}

ErrorNumber NameSurelyLeadsElsewhere(FileHandle opened, std::string_view name, bool& elsewhere) {
  Identity identity = Identity::kUnknown;
  const ErrorNumber error = IdentifyFileByName(opened, name, opened, identity);
  elsewhere = IsNotFound(error) || (error == kSuccess && identity == Identity::kOther);
  return IsNotFound(error) ? kSuccess : error;
}

}  // namespace tavrin::platform
