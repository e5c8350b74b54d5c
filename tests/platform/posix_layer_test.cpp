// What only the POSIX layer does: errno in the Windows numbering, the signals
// a failed write would raise, files that are no regular files, the steps of
// the backup, and the rule of file identities, which the Win32 layer shares.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/support_posix.h"
#include "tests/platform/file_identity_cases.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

TEST(PosixErrors, EachErrnoHasTheWindowsNumberOfItsCondition) {
  struct Case {
    const char* name;
    int error;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"ENOENT", ENOENT, 2},
      {"ENOTDIR", ENOTDIR, 3},
      {"EMFILE", EMFILE, 4},
      {"ENFILE", ENFILE, 4},
      {"EACCES", EACCES, 5},
      {"EPERM", EPERM, 5},
      {"EISDIR", EISDIR, 5},
      {"EBADF", EBADF, 6},
      {"ENOMEM", ENOMEM, 8},
      {"EXDEV", EXDEV, 17},
      {"EROFS", EROFS, 19},
      {"ENXIO", ENXIO, 21},
      {"ENODEV", ENODEV, 21},
      {"ETXTBSY", ETXTBSY, 32},
      {"ESTALE", ESTALE, 59},
      {"EEXIST", EEXIST, 80},
      {"EINVAL", EINVAL, 87},
      {"EOVERFLOW", EOVERFLOW, 87},
      {"ENOSPC", ENOSPC, 112},
      {"EDQUOT", EDQUOT, 112},
      {"ESPIPE", ESPIPE, 132},
      {"EBUSY", EBUSY, 170},
      {"EAGAIN", EAGAIN, 170},
      {"ENAMETOOLONG", ENAMETOOLONG, 206},
      {"EFBIG", EFBIG, 223},
      {"EPIPE", EPIPE, 232},
      {"EIO", EIO, 1117},
      {"ELOOP", ELOOP, 1921},
      // Without a counterpart: ERROR_GEN_FAILURE, never the raw errno.
      {"no error at all", 0, 31},
      {"EDOM", EDOM, 31},
      {"ECONNRESET", ECONNRESET, 31},
      {"EINTR", EINTR, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, posix::ErrorFromErrno(c.error));
  }
}

bool IsIgnored(int signal) {
  struct sigaction action;
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// A reader that went away, or a file-size limit, must fail the write
// instead of ending the process.
// The C library's own calendar is the reference: every day of two
// centuries around 2000 (leap years of every kind), the last second of a
// day, times before 1970 and far from it.
TEST(PosixClock, DatesFromTheDaysAloneAreTheLibrarysUtcDates) {
  std::vector<std::int64_t> times;
  for (std::int64_t day = -25600; day <= 47600; ++day) times.push_back(day * 86400);
  for (std::int64_t t :
       {std::int64_t{-1}, std::int64_t{86399}, std::int64_t{951782399}, std::int64_t{951868800},
        std::int64_t{-62135596800}, std::int64_t{253402300799}, std::int64_t{-86401}}) {
    times.push_back(t);
  }
  for (const std::int64_t t : times) {
    const time_t seconds = static_cast<time_t>(t);
    struct tm parts;
    ASSERT_NE(nullptr, gmtime_r(&seconds, &parts)) << t;
    const CalendarDate date = posix::UtcDateOfSeconds(t);
    ASSERT_EQ(parts.tm_year + 1900, date.year) << t;
    ASSERT_EQ(parts.tm_mon + 1, date.month) << t;
    ASSERT_EQ(parts.tm_mday, date.day) << t;
  }
}

TEST(PosixConsole, PreparingIgnoresTheSignalsOfFailedWrites) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  ASSERT_EQ(kSuccess, PrepareConsole());
  EXPECT_TRUE(IsIgnored(SIGPIPE));
  EXPECT_TRUE(IsIgnored(SIGXFSZ));

  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  close(ends[0]);
  const char byte = 'x';
  EXPECT_EQ(-1, write(ends[1], &byte, 1));
  EXPECT_EQ(EPIPE, errno);
  close(ends[1]);
}

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavrin-posix-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

 private:
  fs::path directory_;
};

// Nothing that could block the open or never end counts as a file to read.
TEST_F(PosixFiles, ReadOnlyOpenTakesRegularFilesOnly) {
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0644));
  fs::create_symlink("/dev/zero", Path("zero"));
  fs::create_directory(Path("folder"));
  std::ofstream(Path("plain")) << "[main]";
  fs::create_symlink(Path("plain"), Path("link"));
  struct Case {
    const char* name;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"fifo", kAccessDenied}, {"zero", kAccessDenied}, {"folder", kAccessDenied},
      {"plain", kSuccess},     {"link", kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file;
    EXPECT_EQ(c.expected, OpenReadOnlyFile(Path(c.name), file));
    if (c.expected == kSuccess) {
      EXPECT_EQ(kSuccess, CloseFileHandle(file));
    }
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(0, stat(path.c_str(), &status));
  return status.st_mode & 07777;
}

// The copy is no more readable than the statistics file, whatever an older
// copy allowed: a new file starts private and takes the source's bits.
TEST_F(PosixFiles, NewFileTakesTheSourcesPermissionBits) {
  std::ofstream(Path("fastecho.dat")) << "statistics";
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, chmod(Path("fastecho.dat").c_str(), mode));
    FileHandle source;
    FileHandle target;
    ASSERT_EQ(kSuccess, OpenSharedFile(Path("fastecho.dat"), source));
    ASSERT_EQ(kSuccess, CreateNewFile(Path("new.tmp"), target));
    EXPECT_EQ(mode_t{0600}, ModeOf(Path("new.tmp"))) << "private until it has the bits";
    EXPECT_EQ(kSuccess, CopyFileAttributes(source, target));
    EXPECT_EQ(kSuccess, CloseFileHandle(source));
    EXPECT_EQ(kSuccess, CloseFileHandle(target));
    EXPECT_EQ(mode, ModeOf(Path("new.tmp")));
    fs::remove(Path("new.tmp"));
  }
}

// An output never waits for a reader, and only a regular file counts as one
// to check and empty.
TEST_F(PosixFiles, OutputsOpenAtOnceAndTellWhetherTheyAreRegular) {
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0644));
  fs::create_symlink("/dev/null", Path("null"));
  std::ofstream(Path("plain")) << "old";
  struct Case {
    const char* name;
    ErrorNumber expected;
    bool regular;
  };
  const Case cases[] = {
      {"fifo", 21, false},  // ENXIO: no reader
      {"null", kSuccess, false},
      {"plain", kSuccess, true},
      {"new", kSuccess, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file;
    bool regular = !c.regular;
    ASSERT_EQ(c.expected, OpenOutputFile(Path(c.name), file, regular));
    if (c.expected != kSuccess) continue;
    EXPECT_EQ(c.regular, regular);
    // A device or a pipe is written blocking again; a regular file never
    // waits, whatever its flag.
    int descriptor = static_cast<int>(file.value);
    if (!c.regular) {
      EXPECT_EQ(0, fcntl(descriptor, F_GETFL) & O_NONBLOCK);
    }
    EXPECT_EQ(kSuccess, CloseFileHandle(file));
  }
}

// The backup's steps on the things a working folder may hold under its
// names: a dangling link is not followed by the exclusive create, a
// read-only older copy is kept even for root, and a link is replaced.
TEST_F(PosixFiles, BackupStepsNeverFollowOrOverwriteWhatTheyMustNot) {
  fs::create_symlink(Path("elsewhere"), Path("dangling.tmp"));
  FileHandle file;
  EXPECT_EQ(kFileExists, CreateNewFile(Path("dangling.tmp"), file));
  EXPECT_FALSE(fs::exists(Path("elsewhere")));

  std::ofstream(Path("a.tmp")) << "new";
  FileHandle renamed;
  ASSERT_EQ(kSuccess, OpenSharedFile(Path("a.tmp"), renamed));
  std::ofstream(Path("locked.$$$")) << "older";
  ASSERT_EQ(0, chmod(Path("locked.$$$").c_str(), 0444));
  EXPECT_EQ(kAccessDenied, RenameReplacing(renamed, Path("a.tmp"), Path("locked.$$$")));
  EXPECT_TRUE(fs::exists(Path("a.tmp")));

  std::ofstream(Path("target")) << "kept";
  ASSERT_EQ(0, chmod(Path("target").c_str(), 0444));
  fs::create_symlink(Path("target"), Path("link.$$$"));
  EXPECT_EQ(kSuccess, RenameReplacing(renamed, Path("a.tmp"), Path("link.$$$")));
  EXPECT_EQ(kSuccess, CloseFileHandle(renamed));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("link.$$$"))));
  std::ifstream kept(Path("target"));
  EXPECT_EQ("kept", std::string((std::istreambuf_iterator<char>(kept)), {}));
}

// In place, nothing is written through a link or into anything but a
// regular file, and nothing waits: a link (to a file or to a device) and a
// FIFO without a reader are refused at once, and the link's target keeps its
// bytes. A file that grants nobody write access is refused to root too.
TEST_F(PosixFiles, InPlaceOnlyARegularWritableFileIsOpened) {
  std::ofstream(Path("target")) << "kept";
  fs::create_symlink(Path("target"), Path("link.$$$"));
  fs::create_symlink("/dev/null", Path("null.$$$"));
  ASSERT_EQ(0, mkfifo(Path("fifo.$$$").c_str(), 0644));
  std::ofstream(Path("locked.$$$")) << "kept";
  ASSERT_EQ(0, chmod(Path("locked.$$$").c_str(), 0444));
  for (const char* name : {"link.$$$", "null.$$$", "fifo.$$$", "locked.$$$"}) {
    SCOPED_TRACE(name);
    FileHandle file;
    EXPECT_EQ(kAccessDenied, OpenFileInPlace(Path(name), file));
  }
  std::ifstream kept(Path("target"));
  EXPECT_EQ("kept", std::string((std::istreambuf_iterator<char>(kept)), {}));
}

// The owner and group of a regular earlier copy are given, and a link's
// are not: the link is replaced, and the copy stays the running user's.
TEST_F(PosixFiles, TheOwnerOfARegularEarlierCopyIsGiven) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  std::ofstream(Path("earlier.$$$")) << "earlier";
  ASSERT_EQ(0, chown(Path("earlier.$$$").c_str(), 4321, 4322));
  fs::create_symlink(Path("earlier.$$$"), Path("link.$$$"));
  // A link of a user of its own, such as one planted in a shared folder:
  // neither its owner nor its target's is given.
  ASSERT_EQ(0, lchown(Path("link.$$$").c_str(), 4331, 4332));
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a regular file");
    FileHandle target;
    ASSERT_EQ(kSuccess, CreateNewFile(Path("copy.tmp"), target));
    EXPECT_EQ(kSuccess, CopyFileOwner(Path(link ? "link.$$$" : "earlier.$$$"), target));
    struct stat status;
    ASSERT_EQ(0, fstat(static_cast<int>(target.value), &status));
    EXPECT_EQ(link ? 0u : 4321u, status.st_uid);
    EXPECT_EQ(link ? 0u : 4322u, status.st_gid);
    EXPECT_EQ(kSuccess, CloseFileHandle(target));
    fs::remove(Path("copy.tmp"));
  }
}

// The rule of both builds, from the table the Windows build checks too.
TEST(FileIdentity, ZeroNumbersMakeTheAnswerUnknown) {
  for (const FileIdentityCase& c : kFileIdentityCases) {
    EXPECT_EQ(c.expected, CompareFileIds(c.a, c.b))
        << c.a.volume << ":" << c.a.index << " vs " << c.b.volume << ":" << c.b.index;
  }
}

}  // namespace
}  // namespace tavrin::platform
