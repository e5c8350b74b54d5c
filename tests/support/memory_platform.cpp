#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/disk_space.h"
#include "platform/exclusive_names.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tests/support/memory_platform_internal.h"

namespace tavrin {

namespace {

using platform::ErrorNumber;
using platform::FileHandle;
using testing::ByteLock;
using testing::ConsoleColourChange;
using testing::Event;
using testing::FileRead;
using testing::MemoryFile;
using testing::Operation;

// The numbers the POSIX layer gives where our named ones do not cover it:
// EINVAL (Windows' invalid parameter) for a seek past 2^63, and Windows'
// "device not ready" for a drive whose free space cannot be told.
constexpr ErrorNumber kInvalidArgument = 87;
constexpr ErrorNumber kDeviceNotReady = 21;
constexpr ErrorNumber kSharingViolation = 32;

// Writes that would grow a file past this fail as on a full disk, instead of
// exhausting the test's memory.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{256} << 20;

constexpr std::int64_t kDefaultFreeSpace = std::int64_t{1} << 30;
constexpr platform::CalendarDate kDefaultDate{2000, 6, 10};
constexpr std::uint32_t kProcessId = 4242;

// Values of fresh handles. Never reused, so a closed handle stays invalid.
constexpr std::intptr_t kFirstHandle = 100;

// The holder of a lock taken by another process, which no handle of the
// program is.
constexpr std::intptr_t kOtherProcess = 0;

// Windows' ERROR_NOT_LOCKED, for a release of a lock the handle does not
// hold.
constexpr ErrorNumber kNotLocked = 158;

struct OpenFile {
  std::shared_ptr<MemoryFile> file;  // outlives RemoveFile, as on POSIX
  std::string name;
  std::uint64_t position = 0;
  bool canRead = false;
  bool canWrite = false;
  bool sharesWrite = true;  // reading is shared by every open there is
  bool appends = false;     // every write lands at the end, as with O_APPEND
};

// How far a run has come towards an event: the step it waits for, and how
// many operations of that step it has seen.
struct EventProgress {
  std::size_t step = 0;
  int count = 0;
  bool came = false;
};

bool Concerns(const std::vector<std::string>& files, const std::string& file) {
  for (const std::string& name : files) {
    if (name == file) return true;
  }
  return false;
}

// Counts one operation towards event; true when it is the event itself.
bool Advance(const Event& event, EventProgress& progress, Operation operation,
             const std::vector<std::string>& files) {
  const std::vector<Event::Step>& steps = event.Steps();
  if (progress.came) return false;
  const Event::Step& step = steps[progress.step];
  if (step.operation != operation) return false;
  for (const std::string& file : step.files) {
    if (!Concerns(files, file)) return false;
  }
  if (++progress.count < step.n) return false;
  progress.count = 0;
  if (++progress.step < steps.size()) return false;
  progress.came = true;
  return true;
}

// A change or a failure planned for an event; at most one of the two.
struct EventPlan {
  Event event;
  std::function<void()> change = nullptr;
  std::optional<ErrorNumber> error = std::nullopt;
  EventProgress progress = {};  // in the current run
  bool seen = false;            // an operation came since it was planned
};

struct World {
  // Several handles may share one file and see each other's writes.
  std::map<std::string, std::shared_ptr<MemoryFile>> files;
  std::set<std::string> directories;  // without the trailing "/"
  std::set<std::string> readOnlyDirectories;
  std::map<std::intptr_t, OpenFile> handles;
  std::intptr_t nextHandle = kFirstHandle;
  bool windowsSharing = false;

  platform::CalendarDate date = kDefaultDate;
  platform::CalendarTime time{kDefaultDate, 12, 0, 0};
  bool loneLineFeedEndsLine = false;
  std::optional<std::size_t> tornWrite;  // the next write stores only this many bytes
  std::function<std::string(std::string_view)> systemNameFromUtf8;
  bool noFileNumbers = false;
  std::optional<int> fixedModes;
  std::optional<std::int64_t> freeSpace = kDefaultFreeSpace;
  std::uint64_t pausedMilliseconds = 0;
  // Set by a run for its own end; cleared before each run, since the run
  // that set it has gone.
  platform::FailureHook failureHook;
  // Paused time not yet a whole second of the clock.
  std::uint32_t pausedPastSecond = 0;

  std::map<std::uint64_t, ErrorNumber> failAt;
  std::map<Operation, ErrorNumber> failEvery;
  std::vector<EventPlan> eventPlans;
  std::uint64_t operationCount = 0;
  std::vector<Operation> log;
  std::vector<std::vector<std::string>> logFiles;  // beside log: the files of each

  std::string console;
  std::string standardError;
  std::vector<ConsoleColourChange> colourChanges;
  std::vector<FileRead> reads;
  std::vector<std::string> closes;
  std::vector<std::string> missedEvents;  // kept by Reset, for the check after the test
};

// Requests for memory by the program under test, counted and failed as
// planned. Plain values only: operator new reads them, also while the world
// itself is being built.
struct AllocationPlan {
  bool counting = false;
  int pauses = 0;  // inside a platform call: the system's memory
  std::uint64_t count = 0;
  std::uint64_t failAt = 0;  // 0: none
  bool alsoAfter = false;
};

AllocationPlan& ThePlan() {
  static constinit AllocationPlan plan;
  return plan;
}

// The platform stands for the operating system, whose own memory is not the
// program's: its bookkeeping is neither counted nor failed.
class OperatingSystemCall {
 public:
  OperatingSystemCall() { ++ThePlan().pauses; }
  ~OperatingSystemCall() { --ThePlan().pauses; }
  OperatingSystemCall(const OperatingSystemCall&) = delete;
  OperatingSystemCall& operator=(const OperatingSystemCall&) = delete;
};

World& TheWorld() {
  static World world;
  return world;
}

// The plans whose event the operation just logged is.
std::vector<std::size_t> PlansThatCome() {
  World& world = TheWorld();
  std::vector<std::size_t> come;
  for (std::size_t p = 0; p < world.eventPlans.size(); ++p) {
    EventPlan& plan = world.eventPlans[p];
    plan.seen = true;
    if (Advance(plan.event, plan.progress, world.log.back(), world.logFiles.back())) {
      come.push_back(p);
    }
  }
  return come;
}

// Counts the call on files (the names it concerns); the error it is to fail
// with, if any.
std::optional<ErrorNumber> BeginOperation(Operation operation,
                                          std::vector<std::string> files = {}) {
  World& world = TheWorld();
  ++world.operationCount;
  world.log.push_back(operation);
  // A call on a handle and the name it was opened by is on one file.
  for (auto file = files.begin(); file != files.end();) {
    file = std::find(files.begin(), file, *file) != file ? files.erase(file) : file + 1;
  }
  world.logFiles.push_back(std::move(files));
  const std::vector<std::size_t> come = PlansThatCome();
  // By index: a change may plan another event.
  for (std::size_t p : come) {
    if (world.eventPlans[p].change) world.eventPlans[p].change();
  }
  for (std::size_t p : come) {
    if (world.eventPlans[p].error) return world.eventPlans[p].error;
  }
  if (auto at = world.failAt.find(world.operationCount); at != world.failAt.end()) {
    return at->second;
  }
  if (auto every = world.failEvery.find(operation); every != world.failEvery.end()) {
    return every->second;
  }
  return std::nullopt;
}

// For calls without a byte count, a planned error 0 changes nothing.
std::optional<ErrorNumber> PlannedError(Operation operation, std::vector<std::string> files = {}) {
  std::optional<ErrorNumber> error = BeginOperation(operation, std::move(files));
  if (error && *error == platform::kSuccess) return std::nullopt;
  return error;
}

std::string NormalName(std::string_view path) {
  std::string name(path);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

std::string DirectoryName(std::string_view path) {
  std::string name = NormalName(path);
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

std::string DirectoryPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string LastPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// A directory exists when it was added, or when anything lies inside it.
bool DirectoryExists(const std::string& directory) {
  if (directory.empty()) return true;
  const World& world = TheWorld();
  if (world.directories.count(directory) != 0) return true;
  const std::string prefix = directory + "/";
  for (const auto& [name, file] : world.files) {
    if (StartsWith(name, prefix)) return true;
  }
  for (const std::string& name : world.directories) {
    if (StartsWith(name, prefix)) return true;
  }
  return false;
}

bool IsDirectory(const std::string& name) { return !name.empty() && DirectoryExists(name); }

// The names directly inside directory, as a listing of it would show them.
std::set<std::string> EntriesOf(const std::string& directory) {
  const std::string prefix = directory.empty() ? "" : directory + "/";
  std::set<std::string> entries;
  auto add = [&](const std::string& name) {
    if (!prefix.empty() && !StartsWith(name, prefix)) return;
    const std::string rest = name.substr(prefix.size());
    entries.insert(rest.substr(0, rest.find('/')));
  };
  for (const auto& [name, file] : TheWorld().files) add(name);
  for (const std::string& name : TheWorld().directories) add(name);
  return entries;
}

// What Windows, and so the POSIX layer, reports for a name that is not
// there: path not found when its directory is missing or a file stands where
// a directory should be, file not found otherwise.
ErrorNumber MissingError(const std::string& name) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    if (TheWorld().files.count(name.substr(0, slash)) != 0) {
      return platform::kPathNotFound;
    }
  }
  if (!DirectoryExists(DirectoryPart(name))) return platform::kPathNotFound;
  return platform::kFileNotFound;
}

// The file an open finds: the exact name, else the smallest entry of the
// same directory whose last component matches but for ASCII case.
ErrorNumber FindExisting(std::string_view path, std::shared_ptr<MemoryFile>& found) {
  const World& world = TheWorld();
  const std::string name = NormalName(path);
  if (auto exact = world.files.find(name); exact != world.files.end()) {
    if (exact->second->deletionPending) return platform::kAccessDenied;
    found = exact->second;
    return platform::kSuccess;
  }
  if (IsDirectory(DirectoryName(name))) return platform::kAccessDenied;
  const std::string last = LastPart(name);
  if (last.empty()) return MissingError(name);
  const std::string directory = DirectoryPart(name);
  if (!DirectoryExists(directory)) return MissingError(name);
  for (const std::string& entry : EntriesOf(directory)) {
    if (!EqualIgnoringAsciiCase(entry, last)) continue;
    const std::string match = directory.empty() ? entry : directory + "/" + entry;
    auto file = world.files.find(match);
    if (file == world.files.end()) return platform::kAccessDenied;  // directory
    if (file->second->deletionPending) return platform::kAccessDenied;
    found = file->second;
    return platform::kSuccess;
  }
  return MissingError(name);
}

// An open by name that asks for writing, or does not share it, must not
// meet a handle that does not share writing, or writes, on the same file.
ErrorNumber CheckSharing(const std::shared_ptr<MemoryFile>& file, bool write, bool sharesWrite) {
  const World& world = TheWorld();
  if (!world.windowsSharing) return platform::kSuccess;
  for (const auto& [value, open] : world.handles) {
    if (open.file != file) continue;
    if ((write && !open.sharesWrite) || (open.canWrite && !sharesWrite)) {
      return kSharingViolation;
    }
  }
  return platform::kSuccess;
}

// Output keeps the exact name: an existing file of that name is opened as
// it is, with its bytes, and emptied only by TruncateFile.
ErrorNumber CreateOrOpen(std::string_view path, std::shared_ptr<MemoryFile>& created) {
  World& world = TheWorld();
  const std::string name = NormalName(path);
  if (auto existing = world.files.find(name); existing != world.files.end()) {
    if (existing->second->readOnly || existing->second->deletionPending) {
      return platform::kAccessDenied;
    }
    if (ErrorNumber error = CheckSharing(existing->second, true, true)) return error;
    created = existing->second;
    return platform::kSuccess;
  }
  if (IsDirectory(name)) return platform::kAccessDenied;
  const std::string directory = DirectoryPart(name);
  if (LastPart(name).empty()) {
    return DirectoryExists(directory) ? platform::kAccessDenied : MissingError(name);
  }
  if (!DirectoryExists(directory)) return MissingError(name);
  if (world.readOnlyDirectories.count(directory) != 0) {
    return platform::kAccessDenied;
  }
  created = std::make_shared<MemoryFile>();
  world.files[name] = created;
  return platform::kSuccess;
}

FileHandle AddHandle(std::shared_ptr<MemoryFile> file, std::string_view path, bool canRead,
                     bool canWrite) {
  World& world = TheWorld();
  const std::intptr_t value = world.nextHandle++;
  world.handles[value] = OpenFile{std::move(file), NormalName(path), 0, canRead, canWrite};
  return FileHandle{value};
}

OpenFile* FindHandle(FileHandle file) {
  auto open = TheWorld().handles.find(file.value);
  return open == TheWorld().handles.end() ? nullptr : &open->second;
}

// The name a handle was opened with; "" for one that is not open.
std::string NameOf(FileHandle file) {
  const OpenFile* open = FindHandle(file);
  return open == nullptr ? std::string() : open->name;
}

bool IsOpenAnywhere(const std::shared_ptr<MemoryFile>& file) {
  for (const auto& [value, open] : TheWorld().handles) {
    if (open.file == file) return true;
  }
  return false;
}

// Every name of file goes, as when its deletion completes.
void ForgetNames(const std::shared_ptr<MemoryFile>& file) {
  std::erase_if(TheWorld().files, [&](const auto& entry) { return entry.second == file; });
}

ErrorNumber OpenExisting(Operation operation, std::string_view path, bool forWriting,
                         FileHandle& file) {
  file = FileHandle{};
  if (auto error = PlannedError(operation, {NormalName(path)})) return *error;
  std::shared_ptr<MemoryFile> found;
  const ErrorNumber error = FindExisting(path, found);
  if (error != platform::kSuccess) return error;
  if (forWriting && found->readOnly) return platform::kAccessDenied;
  if (ErrorNumber sharing = CheckSharing(found, forWriting, true)) return sharing;
  file = AddHandle(std::move(found), path, true, forWriting);
  return platform::kSuccess;
}

}  // namespace

namespace platform {

ErrorNumber PrepareConsole() {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kPrepareConsole)) return *error;
  return kSuccess;
}

// Colours and clearing leave nothing in the capture, as in a pipe; the
// operation log shows that they were asked for, and the colour changes what
// they asked for and where.
void ClearConsoleWindow() {
  const OperatingSystemCall call;
  BeginOperation(Operation::kClearConsole);
  World& world = TheWorld();
  world.colourChanges.push_back({world.console.size(), Operation::kClearConsole, -1});
}

void SetConsoleForeground(int colour) {
  const OperatingSystemCall call;
  BeginOperation(Operation::kSetForeground);
  World& world = TheWorld();
  world.colourChanges.push_back({world.console.size(), Operation::kSetForeground, colour});
}

void SetConsoleBackground(int colour) {
  const OperatingSystemCall call;
  BeginOperation(Operation::kSetBackground);
  World& world = TheWorld();
  world.colourChanges.push_back({world.console.size(), Operation::kSetBackground, colour});
}

ErrorNumber WriteConsoleText(std::string_view text) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kWriteConsole)) return *error;
  TheWorld().console.append(text);
  return kSuccess;
}

ErrorNumber WriteStandardError(std::string_view text) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kWriteStandardError)) return *error;
  TheWorld().standardError.append(text);
  return kSuccess;
}

ErrorNumber OpenSharedFile(std::string_view path, FileHandle& file) {
  const OperatingSystemCall call;
  return OpenExisting(Operation::kOpenShared, path, true, file);
}

ErrorNumber OpenReadOnlyFile(std::string_view path, FileHandle& file) {
  const OperatingSystemCall call;
  return OpenExisting(Operation::kOpenReadOnly, path, false, file);
}

namespace {

// Opens or creates path for writing as operation; an appending handle's
// every write lands at the end.
ErrorNumber OpenForWriting(Operation operation, std::string_view path, FileHandle& file,
                           bool& regular) {
  file = FileHandle{};
  regular = false;
  if (auto error = PlannedError(operation, {NormalName(path)})) return *error;
  std::shared_ptr<MemoryFile> opened;
  const ErrorNumber error = CreateOrOpen(path, opened);
  if (error != kSuccess) return error;
  regular = true;
  file = AddHandle(std::move(opened), path, false, true);
  FindHandle(file)->appends = operation == Operation::kOpenAppend;
  return kSuccess;
}

}  // namespace

ErrorNumber OpenOutputFile(std::string_view path, FileHandle& file, bool& regular) {
  const OperatingSystemCall call;
  return OpenForWriting(Operation::kOpenOutput, path, file, regular);
}

ErrorNumber OpenAppendFile(std::string_view path, FileHandle& file, bool& regular) {
  const OperatingSystemCall call;
  return OpenForWriting(Operation::kOpenAppend, path, file, regular);
}

ErrorNumber TruncateFile(FileHandle file) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kTruncate, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr || !open->canWrite) return kInvalidHandle;
  open->file->bytes.clear();
  return kSuccess;
}

ErrorNumber CompareFiles(FileHandle first, FileHandle second, platform::Identity& identity) {
  const OperatingSystemCall call;
  identity = platform::Identity::kUnknown;
  if (auto error = PlannedError(Operation::kSameFile, {NameOf(first), NameOf(second)}))
    return *error;
  const OpenFile* a = FindHandle(first);
  const OpenFile* b = FindHandle(second);
  if (a == nullptr || b == nullptr) return kInvalidHandle;
  if (TheWorld().noFileNumbers) return kSuccess;
  identity = a->file == b->file ? platform::Identity::kSame : platform::Identity::kOther;
  return kSuccess;
}

ErrorNumber CompareFileWithName(FileHandle file, std::string_view path,
                                platform::Identity& identity) {
  const OperatingSystemCall call;
  identity = platform::Identity::kUnknown;
  if (auto error = PlannedError(Operation::kSameName, {NameOf(file), NormalName(path)}))
    return *error;
  const OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  std::shared_ptr<MemoryFile> named;
  const ErrorNumber error = FindExisting(path, named);
  if (error != kSuccess) return error;
  if (TheWorld().noFileNumbers) return kSuccess;
  identity = open->file == named ? platform::Identity::kSame : platform::Identity::kOther;
  return kSuccess;
}

namespace {

// A file's numbers in this world: one volume, and the file's place in
// memory, which no other file takes while a handle holds it.
platform::FileId IdOfMemoryFile(const MemoryFile* file) {
  if (TheWorld().noFileNumbers) return platform::FileId{};
  return platform::FileId{1, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file))};
}

}  // namespace

ErrorNumber QueryFileId(FileHandle file, platform::FileId& id) {
  const OperatingSystemCall call;
  id = platform::FileId{};
  if (auto error = PlannedError(Operation::kQueryFileId, {NameOf(file)})) return *error;
  const OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  id = IdOfMemoryFile(open->file.get());
  return kSuccess;
}

ErrorNumber QueryNameFileId(std::string_view path, platform::FileId& id) {
  const OperatingSystemCall call;
  id = platform::FileId{};
  if (auto error = PlannedError(Operation::kQueryNameFileId, {NormalName(path)})) return *error;
  std::shared_ptr<MemoryFile> named;
  const ErrorNumber error = FindExisting(path, named);
  if (error != kSuccess) return error;
  id = IdOfMemoryFile(named.get());
  return kSuccess;
}

namespace {

// A new file under the exact name path, with mode unless the file system
// fixes the modes.
ErrorNumber CreateFresh(std::string_view path, Operation operation, int mode, FileHandle& file) {
  const OperatingSystemCall call;
  file = FileHandle{};
  if (auto error = PlannedError(operation, {NormalName(path)})) return *error;
  const std::string name = NormalName(path);
  if (auto existing = TheWorld().files.find(name);
      existing != TheWorld().files.end() && existing->second->deletionPending) {
    return kAccessDenied;
  }
  if (TheWorld().files.count(name) != 0 || IsDirectory(name)) return kFileExists;
  std::shared_ptr<MemoryFile> created;
  const ErrorNumber error = CreateOrOpen(path, created);
  if (error != kSuccess) return error;
  created->mode = TheWorld().fixedModes.value_or(mode);
  file = AddHandle(std::move(created), path, false, true);
  return kSuccess;
}

}  // namespace

ErrorNumber CreateNewFile(std::string_view path, FileHandle& file) {
  return CreateFresh(path, Operation::kCreateNew, 0600, file);
}

ErrorNumber CopyFileAttributes(FileHandle source, FileHandle target) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kCopyAttributes, {NameOf(source), NameOf(target)}))
    return *error;
  const OpenFile* from = FindHandle(source);
  const OpenFile* to = FindHandle(target);
  if (from == nullptr || to == nullptr) return kInvalidHandle;
  // As the POSIX layer where the bits cannot be set: the file is taken as
  // it is when it lets nobody do more than the source does.
  if (TheWorld().fixedModes) {
    return (to->file->mode & ~from->file->mode & 0777) == 0 ? kSuccess : kAccessDenied;
  }
  to->file->mode = from->file->mode;
  return kSuccess;
}

ErrorNumber CopyFileOwner(std::string_view source, FileHandle target) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kCopyOwner, {NormalName(source), NameOf(target)})) {
    return *error;
  }
  return FindHandle(target) == nullptr ? kInvalidHandle : kSuccess;
}

ErrorNumber CopyFileTime(FileHandle source, FileHandle target) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kCopyTime, {NameOf(source), NameOf(target)}))
    return *error;
  return FindHandle(source) == nullptr || FindHandle(target) == nullptr ? kInvalidHandle : kSuccess;
}

ErrorNumber OpenFileInPlace(std::string_view path, FileHandle& file) {
  const OperatingSystemCall call;
  file = FileHandle{};
  if (auto error = PlannedError(Operation::kOpenInPlace, {NormalName(path)})) return *error;
  World& world = TheWorld();
  const std::string name = NormalName(path);
  std::shared_ptr<MemoryFile> found;
  if (auto existing = world.files.find(name); existing != world.files.end()) {
    found = existing->second;
    if (found->readOnly) return kAccessDenied;
    // Reading is shared, writing not, as the copy of the system opens it.
    if (ErrorNumber error = CheckSharing(found, true, false)) return error;
  } else {
    const ErrorNumber error = CreateOrOpen(path, found);
    if (error != kSuccess) return error;
    if (world.fixedModes) found->mode = *world.fixedModes;
  }
  file = AddHandle(std::move(found), path, false, true);
  world.handles[file.value].sharesWrite = false;
  return kSuccess;
}

ErrorNumber SetFileLength(FileHandle file, std::uint64_t length) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kSetLength, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr || !open->canWrite) return kInvalidHandle;
  if (length > kMaxFileSize) return kDiskFull;
  open->file->bytes.resize(static_cast<std::size_t>(length), '\0');
  return kSuccess;
}

ErrorNumber FlushFile(FileHandle file) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kFlush, {NameOf(file)})) return *error;
  return FindHandle(file) == nullptr ? kInvalidHandle : kSuccess;
}

ErrorNumber FlushDirectoryOf(std::string_view path) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kFlushDirectory, {NormalName(path)})) return *error;
  return kSuccess;
}

namespace {

// The file at moving takes the name target, in a directory that exists and
// takes new names.
ErrorNumber MoveName(std::map<std::string, std::shared_ptr<MemoryFile>>::iterator moving,
                     const std::string& target) {
  World& world = TheWorld();
  if (!DirectoryExists(DirectoryPart(target))) return MissingError(target);
  if (world.readOnlyDirectories.count(DirectoryPart(target)) != 0) return kAccessDenied;
  std::shared_ptr<MemoryFile> moved = moving->second;
  world.files.erase(moving);
  world.files[target] = std::move(moved);
  return kSuccess;
}

}  // namespace

ErrorNumber RenameReplacing(FileHandle file, std::string_view from, std::string_view to) {
  const OperatingSystemCall call;
  if (auto error =
          PlannedError(Operation::kRename, {NameOf(file), NormalName(from), NormalName(to)}))
    return *error;
  if (FindHandle(file) == nullptr) return kInvalidHandle;
  World& world = TheWorld();
  const std::string source = NormalName(from);
  const std::string target = NormalName(to);
  auto moving = world.files.find(source);
  if (moving == world.files.end()) return MissingError(source);
  if (IsDirectory(target)) return kAccessDenied;
  if (auto existing = world.files.find(target); existing != world.files.end()) {
    if (existing->second->readOnly) return kAccessDenied;
  }
  return MoveName(moving, target);
}

ErrorNumber RemoveOpenFile(FileHandle file, std::string_view path) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kRemove, {NameOf(file), NormalName(path)}))
    return *error;
  if (FindHandle(file) == nullptr) return kInvalidHandle;
  const std::string name = NormalName(path);
  if (TheWorld().files.erase(name) == 0) return MissingError(name);
  return kSuccess;
}

ErrorNumber CreateExclusiveFile(std::string_view path, FileHandle& file) {
  return CreateFresh(path, Operation::kCreateExclusive, 0644, file);
}

ErrorNumber RenameWithoutReplacing(std::string_view from, std::string_view to) {
  const OperatingSystemCall call;
  if (auto error =
          PlannedError(Operation::kRenameWithoutReplacing, {NormalName(from), NormalName(to)}))
    return *error;
  World& world = TheWorld();
  const std::string source = NormalName(from);
  const std::string target = NormalName(to);
  auto moving = world.files.find(source);
  if (moving == world.files.end()) return MissingError(source);
  // Exact names, as on a file system that tells case apart.
  if (world.files.count(target) != 0 || IsDirectory(target)) return kFileExists;
  return MoveName(moving, target);
}

ErrorNumber QueryNameTakenInAnyCase(std::string_view path, bool& taken) {
  const OperatingSystemCall call;
  taken = false;
  if (auto error = PlannedError(Operation::kQueryNameTaken, {NormalName(path)})) return *error;
  const std::string name = NormalName(path);
  const std::string directory = DirectoryPart(name);
  if (!DirectoryExists(directory)) return platform::kPathNotFound;
  for (const std::string& entry : EntriesOf(directory)) {
    if (EqualIgnoringAsciiCase(entry, LastPart(name))) taken = true;
  }
  return kSuccess;
}

ErrorNumber SeekFile(FileHandle file, std::uint64_t position) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kSeek, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return kInvalidArgument;
  }
  open->position = position;
  return kSuccess;
}

ErrorNumber ReadFileBytes(FileHandle file, std::uint8_t* buffer, std::size_t count,
                          std::size_t& done) {
  const OperatingSystemCall call;
  done = 0;
  // A planned error 0 is a short read of nothing.
  if (auto error = BeginOperation(Operation::kRead, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  // Reading a handle opened for writing only: EBADF on POSIX.
  if (open == nullptr || !open->canRead) return kInvalidHandle;
  TheWorld().reads.push_back(FileRead{open->name, open->position, count});
  const std::string& bytes = open->file->bytes;
  if (open->position >= bytes.size()) return kSuccess;
  const std::size_t available = bytes.size() - static_cast<std::size_t>(open->position);
  const std::size_t taken = count < available ? count : available;
  if (taken > 0) {
    std::memcpy(buffer, bytes.data() + open->position, taken);
  }
  open->position += taken;
  done = taken;
  return kSuccess;
}

ErrorNumber WriteFileBytes(FileHandle file, const std::uint8_t* buffer, std::size_t count,
                           std::size_t& done) {
  const OperatingSystemCall call;
  done = 0;
  // A planned error 0 is a short write that stores nothing.
  if (auto error = BeginOperation(Operation::kWrite, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr || !open->canWrite) return kInvalidHandle;
  if (open->appends) open->position = open->file->bytes.size();
  if (const std::optional<std::size_t> torn = std::exchange(TheWorld().tornWrite, std::nullopt)) {
    count = std::min(count, *torn);
  }
  if (count > kMaxFileSize || open->position > kMaxFileSize - count) {
    return kDiskFull;
  }
  std::string& bytes = open->file->bytes;
  const std::size_t start = static_cast<std::size_t>(open->position);
  if (bytes.size() < start + count) bytes.resize(start + count, '\0');
  if (count > 0) std::memcpy(bytes.data() + start, buffer, count);
  open->position += count;
  done = count;
  return kSuccess;
}

ErrorNumber QueryFileSize(FileHandle file, std::uint64_t& size) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kQuerySize, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  size = open->file->bytes.size();
  return kSuccess;
}

ErrorNumber TryLockFileByte(FileHandle file, std::uint64_t offset, LockKind kind, bool& held) {
  const OperatingSystemCall call;
  held = false;
  if (auto error = PlannedError(Operation::kTryLock, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  const bool exclusive = kind == LockKind::kExclusive;
  // As fcntl asks: reading for a shared lock, writing for an exclusive one.
  if (exclusive ? !open->canWrite : !open->canRead) return kInvalidHandle;
  std::vector<ByteLock>& locks = open->file->locks;
  for (const ByteLock& lock : locks) {
    if (lock.offset != offset) continue;
    // What a second lock of a byte through one handle does differs between
    // the systems; the program never asks for one.
    if (lock.holder == file.value) return kInvalidArgument;
    if (exclusive || lock.exclusive) return kSuccess;
  }
  locks.push_back(ByteLock{offset, file.value, exclusive});
  held = true;
  return kSuccess;
}

ErrorNumber UnlockFileByte(FileHandle file, std::uint64_t offset) {
  const OperatingSystemCall call;
  if (auto error = PlannedError(Operation::kUnlock, {NameOf(file)})) return *error;
  OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  std::vector<ByteLock>& locks = open->file->locks;
  for (auto lock = locks.begin(); lock != locks.end(); ++lock) {
    if (lock->offset == offset && lock->holder == file.value) {
      locks.erase(lock);
      return kSuccess;
    }
  }
  return kNotLocked;
}

ErrorNumber QueryDeletionPending(FileHandle file, bool& pending) {
  const OperatingSystemCall call;
  pending = false;
  if (auto error = PlannedError(Operation::kQueryDeletion, {NameOf(file)})) return *error;
  const OpenFile* open = FindHandle(file);
  if (open == nullptr) return kInvalidHandle;
  pending = open->file->deletionPending;
  return kSuccess;
}

ErrorNumber CloseFileHandle(FileHandle file) {
  const OperatingSystemCall call;
  std::optional<ErrorNumber> error = PlannedError(Operation::kClose, {NameOf(file)});
  World& world = TheWorld();
  const OpenFile* open = FindHandle(file);
  world.closes.push_back(open != nullptr ? open->name : std::string());
  std::shared_ptr<MemoryFile> closing = open != nullptr ? open->file : nullptr;
  // Closing the handle releases its locks, and only its own.
  if (closing) {
    std::erase_if(closing->locks, [&](const ByteLock& lock) { return lock.holder == file.value; });
  }
  // Even a failing close releases the handle, as close(2) does.
  const bool known = world.handles.erase(file.value) != 0;
  if (closing && closing->deletionPending && !IsOpenAnywhere(closing)) ForgetNames(closing);
  if (error) return *error;
  return known ? kSuccess : kInvalidHandle;
}

ErrorNumber QueryFreeDiskSpace(std::int64_t& bytes) {
  const OperatingSystemCall call;
  bytes = -1;
  if (auto error = PlannedError(Operation::kQueryFreeSpace)) return *error;
  const std::optional<std::int64_t>& freeSpace = TheWorld().freeSpace;
  if (!freeSpace) return kDeviceNotReady;
  bytes = *freeSpace;
  return kSuccess;
}

namespace {

void AdvanceClockOneSecond(CalendarTime& time) {
  if (++time.second < 60) return;
  time.second = 0;
  if (++time.minute < 60) return;
  time.minute = 0;
  if (++time.hour < 24) return;
  time.hour = 0;
  CalendarDate& date = time.date;
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[(date.month + 11) % 12] + (date.month == 2 && leap ? 1 : 0);
  if (++date.day <= days) return;
  date.day = 1;
  if (++date.month <= 12) return;
  date.month = 1;
  ++date.year;
}

}  // namespace

CalendarDate CurrentDateUtc() {
  const OperatingSystemCall call;
  return TheWorld().date;
}

CalendarTime CurrentTimeUtc() {
  const OperatingSystemCall call;
  return TheWorld().time;
}

void PauseMilliseconds(std::uint32_t milliseconds) {
  const OperatingSystemCall call;
  BeginOperation(Operation::kPause);
  World& world = TheWorld();
  world.pausedMilliseconds += milliseconds;
  std::uint64_t pending = std::uint64_t{world.pausedPastSecond} + milliseconds;
  for (; pending >= 1000; pending -= 1000) AdvanceClockOneSecond(world.time);
  world.pausedPastSecond = static_cast<std::uint32_t>(pending);
  world.date = world.time.date;
}

bool LoneLineFeedEndsLine() {
  const OperatingSystemCall call;
  return TheWorld().loneLineFeedEndsLine;
}

std::string SystemNameFromUtf8(std::string_view utf8) {
  const OperatingSystemCall call;
  const auto& convert = TheWorld().systemNameFromUtf8;
  return convert ? convert(utf8) : std::string(utf8);
}

void* ObtainMemory(std::size_t bytes) {
  const OperatingSystemCall call;
  if (BeginOperation(Operation::kObtainMemory)) return nullptr;
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  // Never zeros, as fresh memory from the system would be: a byte read
  // before it is written shows in the output.
  if (block != nullptr) std::memset(block, 0xA5, bytes);
  return block;
}

void* ObtainZeroedMemory(std::size_t bytes) {
  const OperatingSystemCall call;
  if (BeginOperation(Operation::kObtainMemory)) return nullptr;
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void ReleaseMemory(void* block) { std::free(block); }

void EndProcess(int exitCode) {
  const OperatingSystemCall call;
  throw testing::ProcessEnded{exitCode};
}

void SetFailureHook(FailureHook hook) {
  const OperatingSystemCall call;
  TheWorld().failureHook = hook;
}

FailureHook TakeFailureHook() {
  const OperatingSystemCall call;
  return std::exchange(TheWorld().failureHook, FailureHook{});
}

std::uint32_t CurrentProcessId() { return kProcessId; }

}  // namespace platform

namespace testing {

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kPrepareConsole:
      return "PrepareConsole";
    case Operation::kClearConsole:
      return "ClearConsole";
    case Operation::kSetForeground:
      return "SetForeground";
    case Operation::kSetBackground:
      return "SetBackground";
    case Operation::kWriteConsole:
      return "WriteConsole";
    case Operation::kWriteStandardError:
      return "WriteStandardError";
    case Operation::kOpenShared:
      return "OpenShared";
    case Operation::kOpenReadOnly:
      return "OpenReadOnly";
    case Operation::kOpenOutput:
      return "OpenOutput";
    case Operation::kTruncate:
      return "Truncate";
    case Operation::kSameFile:
      return "SameFile";
    case Operation::kSeek:
      return "Seek";
    case Operation::kRead:
      return "Read";
    case Operation::kWrite:
      return "Write";
    case Operation::kQuerySize:
      return "QuerySize";
    case Operation::kClose:
      return "Close";
    case Operation::kQueryFreeSpace:
      return "QueryFreeSpace";
    case Operation::kSameName:
      return "SameName";
    case Operation::kCreateNew:
      return "CreateNew";
    case Operation::kCopyAttributes:
      return "CopyAttributes";
    case Operation::kRename:
      return "Rename";
    case Operation::kRemove:
      return "Remove";
    case Operation::kObtainMemory:
      return "ObtainMemory";
    case Operation::kTryLock:
      return "TryLock";
    case Operation::kUnlock:
      return "Unlock";
    case Operation::kQueryDeletion:
      return "QueryDeletion";
    case Operation::kPause:
      return "Pause";
    case Operation::kCopyOwner:
      return "CopyOwner";
    case Operation::kCopyTime:
      return "CopyTime";
    case Operation::kOpenInPlace:
      return "OpenInPlace";
    case Operation::kSetLength:
      return "SetLength";
    case Operation::kFlush:
      return "Flush";
    case Operation::kFlushDirectory:
      return "FlushDirectory";
    case Operation::kQueryFileId:
      return "QueryFileId";
    case Operation::kQueryNameFileId:
      return "QueryNameFileId";
    case Operation::kOpenAppend:
      return "OpenAppend";
    case Operation::kCreateExclusive:
      return "CreateExclusive";
    case Operation::kRenameWithoutReplacing:
      return "RenameWithoutReplacing";
    case Operation::kQueryNameTaken:
      return "QueryNameTaken";
  }
  return "?";
}

Event::Event(Operation operation, int n) : steps_{Step{operation, n, {}}} {}

Event Event::Of(std::string_view file) const {
  Event event = *this;
  event.steps_.back().files.push_back(NormalName(file));
  return event;
}

Event Event::And(std::string_view file) const { return Of(file); }

Event Event::After(const Event& earlier) const {
  Event event = earlier;
  event.steps_.insert(event.steps_.end(), steps_.begin(), steps_.end());
  return event;
}

std::string Event::Description() const {
  std::string text;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (!text.empty()) text += " after ";
    const int n = step->n;
    const char* suffix = (n % 100 / 10 == 1) ? "th"
                         : n % 10 == 1       ? "st"
                         : n % 10 == 2       ? "nd"
                         : n % 10 == 3       ? "rd"
                                             : "th";
    text += "the " + std::to_string(n) + suffix + " " + OperationName(step->operation);
    const char* separator = " of ";
    for (const std::string& file : step->files) {
      text += separator + file;
      separator = " and ";
    }
  }
  return text;
}

namespace {

// Notes plan as missed if operations went by without its event; the next
// note is of the operations after these.
void NoteIfMissed(World& world, EventPlan& plan) {
  if (plan.seen && !plan.progress.came) world.missedEvents.push_back(plan.event.Description());
  plan.seen = false;
}

// The plans that the run so far went by without, noted, and each plan
// ready for a run of its own.
void NoteMissedEvents(World& world) {
  for (EventPlan& plan : world.eventPlans) {
    NoteIfMissed(world, plan);
    plan.progress = EventProgress{};
  }
}

// A plan made during a run counts that run's operations from its start.
void AddPlan(EventPlan plan) {
  World& world = TheWorld();
  for (std::size_t i = 0; i < world.log.size(); ++i) {
    if (Advance(plan.event, plan.progress, world.log[i], world.logFiles[i])) {
      world.missedEvents.push_back(plan.event.Description() + ", which had passed when planned");
    }
  }
  world.eventPlans.push_back(std::move(plan));
}

}  // namespace

void MemoryPlatform::Reset() {
  World& world = TheWorld();
  NoteMissedEvents(world);
  std::vector<std::string> missed = std::move(world.missedEvents);
  world = World{};
  world.missedEvents = std::move(missed);
  ThePlan() = AllocationPlan{};
}

void MemoryPlatform::SetFile(const std::string& path, std::string bytes, bool readOnly) {
  std::shared_ptr<MemoryFile>& file = TheWorld().files[NormalName(path)];
  // Refilled in place, so that handles open on it see the new bytes.
  if (!file) file = std::make_shared<MemoryFile>();
  file->bytes = std::move(bytes);
  file->readOnly = readOnly;
}

void MemoryPlatform::ReplaceWithNewFile(const std::string& path, std::string bytes) {
  auto file = std::make_shared<MemoryFile>();
  file->bytes = std::move(bytes);
  TheWorld().files[NormalName(path)] = std::move(file);
}

bool MemoryPlatform::HasFile(const std::string& path) {
  return TheWorld().files.count(NormalName(path)) != 0;
}

std::string MemoryPlatform::FileBytes(const std::string& path) {
  auto file = TheWorld().files.find(NormalName(path));
  return file == TheWorld().files.end() ? std::string() : file->second->bytes;
}

std::vector<std::string> MemoryPlatform::FileNames() {
  std::vector<std::string> names;
  for (const auto& [name, file] : TheWorld().files) names.push_back(name);
  return names;
}

void MemoryPlatform::RemoveFile(const std::string& path) {
  TheWorld().files.erase(NormalName(path));
}

void MemoryPlatform::LinkFile(const std::string& target, const std::string& link) {
  World& world = TheWorld();
  world.files[NormalName(link)] = world.files.at(NormalName(target));
}

void MemoryPlatform::UseWindowsSharing(bool on) { TheWorld().windowsSharing = on; }

platform::ErrorNumber MemoryPlatform::OpenAsCopySource(const std::string& path) {
  std::shared_ptr<MemoryFile> found;
  const ErrorNumber error = FindExisting(path, found);
  if (error != platform::kSuccess) return error;
  return CheckSharing(found, false, false);
}

void MemoryPlatform::AddDirectory(const std::string& path) {
  const std::string name = DirectoryName(path);
  if (!name.empty()) TheWorld().directories.insert(name);
}

void MemoryPlatform::SetReadOnlyDirectory(const std::string& directory) {
  const std::string name = DirectoryName(directory);
  TheWorld().readOnlyDirectories.insert(name);
  if (!name.empty()) TheWorld().directories.insert(name);
}

void MemoryPlatform::SetFileMode(const std::string& path, int mode) {
  TheWorld().files.at(NormalName(path))->mode = mode;
}

int MemoryPlatform::FileMode(const std::string& path) {
  return TheWorld().files.at(NormalName(path))->mode;
}

void MemoryPlatform::SetFixedModes(int mode) { TheWorld().fixedModes = mode; }

void MemoryPlatform::SetLoneLineFeedEndsLine(bool ends) { TheWorld().loneLineFeedEndsLine = ends; }

void MemoryPlatform::SetSystemNameFromUtf8(
    std::function<std::string(std::string_view)> conversion) {
  TheWorld().systemNameFromUtf8 = std::move(conversion);
}

void MemoryPlatform::HoldLock(const std::string& path, std::uint64_t offset, bool exclusive) {
  TheWorld()
      .files.at(NormalName(path))
      ->locks.push_back(ByteLock{offset, kOtherProcess, exclusive});
}

void MemoryPlatform::ReleaseLock(const std::string& path, std::uint64_t offset) {
  std::vector<ByteLock>& locks = TheWorld().files.at(NormalName(path))->locks;
  std::erase_if(locks, [&](const ByteLock& lock) {
    return lock.holder == kOtherProcess && lock.offset == offset;
  });
}

std::vector<ByteLock> MemoryPlatform::LocksOf(const std::string& path) {
  return TheWorld().files.at(NormalName(path))->locks;
}

void MemoryPlatform::DeleteWhileOpen(const std::string& path) {
  const std::shared_ptr<MemoryFile> file = TheWorld().files.at(NormalName(path));
  if (IsOpenAnywhere(file)) {
    file->deletionPending = true;
  } else {
    TheWorld().files.erase(NormalName(path));
  }
}

std::uint64_t MemoryPlatform::PausedMilliseconds() { return TheWorld().pausedMilliseconds; }

void MemoryPlatform::SetNoFileNumbers(bool none) { TheWorld().noFileNumbers = none; }

void MemoryPlatform::SetDate(platform::CalendarDate date) {
  TheWorld().date = date;
  TheWorld().time.date = date;
}

void MemoryPlatform::SetTime(platform::CalendarTime time) {
  TheWorld().time = time;
  TheWorld().date = time.date;
}

void MemoryPlatform::SetFreeSpace(std::optional<std::int64_t> bytes) {
  TheWorld().freeSpace = bytes;
}

void MemoryPlatform::FailOperation(std::uint64_t k, platform::ErrorNumber error) {
  TheWorld().failAt[k] = error;
}

void MemoryPlatform::FailEvery(Operation operation, platform::ErrorNumber error) {
  TheWorld().failEvery[operation] = error;
}

void MemoryPlatform::StopFailingEvery(Operation operation) {
  TheWorld().failEvery.erase(operation);
}

void MemoryPlatform::Before(const Event& event, std::function<void()> change) {
  AddPlan(EventPlan{.event = event, .change = std::move(change)});
}

void MemoryPlatform::Tear(const Event& event, std::size_t stored) {
  Before(event, [stored] { TheWorld().tornWrite = stored; });
}

void MemoryPlatform::Fail(const Event& event, platform::ErrorNumber error) {
  AddPlan(EventPlan{.event = event, .error = error});
}

std::vector<std::string> MemoryPlatform::TakeMissedEvents() {
  World& world = TheWorld();
  for (EventPlan& plan : world.eventPlans) NoteIfMissed(world, plan);
  return std::exchange(world.missedEvents, {});
}

std::string MemoryPlatform::OperationText(std::uint64_t k) {
  const World& world = TheWorld();
  if (k == 0 || k > world.log.size()) return "?";
  std::string text = OperationName(world.log[k - 1]);
  const char* separator = " of ";
  for (const std::string& file : world.logFiles[k - 1]) {
    text += separator + file;
    separator = " and ";
  }
  return text;
}

std::optional<std::uint64_t> MemoryPlatform::OperationNumberOf(const Event& event) {
  const World& world = TheWorld();
  EventProgress progress;
  for (std::size_t i = 0; i < world.log.size(); ++i) {
    if (Advance(event, progress, world.log[i], world.logFiles[i])) return i + 1;
  }
  return std::nullopt;
}

void MemoryPlatform::FailAllocation(std::uint64_t k, bool alsoAfter) {
  ThePlan().failAt = k;
  ThePlan().alsoAfter = alsoAfter;
}

std::uint64_t MemoryPlatform::AllocationCount() { return ThePlan().count; }

std::uint64_t MemoryPlatform::OperationCount() { return TheWorld().operationCount; }

std::vector<Operation> MemoryPlatform::OperationLog() { return TheWorld().log; }

const std::string& MemoryPlatform::Console() { return TheWorld().console; }

const std::vector<ConsoleColourChange>& MemoryPlatform::ConsoleColourChanges() {
  return TheWorld().colourChanges;
}

const std::vector<FileRead>& MemoryPlatform::FileReads() { return TheWorld().reads; }

const std::vector<std::string>& MemoryPlatform::ClosedFiles() { return TheWorld().closes; }

const std::string& MemoryPlatform::StandardError() { return TheWorld().standardError; }

int MemoryPlatform::OpenHandleCount() { return static_cast<int>(TheWorld().handles.size()); }

namespace internal {

void StartRun() {
  ThePlan().count = 0;
  World& world = TheWorld();
  world.console.clear();
  world.standardError.clear();
  NoteMissedEvents(world);
  world.operationCount = 0;
  world.log.clear();
  world.logFiles.clear();
  world.colourChanges.clear();
  world.reads.clear();
  world.closes.clear();
  world.failureHook = {};
}

void CountAllocations(bool on) { ThePlan().counting = on; }

}  // namespace internal

}  // namespace testing

}  // namespace tavrin

namespace {

// Whether this request is one the test wants to fail.
bool PlannedAllocationFailure() {
  tavrin::AllocationPlan& plan = tavrin::ThePlan();
  if (!plan.counting || plan.pauses != 0) return false;
  ++plan.count;
  return plan.failAt != 0 &&
         (plan.count == plan.failAt || (plan.alsoAfter && plan.count > plan.failAt));
}

}  // namespace

// Replaced for the whole test program; only requests made while a run is
// being counted can fail. A failed request calls the new-handler first, as
// the standard library's does.
void* operator new(std::size_t bytes) {
  if (PlannedAllocationFailure()) {
    if (std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}

void* operator new[](std::size_t bytes) { return operator new(bytes); }

// The nothrow forms too, so that every block of these forms comes from, and
// goes back to, the same allocator.
// These return nullptr for a planned failure: the run's new-handler ends a
// test run by throwing, which could not leave a noexcept function.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  if (PlannedAllocationFailure()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}

namespace {

// Out of line, so that a compiler that inlines a delete after a new does not
// take the std::free of a block from our operator new for a mismatch.
[[gnu::noinline]] void FreeBlock(void* block) noexcept { std::free(block); }

}  // namespace

void operator delete(void* block, const std::nothrow_t&) noexcept { FreeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { FreeBlock(block); }
void operator delete(void* block) noexcept { FreeBlock(block); }
void operator delete[](void* block) noexcept { FreeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { FreeBlock(block); }
