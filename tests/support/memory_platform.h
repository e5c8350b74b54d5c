#ifndef TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_H_
#define TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_H_

// An in-memory implementation of the platform layer, linked into the tests
// in place of the POSIX or Win32 one. Files live in a map, the console is
// captured, clock and free space are set by the test, any one operation can
// be made to fail, and the end of the process unwinds back to the test.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"

namespace tavrin::testing {

// Thrown by platform::EndProcess; caught by RunToEnd.
struct ProcessEnded {
  int exitCode;
};

// Every platform call, one value each, for counting and for failing one.
enum class Operation {
  kPrepareConsole,
  kClearConsole,
  kSetForeground,
  kSetBackground,
  kWriteConsole,
  kWriteStandardError,
  kOpenShared,
  kOpenReadOnly,
  kOpenOutput,
  kTruncate,
  kSameFile,
  kSeek,
  kRead,
  kWrite,
  kQuerySize,
  kClose,
  kQueryFreeSpace,
  kSameName,
  kCreateNew,
  kCopyAttributes,
  kRename,
  kRemove,
  kObtainMemory,
  kTryLock,
  kUnlock,
  kQueryDeletion,
  kPause,
  kCopyOwner,
  kCopyTime,
  kOpenInPlace,
  kSetLength,
  kFlush,
  kFlushDirectory,
  kQueryFileId,
  kQueryNameFileId,
  kOpenAppend,
};

// The operation's name as the log shows it: "Read", "OpenShared".
const char* OperationName(Operation operation);
// For GoogleTest's messages.
inline void PrintTo(Operation operation, std::ostream* out) { *out << OperationName(operation); }

// A moment of a run, named by what happens then: the n-th operation (from
// 1) of a kind, on the files named if any, counted from the start of the
// run or from right after an earlier event. A file is named as the program
// names it, with "/" between directories: the name a handle was opened with,
// or a name the call takes; a call on two files (a comparison, a copy of
// attributes, a rename) is on each. Tests say it as a sentence:
//   Second(Operation::kRead).Of("fastecho.dat")
//   First(Operation::kSameFile).Of("empty.fst").And("fastecho.cfg")
//   First(Operation::kRename).After(First(Operation::kWrite).Of(temporary))
class Event {
 public:
  struct Step {
    Operation operation;
    int n;
    std::vector<std::string> files;  // the operation is on each; none: on any or none
  };

  Event(Operation operation, int n);
  // The same count, only of the operations on file.
  Event Of(std::string_view file) const;
  // The same count, only of the operations on file too.
  Event And(std::string_view file) const;
  // The same event, counted from right after earlier.
  Event After(const Event& earlier) const;
  // "the 2nd Read of fastecho.dat after the 1st Write of TV001092.TMP"
  std::string Description() const;
  // The earliest first; the last is this event's own.
  const std::vector<Step>& Steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

inline Event First(Operation operation) { return Event(operation, 1); }
inline Event Second(Operation operation) { return Event(operation, 2); }
inline Event Third(Operation operation) { return Event(operation, 3); }
inline Event Nth(int n, Operation operation) { return Event(operation, n); }

// A lock of one byte of a file, and who holds it: a handle of the program,
// or (0) another process.
struct ByteLock {
  std::uint64_t offset;
  std::intptr_t holder;
  bool exclusive;
};

struct MemoryFile {
  std::string bytes;
  bool readOnly = false;
  std::vector<ByteLock> locks;
  // Deleted while open, as Windows keeps it: the name stays, refusing every
  // open with kAccessDenied, until its last handle is closed.
  bool deletionPending = false;
  // The permission bits, as the POSIX layer copies them.
  int mode = 0644;
};

// A colour or clearing call, and where in the console capture it came.
struct ConsoleColourChange {
  std::size_t consoleOffset;
  Operation operation;  // kClearConsole, kSetForeground or kSetBackground
  int colour;           // -1 for kClearConsole
};

// A read call on an open file: the name it was opened by, the position it
// read from and how many bytes it asked for.
struct FileRead {
  std::string name;
  std::uint64_t position;
  std::size_t count;

  bool operator==(const FileRead&) const = default;
};

struct RunResult {
  std::string console;  // all standard output bytes
  std::string standardError;
  int exitCode = -1;
};

// The state of the in-memory world. File names are kept with "/" between
// directories; the platform turns the program's backslashes into "/" and
// finds an opened file by a case-insensitive match when the exact name is
// not there, as the POSIX layer does. A name ending in "/" is a directory.
class MemoryPlatform {
 public:
  // Resets everything: no files, empty console, date 2000-06-10, 1 GiB free.
  static void Reset();

  static void SetFile(const std::string& path, std::string bytes, bool readOnly = false);
  // A new file under path, as another program's rename of a new file over
  // it makes one: handles open on the old file keep the old one.
  static void ReplaceWithNewFile(const std::string& path, std::string bytes);
  static bool HasFile(const std::string& path);
  static std::string FileBytes(const std::string& path);  // empty if none
  static std::vector<std::string> FileNames();
  static void RemoveFile(const std::string& path);
  // A name that exists as a directory: opening or replacing it fails with
  // kAccessDenied.
  static void AddDirectory(const std::string& path);
  // Makes link a second name of the existing file target, as a symbolic or
  // hard link does: both names reach the same bytes.
  static void LinkFile(const std::string& target, const std::string& link);
  // Windows' sharing rules: an open by name fails with error 32 when it asks
  // for access that a handle already open on the file does not share, or
  // does not share the access such a handle has. The program's own opens
  // all share reading and writing. Off after Reset, as on POSIX.
  static void UseWindowsSharing(bool on);
  // An open by name for reading that shares reading only, the way Windows'
  // file copy opens its source; closed again at once. Not counted.
  static platform::ErrorNumber OpenAsCopySource(const std::string& path);
  // Creating files in this directory ("" for the working directory) fails
  // with kAccessDenied, as in a read-only directory.
  static void SetReadOnlyDirectory(const std::string& directory);
  // The permission bits of an existing file.
  static void SetFileMode(const std::string& path, int mode);
  static int FileMode(const std::string& path);
  // A file system that cannot set permission bits (FAT, some FUSE ones):
  // every new file gets mode, and no copy of the bits changes it.
  static void SetFixedModes(int mode);

  // The line-end rule of text files: false (the default) is the DOS rule,
  // true lets a lone LF end a line as on POSIX systems.
  static void SetLoneLineFeedEndsLine(bool ends);

  // How a UTF-8 name becomes a name of this world; unchanged after Reset,
  // as on POSIX systems. Not counted as an operation.
  static void SetSystemNameFromUtf8(std::function<std::string(std::string_view)> conversion);

  // Another process holds a lock of the byte at offset of the file at path,
  // until ReleaseLock, and the program's locks meet it as they meet each
  // other: an exclusive lock conflicts with every other, shared ones only
  // with an exclusive one.
  static void HoldLock(const std::string& path, std::uint64_t offset, bool exclusive);
  static void ReleaseLock(const std::string& path, std::uint64_t offset);
  // The locks of the file at path, of every holder, in the order taken.
  static std::vector<ByteLock> LocksOf(const std::string& path);
  // Deletes the file at path, of this one name, as Windows deletes a file
  // that a handle holds open: see MemoryFile::deletionPending. A file no
  // handle holds goes at once.
  static void DeleteWhileOpen(const std::string& path);
  // The time the program's pauses asked for since the last Reset. Nothing
  // waits: the clock of the pauses is this world's.
  static std::uint64_t PausedMilliseconds();
  // A file system that numbers no file (network or virtual-machine drives):
  // every comparison of two files by their numbers answers that they cannot
  // be told apart; locks still can.
  static void SetNoFileNumbers(bool none);

  // The clock's date, and its time of day too; SetDate keeps the time of
  // day (12:00:00 after a Reset).
  static void SetDate(platform::CalendarDate date);
  static void SetTime(platform::CalendarTime time);
  // nullopt: the free space cannot be told.
  static void SetFreeSpace(std::optional<std::int64_t> bytes);

  // The operation numbered k (counting every platform call from 1 since the
  // last Reset or ResetOperationCount) fails with error. For a write, error
  // 0 makes it a short write that stores nothing; for a read, error 0 makes
  // it a short read that transfers nothing.
  static void FailOperation(std::uint64_t k, platform::ErrorNumber error);
  // Every call of this kind fails with error (0 as above), from now on.
  static void FailEvery(Operation operation, platform::ErrorNumber error);
  // Calls of this kind go through again.
  static void StopFailingEvery(Operation operation);
  // The k-th request for memory of the next run (counting from 1 every
  // request of the program, the standard library's included, but not the
  // platform's own) throws std::bad_alloc, and with alsoAfter every request
  // after it too, as when the address space is full.
  static void FailAllocation(std::uint64_t k, bool alsoAfter);
  // The requests counted in the last run.
  static std::uint64_t AllocationCount();

  // Runs change right before the operation that is event does anything:
  // another process at work on the files between two calls.
  static void Before(const Event& event, std::function<void()> change);
  // The operation that is event fails with error (0 as for FailOperation).
  static void Fail(const Event& event, platform::ErrorNumber error);
  // The write that is event stores only its first stored bytes and says so,
  // as a write cut short by a full disk or a signal does.
  static void Tear(const Event& event, std::size_t stored);
  // Each event planned by Before or Fail comes once in every run after it is
  // planned, until Reset; one that a run went by without (or that had passed
  // when it was planned) is a test that did not do what it says. These are
  // their descriptions since the last call, which forgets them; a check
  // after every test (tests/support/missed_events.cpp) fails the test when
  // there are any.
  static std::vector<std::string> TakeMissedEvents();
  // The number (counted as for FailOperation) of the operation that was
  // event in the last run, or nullopt if it never came.
  static std::optional<std::uint64_t> OperationNumberOf(const Event& event);
  static std::uint64_t OperationCount();
  static std::vector<Operation> OperationLog();
  // Operation k of the last run (numbered as for FailOperation) in words:
  // "Read of fastecho.dat", "SameFile of fastecho.cfg and empty.fst".
  static std::string OperationText(std::uint64_t k);

  static const std::string& Console();
  // Since the last Reset or the start of the last run, in order.
  static const std::vector<ConsoleColourChange>& ConsoleColourChanges();
  static const std::vector<FileRead>& FileReads();
  // The file each close acted on, by the name its handle was opened with;
  // the empty name for a handle that was not open. Beside the operation
  // log, whose entries stay one value per call.
  static const std::vector<std::string>& ClosedFiles();
  static const std::string& StandardError();
  static int OpenHandleCount();
};

// Runs the whole program once on the current in-memory world and returns
// what it wrote to the console and how it ended. The console capture and the
// operation count start afresh; files stay as they are. arguments come after
// the program's name on its command line.
RunResult RunToEnd(const std::vector<std::string>& arguments = {});

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_MEMORY_PLATFORM_H_
