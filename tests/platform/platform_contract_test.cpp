// Behaviour that the in-memory platform, the POSIX layer and the Win32 layer
// must share. This file is built once against each; only the fixture
// differs between them (platform_contract.h).

#include "tests/platform/platform_contract.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/error.h"
#include "platform/exclusive_names.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace tavrin::platform {
namespace {

const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Writes at the handle's current position and moves it on. A failed ASSERT leaves only this
// helper, so the calling test carries on with the failure recorded.
void Write(FileHandle file, const std::string& text) {
  std::size_t done = 0;
  ASSERT_EQ(kSuccess, WriteFileBytes(file, Bytes(text), text.size(), done));
  ASSERT_EQ(text.size(), done);
}

// Up to count bytes from the current position.
std::string Read(FileHandle file, std::size_t count) {
  // The buffer starts at full length and is cut to what arrived. Reaching the end of the file is a
  // success with a smaller done, down to 0.
  std::string bytes(count, '\0');
  std::size_t done = 0;
  EXPECT_EQ(kSuccess,
            ReadFileBytes(file, reinterpret_cast<std::uint8_t*>(bytes.data()), count, done));
  EXPECT_LE(done, count);
  bytes.resize(done);
  return bytes;
}

std::uint64_t SizeOf(FileHandle file) {
  std::uint64_t size = 0;
  EXPECT_EQ(kSuccess, QueryFileSize(file, size));
  return size;
}

std::string WholeFile(FileHandle file) {
  EXPECT_EQ(kSuccess, SeekFile(file, 0));
  // One byte more than the reported size is asked for, so a file that holds more than
  // QueryFileSize admits fails the comparison. The position is left at the end of the file, which
  // some tests build on.
  return Read(file, static_cast<std::size_t>(SizeOf(file)) + 1);
}

// What a report does to replace a file: open it keeping its bytes, then
// empty it.
ErrorNumber CreateReplacingFile(const std::string& path, FileHandle& file) {
  bool regular = false;
  const ErrorNumber error = OpenOutputFile(path, file, regular);
  // A refusal returns before TruncateFile is reached, so a file that may not be written keeps its
  // bytes.
  if (error != kSuccess) return error;
  EXPECT_TRUE(regular);
  return TruncateFile(file);
}

// What the backup does: a new file of bytes, flushed, renamed over target
// through its handle, and removed through it when that fails.
ErrorNumber ReplaceThroughNewFile(const std::string& bytes, const std::string& target) {
  FileHandle file;
  ErrorNumber error = CreateNewFile("backup.tmp", file);
  if (error != kSuccess) return error;
  Write(file, bytes);
  EXPECT_EQ(kSuccess, FlushFile(file));
  error = RenameReplacing(file, "backup.tmp", target);
  if (error != kSuccess) {
    EXPECT_EQ(kSuccess, RemoveOpenFile(file, "backup.tmp"));
  } else {
    EXPECT_EQ(kSuccess, FlushDirectoryOf(target));
  }
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
  return error;
}

enum class Opener { kShared, kReadOnly, kCreate, kCreateNew, kRenameOnto };

// Tries one way of reaching path; a handle that opens is closed again.
ErrorNumber Attempt(Opener opener, const std::string& path) {
  FileHandle file;
  ErrorNumber error = kSuccess;
  switch (opener) {
    case Opener::kShared:
      error = OpenSharedFile(path, file);
      break;
    case Opener::kReadOnly:
      error = OpenReadOnlyFile(path, file);
      break;
    case Opener::kCreate:
      error = CreateReplacingFile(path, file);
      break;
    case Opener::kCreateNew:
      error = CreateNewFile(path, file);
      break;
    case Opener::kRenameOnto:
      // Returns directly because the helper closes its own handle. Falling through would close
      // file, which was never opened, and that is an error of its own.
      return ReplaceThroughNewFile("new", path);
  }
  if (error == kSuccess) {
    EXPECT_EQ(kSuccess, CloseFileHandle(file));
  } else {
    // A failed open must leave the handle with the value of one never opened, so that a caller
    // cannot use or close something stale.
    EXPECT_EQ(FileHandle{}.value, file.value);
  }
  return error;
}

TEST_F(PlatformContract, CreatedFileReadsBackBySizeAndPosition) {
  FileHandle out;
  ASSERT_EQ(kSuccess, CreateReplacingFile("data.bin", out));
  Write(out, "0123456789");
  EXPECT_EQ(10u, SizeOf(out));
  ASSERT_EQ(kSuccess, CloseFileHandle(out));
  EXPECT_EQ("0123456789", BytesOf("data.bin"));

  FileHandle in;
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("data.bin", in));
  EXPECT_EQ(10u, SizeOf(in));
  ASSERT_EQ(kSuccess, SeekFile(in, 4));
  // From position 4, three bytes give "456" and leave the position at 7. The next read asks for
  // ten and gets the three that remain.
  EXPECT_EQ("456", Read(in, 3));
  EXPECT_EQ("789", Read(in, 10)) << "a short read at the end is no error";
  EXPECT_EQ("", Read(in, 10));
  ASSERT_EQ(kSuccess, SeekFile(in, 50));
  EXPECT_EQ("", Read(in, 10)) << "past the end";
  EXPECT_EQ(kSuccess, CloseFileHandle(in));
}

TEST_F(PlatformContract, WritingPastTheEndFillsTheGapWithZeros) {
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateReplacingFile("gap.bin", file));
  Write(file, "ab");
  // The first write fills positions 0 and 1, so bytes 2 to 4 are the gap and "c" at 5 makes the
  // size 6.
  ASSERT_EQ(kSuccess, SeekFile(file, 5));
  Write(file, "c");
  EXPECT_EQ(6u, SizeOf(file));
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ(std::string("ab\0\0\0c", 6), BytesOf("gap.bin"));
}

TEST_F(PlatformContract, ReplacingAFileStartsItEmpty) {
  // The old text is longer than the new, so anything left of it would show behind "new" in the
  // final comparison.
  MakeFile("nodes.fst", "an older, longer report");
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateReplacingFile("nodes.fst", file));
  EXPECT_EQ(0u, SizeOf(file));
  Write(file, "new");
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ("new", BytesOf("nodes.fst"));
}

TEST_F(PlatformContract, RefusalsUseWindowsErrorNumbers) {
  MakeFile("plain.dat", "plain");
  MakeReadOnlyFile("locked.dat", "locked");
  MakeDirectory("sub");
  MakeReadOnlyDirectory("ro");

  struct Case {
    const char* name;
    Opener opener;
    const char* path;
    ErrorNumber expected;
  };
  const Case cases[] = {
      {"missing file, shared", Opener::kShared, "missing.dat", kFileNotFound},
      {"missing file, read only", Opener::kReadOnly, "missing.dat", kFileNotFound},
      {"file in a missing directory", Opener::kShared, "nodir\\x.dat", kPathNotFound},
      {"new file in a missing directory", Opener::kCreate, "nodir\\x.fst", kPathNotFound},
      {"file taken for a directory", Opener::kReadOnly, "plain.dat\\x", kPathNotFound},
      {"read-only file, shared", Opener::kShared, "locked.dat", kAccessDenied},
      {"read-only file, read only", Opener::kReadOnly, "locked.dat", kSuccess},
      {"read-only file replaced", Opener::kCreate, "locked.dat", kAccessDenied},
      // wine would replace it, were the attribute not checked first.
      {"read-only file renamed onto", Opener::kRenameOnto, "locked.dat", kAccessDenied},
      {"directory, shared", Opener::kShared, "sub", kAccessDenied},
      {"directory, read only", Opener::kReadOnly, "sub", kAccessDenied},
      {"directory replaced", Opener::kCreate, "sub", kAccessDenied},
      {"directory renamed onto", Opener::kRenameOnto, "sub", kAccessDenied},
      {"new file over a file", Opener::kCreateNew, "plain.dat", kFileExists},
      {"new file over a directory", Opener::kCreateNew, "sub", kFileExists},
      {"new file in a read-only directory", Opener::kCreate, "ro\\new.fst", kAccessDenied},
      {"exclusive new file in a read-only directory", Opener::kCreateNew, "ro\\new.tmp",
       kAccessDenied},
      {"new file in an ordinary directory", Opener::kCreate, "sub\\new.fst", kSuccess},
      {"exclusive new file in an ordinary directory", Opener::kCreateNew, "sub\\new.tmp", kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Attempt(c.opener, c.path));
  }
  EXPECT_EQ("locked", BytesOf("locked.dat")) << "not emptied by a refusal";
  EXPECT_EQ("plain", BytesOf("plain.dat"));
  EXPECT_FALSE(Exists("ro/new.fst"));
  EXPECT_FALSE(Exists("ro/new.tmp"));
  EXPECT_FALSE(Exists("backup.tmp"));
}

TEST_F(PlatformContract, OpenFindsANameThatDiffersOnlyInCase) {
  MakeFile("FASTECHO.CFG", "config");
  MakeDirectory("fe");
  MakeFile("fe/FastEcho.Dat", "statistics");

  struct Case {
    const char* name;
    Opener opener;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"shared", Opener::kShared, "fastecho.cfg", "config"},
      {"read only", Opener::kReadOnly, "Fastecho.Cfg", "config"},
      {"in a directory", Opener::kShared, "fe\\fastecho.dat", "statistics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file;
    ASSERT_EQ(kSuccess, c.opener == Opener::kShared ? OpenSharedFile(c.path, file)
                                                    : OpenReadOnlyFile(c.path, file));
    EXPECT_EQ(c.expected, WholeFile(file));
    EXPECT_EQ(kSuccess, CloseFileHandle(file));
  }

  // The name is examined as it is opened.
  FileHandle statistics;
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\FASTECHO.DAT", statistics));
  Identity identity = Identity::kOther;
  EXPECT_EQ(kSuccess, CompareFileWithName(statistics, "fe\\fastecho.dat", identity));
  EXPECT_EQ(Identity::kSame, identity);
  EXPECT_EQ(kSuccess, CloseFileHandle(statistics));

  // Where names keep their case, only the last component is matched
  // loosely: directory FE is not there. Windows ignores case everywhere.
  FileHandle file;
  const ErrorNumber opened = OpenReadOnlyFile("FE\\fastecho.dat", file);
  EXPECT_EQ(Rules().namesKeepTheirCase ? kPathNotFound : kSuccess, opened);
  if (opened == kSuccess) {
    EXPECT_EQ(kSuccess, CloseFileHandle(file));
  }
}

TEST_F(PlatformContract, ExactNameWinsThenTheSmallestMatch) {
  if (!Rules().namesKeepTheirCase)
    GTEST_SKIP() << "a Windows directory holds one spelling of a name";
  MakeFile("Data.dat", "exact");
  MakeFile("data.DAT", "mixed");
  MakeFile("DATA.DAT", "upper");

  FileHandle file;
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("Data.dat", file));
  EXPECT_EQ("exact", WholeFile(file));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));

  ASSERT_EQ(kSuccess, OpenReadOnlyFile("data.dat", file));
  EXPECT_EQ("upper", WholeFile(file));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
}

// Where names keep their case; on Windows the name leads to the file there.
TEST_F(PlatformContract, CreatedFilesKeepTheirExactName) {
  MakeFile("IMPORT.FST", "old");
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateReplacingFile("Import.fst", file));
  Write(file, "new");
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ(Rules().namesKeepTheirCase ? "old" : "new", BytesOf("IMPORT.FST"));
  EXPECT_EQ("new", BytesOf("Import.fst"));
}

TEST_F(PlatformContract, BackslashesSeparateDirectories) {
  MakeDirectory("sub");
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateReplacingFile("sub\\x.dat", file));
  Write(file, "x");
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  // Looked up with a slash on purpose: to POSIX a backslash is an ordinary character, so an
  // untranslated name would have made one file called sub\x.dat in the working directory.
  EXPECT_EQ("x", BytesOf("sub/x.dat"));

  MakeFile("sub/y.dat", "y");
  ASSERT_EQ(kSuccess, OpenSharedFile("sub\\y.dat", file));
  EXPECT_EQ("y", WholeFile(file));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
}

TEST_F(PlatformContract, ANewFileRenamedReplacesAnOrdinaryTarget) {
  std::string statistics;
  // Since 7 is odd, the products run through all 256 byte values, including NUL, line ends and
  // 0x1A, so a text-mode conversion anywhere would alter the contents.
  for (int i = 0; i < 150001; ++i) statistics += static_cast<char>(i * 7);
  // Longer than the 150001 new bytes, so a target that was overwritten in place would keep a tail
  // of 'o'.
  MakeFile("fastecho.$$$", std::string(200000, 'o'));
  MakeDirectory("sub");

  EXPECT_EQ(kSuccess, ReplaceThroughNewFile(statistics, "fastecho.$$$"));
  EXPECT_EQ(statistics, BytesOf("fastecho.$$$"));
  // A backup of nothing is valid: the write of zero bytes succeeds, and the target, which did not
  // exist before, is created empty.
  EXPECT_EQ(kSuccess, ReplaceThroughNewFile("", "sub\\new.$$$"));
  EXPECT_TRUE(Exists("sub/new.$$$"));
  EXPECT_EQ("", BytesOf("sub/new.$$$"));
  EXPECT_FALSE(Exists("backup.tmp"));
}

// A new file removed through its handle is gone by name; the handle still
// closes.
TEST_F(PlatformContract, ANewFileRemovedThroughItsHandleIsGone) {
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateNewFile("gone.tmp", file));
  Write(file, "half a copy");
  EXPECT_EQ(kSuccess, RemoveOpenFile(file, "gone.tmp"));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_FALSE(Exists("gone.tmp"));
}

// Writing in place: an existing file keeps its bytes until they are written
// over, and takes the length it is given; a missing one is made. A
// read-only file, a directory and a new name in a read-only directory are
// refused, and nothing is made or changed by the refusal.
TEST_F(PlatformContract, AFileOpenedInPlaceKeepsItsBytesUntilWrittenOver) {
  MakeFile("fastecho.$$$", "an earlier, longer backup");
  FileHandle file;
  ASSERT_EQ(kSuccess, OpenFileInPlace("fastecho.$$$", file));
  EXPECT_EQ("an earlier, longer backup", BytesOf("fastecho.$$$"));
  Write(file, "the copy");
  EXPECT_EQ(kSuccess, SetFileLength(file, 8));
  EXPECT_EQ(kSuccess, FlushFile(file));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ("the copy", BytesOf("fastecho.$$$"));

  ASSERT_EQ(kSuccess, OpenFileInPlace("fastecho.$$$", file));
  EXPECT_EQ(kSuccess, SetFileLength(file, 0));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ("", BytesOf("fastecho.$$$"));

  ASSERT_EQ(kSuccess, OpenFileInPlace("new.$$$", file));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_TRUE(Exists("new.$$$"));

  MakeReadOnlyFile("locked.$$$", "kept");
  MakeDirectory("sub.$$$");
  MakeReadOnlyDirectory("ro");
  for (const char* refused : {"locked.$$$", "sub.$$$", "ro\\new.$$$"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(kAccessDenied, OpenFileInPlace(refused, file));
    EXPECT_EQ(FileHandle{}.value, file.value);
  }
  EXPECT_EQ("kept", BytesOf("locked.$$$"));
  EXPECT_FALSE(Exists("ro/new.$$$"));
}

// The copy's time and owner: where there is nothing to give, nothing fails.
TEST_F(PlatformContract, TheTimeAndOwnerOfACopyCanBeGiven) {
  MakeFile("fastecho.dat", "statistics");
  FileHandle source;
  FileHandle target;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", source));
  ASSERT_EQ(kSuccess, CreateNewFile("copy.tmp", target));
  EXPECT_EQ(kSuccess, CopyFileTime(source, target));
  EXPECT_EQ(kSuccess, CopyFileOwner("missing.$$$", target));
  MakeFile("earlier.$$$", "an earlier backup of the same user");
  EXPECT_EQ(kSuccess, CopyFileOwner("earlier.$$$", target));
  EXPECT_EQ(kSuccess, CloseFileHandle(source));
  EXPECT_EQ(kSuccess, CloseFileHandle(target));
}

// The numbers of the file a name leads to now.
Identity NameComparedWith(const FileId& id, std::string_view name) {
  FileId named;
  EXPECT_EQ(kSuccess, QueryNameFileId(name, named));
  return CompareFileIds(id, named);
}

// FastEcho, or an editor, may rename a new file over one the run holds open:
// compared with the handle, or with the handle's numbers asked before.
TEST_F(PlatformContract, ANameIsComparedWithTheFileItLeadsToNow) {
  MakeFile("fastecho.dat", "statistics");
  MakeFile("other.dat", "other");
  FileHandle file;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", file));
  FileId id;
  ASSERT_EQ(kSuccess, QueryFileId(file, id));
  Identity identity = Identity::kUnknown;
  EXPECT_EQ(kSuccess, CompareFileWithName(file, "fastecho.dat", identity));
  EXPECT_EQ(Identity::kSame, identity);
  EXPECT_EQ(Identity::kSame, NameComparedWith(id, "fastecho.dat"));
  EXPECT_EQ(kSuccess, CompareFileWithName(file, "other.dat", identity));
  EXPECT_EQ(Identity::kOther, identity);
  EXPECT_EQ(Identity::kOther, NameComparedWith(id, "other.dat"));

  ReplaceByRename("fastecho.dat", "new statistics");
  EXPECT_EQ(kSuccess, CompareFileWithName(file, "fastecho.dat", identity));
  EXPECT_EQ(Identity::kOther, identity);
  EXPECT_EQ(Identity::kOther, NameComparedWith(id, "fastecho.dat"));
  FileId again;
  EXPECT_EQ(kSuccess, QueryFileId(file, again));
  EXPECT_EQ(Identity::kSame, CompareFileIds(id, again)) << "the handle keeps its numbers";
  EXPECT_EQ("statistics", WholeFile(file)) << "the handle keeps the old file";
  EXPECT_EQ(kFileNotFound, CompareFileWithName(file, "missing.dat", identity));
  FileId missing;
  EXPECT_EQ(kFileNotFound, QueryNameFileId("missing.dat", missing));
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
}

// A file deleted while handles hold it: POSIX takes the name away at once;
// Windows keeps it until the last handle is closed, refusing every open of
// it meanwhile with kAccessDenied, and each handle tells the deletion.
TEST_F(PlatformContract, AFileDeletedWhileHeldOpenKeepsItsNameOnlyWhereTheRulesSay) {
  if (const std::string why = KnownDeparture(Departure::kPendingDeletes); !why.empty()) {
    GTEST_SKIP() << why;
  }
  MakeFile("fastecho.dat", "statistics");
  FileHandle first;
  FileHandle second;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", first));
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("fastecho.dat", second));
  bool pending = true;
  EXPECT_EQ(kSuccess, QueryDeletionPending(first, pending));
  EXPECT_FALSE(pending);

  DeleteWhileOpen("fastecho.dat");
  const bool kept = Rules().deletedFilesKeepTheirNames;
  const ErrorNumber meanwhile = kept ? kAccessDenied : kFileNotFound;
  FileHandle refused;
  EXPECT_EQ(meanwhile, OpenReadOnlyFile("fastecho.dat", refused));
  Identity identity = Identity::kUnknown;
  EXPECT_EQ(meanwhile, CompareFileWithName(first, "fastecho.dat", identity));
  EXPECT_EQ(kSuccess, QueryDeletionPending(second, pending));
  EXPECT_EQ(kept, pending);
  EXPECT_EQ("statistics", WholeFile(second)) << "the handles keep the file";

  EXPECT_EQ(kSuccess, CloseFileHandle(first));
  EXPECT_EQ(meanwhile, OpenReadOnlyFile("fastecho.dat", refused)) << "one handle is left";
  EXPECT_EQ(kSuccess, CloseFileHandle(second));
  EXPECT_EQ(kFileNotFound, OpenReadOnlyFile("fastecho.dat", refused));
}

TEST_F(PlatformContract, OutputKeepsItsBytesUntilTruncated) {
  MakeFile("nodes.fst", "an older report");
  FileHandle file;
  bool regular = false;
  ASSERT_EQ(kSuccess, OpenOutputFile("nodes.fst", file, regular));
  EXPECT_EQ(15u, SizeOf(file));
  EXPECT_EQ("an older report", BytesOf("nodes.fst"));
  // Opening and emptying are separate steps, which leaves a caller room to compare the handle with
  // other open files while the 15 old bytes are still there.
  ASSERT_EQ(kSuccess, TruncateFile(file));
  EXPECT_EQ(0u, SizeOf(file));
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ("", BytesOf("nodes.fst"));
}

TEST_F(PlatformContract, AnAppendedWriteLandsAfterTheBytesThatWereThere) {
  MakeFile("tavrin.log", "line 1\n");
  for (const std::string_view line : {"line 2\n", "line 3\n"}) {
    FileHandle file;
    bool regular = false;
    ASSERT_EQ(kSuccess, OpenAppendFile("tavrin.log", file, regular));
    EXPECT_TRUE(regular);
    ASSERT_EQ(kSuccess, SeekFile(file, SizeOf(file)));
    std::size_t done = 0;
    ASSERT_EQ(kSuccess, WriteFileBytes(file, reinterpret_cast<const std::uint8_t*>(line.data()),
                                       line.size(), done));
    EXPECT_EQ(line.size(), done);
    ASSERT_EQ(kSuccess, CloseFileHandle(file));
  }
  EXPECT_EQ("line 1\nline 2\nline 3\n", BytesOf("tavrin.log"));
  FileHandle created;
  bool regular = false;
  ASSERT_EQ(kSuccess, OpenAppendFile("new.csv", created, regular));
  EXPECT_EQ(0u, SizeOf(created));
  ASSERT_EQ(kSuccess, CloseFileHandle(created));
}

// Whether the output file opened by name is the file open as with, by the
// numbers.
void ExpectOutputIs(const char* name, FileHandle with, bool same) {
  SCOPED_TRACE(name);
  FileHandle output;
  bool regular = false;
  ASSERT_EQ(kSuccess, OpenOutputFile(name, output, regular));
  EXPECT_TRUE(regular);
  Identity identity = Identity::kUnknown;
  EXPECT_EQ(kSuccess, CompareFiles(output, with, identity));
  EXPECT_EQ(same ? Identity::kSame : Identity::kOther, identity);
  FileId outputId;
  FileId withId;
  EXPECT_EQ(kSuccess, QueryFileId(output, outputId));
  EXPECT_EQ(kSuccess, QueryFileId(with, withId));
  EXPECT_EQ(identity, CompareFileIds(outputId, withId)) << "the same answer by the numbers";
  EXPECT_EQ(kSuccess, CloseFileHandle(output));
}

// Links of either kind are seen through: the name of a report or of the
// backup may lead to a file the run must not lose. A link renamed onto is
// replaced, and the file behind it keeps its bytes; but Windows renames
// nothing onto a name whose file is open, as this hard link's is.
TEST_F(PlatformContract, AHardLinkIsTheSameFileAndIsReplacedWhenRenamedOnto) {
  MakeDirectory("fe");
  MakeFile("fe/fastecho.cfg", "config");
  MakeFile("fe/fastecho.dat", "statistics");
  MakeFile("other.fst", "other");
  MakeHardLink("fe/fastecho.dat", "hard.fst");
  FileHandle config;
  FileHandle statistics;
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.cfg", config));
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.dat", statistics));
  ExpectOutputIs("hard.fst", statistics, true);
  ExpectOutputIs("hard.fst", config, false);
  ExpectOutputIs("other.fst", config, false);

  const bool refused = Rules().openFilesRefuseRenameOnto;
  EXPECT_EQ(refused ? kAccessDenied : kSuccess, ReplaceThroughNewFile("new", "hard.fst"));
  FileHandle scratch;
  EXPECT_EQ(kFileExists, CreateNewFile("other.fst", scratch)) << "never opened";
  EXPECT_EQ(kSuccess, CloseFileHandle(config));
  EXPECT_EQ(kSuccess, CloseFileHandle(statistics));
  EXPECT_EQ("config", BytesOf("fe/fastecho.cfg"));
  EXPECT_EQ("statistics", BytesOf("fe/fastecho.dat"));
  EXPECT_EQ("other", BytesOf("other.fst"));
  EXPECT_EQ(refused ? "statistics" : "new", BytesOf("hard.fst"));
  EXPECT_FALSE(Exists("backup.tmp"));
}

// As a hard link; the link is a file of its own, closed, and is replaced.
TEST_F(PlatformContract, ASymbolicLinkIsTheSameFileAndIsReplacedWhenRenamedOnto) {
  if (const std::string why = KnownDeparture(Departure::kSymbolicLinks); !why.empty()) {
    GTEST_SKIP() << why;
  }
  MakeDirectory("fe");
  MakeFile("fe/fastecho.cfg", "config");
  MakeFile("fe/fastecho.dat", "statistics");
  MakeSymbolicLink("fe/fastecho.cfg", "symbolic.fst");
  FileHandle config;
  FileHandle statistics;
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.cfg", config));
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.dat", statistics));
  ExpectOutputIs("symbolic.fst", config, true);
  ExpectOutputIs("symbolic.fst", statistics, false);

  EXPECT_EQ(kSuccess, ReplaceThroughNewFile("new", "symbolic.fst"));
  EXPECT_EQ(kSuccess, CloseFileHandle(config));
  EXPECT_EQ(kSuccess, CloseFileHandle(statistics));
  EXPECT_EQ("config", BytesOf("fe/fastecho.cfg"));
  EXPECT_EQ("new", BytesOf("symbolic.fst"));
}

TEST_F(PlatformContract, SharedHandlesSeeEachOthersWrites) {
  MakeFile("fastecho.dat", "0000000000");
  FileHandle writer;
  FileHandle reader;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", writer));
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", reader));

  // Each handle has its own position: this seek moves the writer to 2 and leaves the reader at 0.
  ASSERT_EQ(kSuccess, SeekFile(writer, 2));
  Write(writer, "ab");
  EXPECT_EQ("00ab000000", WholeFile(reader));

  Write(reader, "zz");  // at the reader's own position, the end
  // The reader stood at 10 after reading the whole file, so its two bytes make 12, and the writer
  // sees the new size without reopening.
  EXPECT_EQ(12u, SizeOf(writer));
  EXPECT_EQ("00ab000000zz", WholeFile(writer));

  EXPECT_EQ(kSuccess, CloseFileHandle(writer));
  EXPECT_EQ(kSuccess, CloseFileHandle(reader));
  EXPECT_EQ("00ab000000zz", BytesOf("fastecho.dat"));
}

// A lock of a byte belongs to one handle at a time: another handle of the
// same file, also one of this process, meets it; a handle of another file,
// or of another byte, does not. Shared locks meet only exclusive ones.
// Closing some other handle of the file keeps a lock, closing its own, or
// releasing it, gives it up. It never keeps another handle from the file's
// bytes, nor grows the file.
TEST_F(PlatformContract, ByteLocksMeetOnlyOnOneFile) {
  constexpr std::uint64_t kByte = 0x7FFFFF00;
  MakeFile("fastecho.dat", "counters");
  MakeFile("other.dat", "other");
  MakeHardLink("fastecho.dat", "linked.dat");
  FileHandle first;
  FileHandle second;
  FileHandle linked;
  FileHandle reader;
  FileHandle other;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", first));
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", second));
  ASSERT_EQ(kSuccess, OpenSharedFile("linked.dat", linked));
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("fastecho.dat", reader));
  ASSERT_EQ(kSuccess, OpenSharedFile("other.dat", other));

  const auto granted = [](FileHandle file, std::uint64_t offset, LockKind kind) {
    bool held = false;
    EXPECT_EQ(kSuccess, TryLockFileByte(file, offset, kind, held));
    if (held) {
      EXPECT_EQ(kSuccess, UnlockFileByte(file, offset));
    }
    return held;
  };
  bool held = false;
  ASSERT_EQ(kSuccess, TryLockFileByte(first, kByte, LockKind::kExclusive, held));
  ASSERT_TRUE(held);
  EXPECT_FALSE(granted(second, kByte, LockKind::kExclusive)) << "another handle, same process";
  EXPECT_FALSE(granted(linked, kByte, LockKind::kExclusive)) << "a link";
  EXPECT_FALSE(granted(reader, kByte, LockKind::kShared)) << "shared against exclusive";
  EXPECT_TRUE(granted(other, kByte, LockKind::kExclusive)) << "another file";
  EXPECT_TRUE(granted(second, kByte + 1, LockKind::kExclusive)) << "another byte";

  Write(second, "COUNTERS");
  EXPECT_EQ("COUNTERS", WholeFile(reader)) << "reads and writes go on";
  FileHandle closed;
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("fastecho.dat", closed));
  EXPECT_EQ(kSuccess, CloseFileHandle(closed));
  EXPECT_FALSE(granted(second, kByte, LockKind::kExclusive))
      << "closing another handle of the file released the lock";
  EXPECT_EQ(kSuccess, UnlockFileByte(first, kByte));
  EXPECT_TRUE(granted(second, kByte, LockKind::kExclusive)) << "released";

  // Shared locks stand side by side and keep an exclusive one out.
  ASSERT_EQ(kSuccess, TryLockFileByte(first, kByte, LockKind::kShared, held));
  ASSERT_TRUE(held);
  EXPECT_TRUE(granted(reader, kByte, LockKind::kShared));
  EXPECT_FALSE(granted(second, kByte, LockKind::kExclusive));
  EXPECT_EQ(kSuccess, CloseFileHandle(first));
  EXPECT_TRUE(granted(second, kByte, LockKind::kExclusive)) << "closing released it";

  EXPECT_EQ(8u, SizeOf(second));
  for (FileHandle file : {second, linked, reader, other})
    EXPECT_EQ(kSuccess, CloseFileHandle(file));
  EXPECT_EQ("COUNTERS", BytesOf("fastecho.dat"));
}

// The probe through name, opened for reading and writing or for reading
// only, as against statistics; the probe lock is gone again afterwards.
void ExpectProbeOf(FileHandle statistics, const char* name, bool readOnly, Identity expected) {
  SCOPED_TRACE(std::string(name) + (readOnly ? ", read only" : ""));
  FileHandle file;
  ASSERT_EQ(kSuccess, readOnly ? OpenReadOnlyFile(name, file) : OpenSharedFile(name, file));
  EXPECT_EQ(expected,
            IdentifyByLock(statistics, file, readOnly ? LockKind::kShared : LockKind::kExclusive));
  bool held = false;
  EXPECT_EQ(kSuccess, TryLockFileByte(file, kIdentityProbeOffset, LockKind::kShared, held));
  EXPECT_TRUE(held) << "a probe lock was left behind";
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
}

// Where the numbers cannot tell, a lock does: through a link it meets the
// same file, and a handle that only reads tries a shared lock.
TEST_F(PlatformContract, TheLockProbeTellsALinkFromAnotherFile) {
  MakeDirectory("fe");
  MakeFile("fe/fastecho.dat", "statistics");
  MakeFile("other.fst", "other");
  MakeHardLink("fe/fastecho.dat", "hard.fst");
  FileHandle statistics;
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.dat", statistics));
  struct Case {
    const char* name;
    bool readOnly;
    Identity expected;
  };
  const Case cases[] = {
      {"hard.fst", false, Identity::kSame},
      {"other.fst", false, Identity::kOther},
      {"hard.fst", true, Identity::kSame},
      {"other.fst", true, Identity::kOther},
  };
  for (const Case& c : cases) ExpectProbeOf(statistics, c.name, c.readOnly, c.expected);
  // Another program's lock on the byte leaves nothing to tell by.
  FileHandle holder;
  FileHandle file;
  ASSERT_EQ(kSuccess, OpenSharedFile("hard.fst", holder));
  ASSERT_EQ(kSuccess, OpenSharedFile("other.fst", file));
  bool held = false;
  ASSERT_EQ(kSuccess, TryLockFileByte(holder, kIdentityProbeOffset, LockKind::kShared, held));
  ASSERT_TRUE(held);
  EXPECT_EQ(Identity::kUnknown, IdentifyByLock(statistics, file, LockKind::kExclusive));
  EXPECT_EQ(Identity::kUnknown, IdentifyByLock(file, statistics, LockKind::kExclusive));
  for (FileHandle open : {holder, file, statistics}) EXPECT_EQ(kSuccess, CloseFileHandle(open));
}

TEST_F(PlatformContract, TheLockProbeSeesThroughASymbolicLink) {
  if (const std::string why = KnownDeparture(Departure::kSymbolicLinks); !why.empty()) {
    GTEST_SKIP() << why;
  }
  MakeDirectory("fe");
  MakeFile("fe/fastecho.dat", "statistics");
  MakeSymbolicLink("fe/fastecho.dat", "symbolic.fst");
  FileHandle statistics;
  ASSERT_EQ(kSuccess, OpenSharedFile("fe\\fastecho.dat", statistics));
  ExpectProbeOf(statistics, "symbolic.fst", false, Identity::kSame);
  ExpectProbeOf(statistics, "symbolic.fst", true, Identity::kSame);
  EXPECT_EQ(kSuccess, CloseFileHandle(statistics));
}

TEST_F(PlatformContract, HandlesOnlyTransferTheWayTheyWereOpened) {
  MakeFile("tavrin.ini", "[main]");
  std::uint8_t buffer[4] = {'x', 'y', 'z', 'w'};
  // A value no call here could return, so the 0 expected below proves that a failing transfer sets
  // the count itself.
  std::size_t done = 99;

  FileHandle in;
  ASSERT_EQ(kSuccess, OpenReadOnlyFile("tavrin.ini", in));
  EXPECT_NE(kSuccess, WriteFileBytes(in, buffer, sizeof buffer, done));
  EXPECT_EQ(0u, done);
  EXPECT_EQ(kSuccess, CloseFileHandle(in));
  EXPECT_EQ("[main]", BytesOf("tavrin.ini"));

  FileHandle out;
  ASSERT_EQ(kSuccess, CreateReplacingFile("dead.fst", out));
  done = 99;
  // A handle from OpenOutputFile is for writing only. Just the failure is required, not a
  // particular error number.
  EXPECT_NE(kSuccess, ReadFileBytes(out, buffer, sizeof buffer, done));
  EXPECT_EQ(0u, done);
  EXPECT_EQ(kSuccess, CloseFileHandle(out));
}

TEST_F(PlatformContract, UnopenedHandleIsInvalid) {
  const FileHandle none;
  std::uint8_t byte = 0;
  std::size_t done = 99;
  std::uint64_t size = 0;
  EXPECT_EQ(kInvalidHandle, SeekFile(none, 0));
  EXPECT_EQ(kInvalidHandle, ReadFileBytes(none, &byte, 1, done));
  EXPECT_EQ(0u, done);
  EXPECT_EQ(kInvalidHandle, WriteFileBytes(none, &byte, 1, done));
  EXPECT_EQ(kInvalidHandle, QueryFileSize(none, size));
  bool held = true;
  EXPECT_EQ(kInvalidHandle, TryLockFileByte(none, 0x7FFFFF00, LockKind::kShared, held));
  EXPECT_FALSE(held);
  EXPECT_EQ(kInvalidHandle, UnlockFileByte(none, 0x7FFFFF00));
  EXPECT_EQ(kInvalidHandle, CloseFileHandle(none));
}

TEST_F(PlatformContract, SeekBeyondSignedPositionsFails) {
  MakeFile("fastecho.dat", "x");
  FileHandle file;
  ASSERT_EQ(kSuccess, OpenSharedFile("fastecho.dat", file));
  // One more than the largest signed 64-bit offset. Converted without a check it would turn
  // negative, and the maximum below would become -1.
  EXPECT_NE(kSuccess, SeekFile(file, std::uint64_t{1} << 63));
  EXPECT_NE(kSuccess, SeekFile(file, std::numeric_limits<std::uint64_t>::max()));
  // Two bytes are asked for and only "x" comes back, so the position is still 0 after both
  // refusals.
  EXPECT_EQ("x", Read(file, 2)) << "the position is where it was";
  EXPECT_EQ(kSuccess, CloseFileHandle(file));
}

TEST_F(PlatformContract, FreeSpaceAndDateAreKnown) {
  std::int64_t bytes = -1;
  EXPECT_EQ(kSuccess, QueryFreeDiskSpace(bytes));
  EXPECT_GE(bytes, 0);

  const CalendarDate today = CurrentDateUtc();
  EXPECT_GE(today.year, 2000);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
  const CalendarTime now = CurrentTimeUtc();
  EXPECT_GE(now.date.year, 2000);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.second, 59);
}

TEST_F(PlatformContract, EmptyWorkMemoryIsStillABlock) {
  void* empty = ObtainMemory(0);
  EXPECT_NE(nullptr, empty) << "nullptr would mean out of memory";
  ReleaseMemory(empty);

  WorkArray<std::uint32_t> keys;
  // Entries are counted from 1, so three of them end at index 3, and they read as zero before
  // anything is stored.
  ASSERT_TRUE(keys.Obtain(3));
  EXPECT_EQ(0u, keys.at(1));
  EXPECT_EQ(0u, keys.at(3));
  keys.at(3) = 7;
  EXPECT_EQ(7u, keys.at(3));
}

// Linux names are bytes: a UTF-8 name is the file system's own, and the
// memory platform keeps it so unless a test says otherwise.
TEST_F(PlatformContract, Utf8NamesStayTheirBytes) {
  if (!Rules().namesAreBytes) {
    GTEST_SKIP() << "Windows names are spelt in the ANSI code page the machine is set to";
  }
  for (const std::string name : {"", "fe\\",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e\\",
                                 "\xCE\xA9mega\\"}) {
    EXPECT_EQ(name, SystemNameFromUtf8(name));
  }
}

// The failure hook is handed out once: a failure inside it finds none.
TEST_F(PlatformContract, TheFailureHookIsTakenOnce) {
  int called = 0;
  SetFailureHook(
      {[](void* context, ErrorNumber, std::uint32_t) { ++*static_cast<int*>(context); }, &called});
  const FailureHook hook = TakeFailureHook();
  ASSERT_NE(nullptr, hook.call);
  hook.call(hook.context, 5, 0);
  EXPECT_EQ(1, called);
  EXPECT_EQ(nullptr, TakeFailureHook().call);
  SetFailureHook({});
  EXPECT_EQ(nullptr, TakeFailureHook().call);
}

// A tosser's inbound: a name is claimed only where none is, and a file is
// renamed only onto a free name, whatever stands there.
TEST_F(PlatformContract, ExclusiveNamesNeverTakeOneThatIsThere) {
  MakeDirectory("in");
  MakeDirectory("in/sub");
  MakeFile("in/taken.pkt", "planted");
  FileHandle file;
  ASSERT_EQ(kSuccess, CreateExclusiveFile("in\\new.tmp", file));
  Write(file, "packet");
  ASSERT_EQ(kSuccess, FlushFile(file));
  ASSERT_EQ(kSuccess, CloseFileHandle(file));
  for (const char* name : {"in\\taken.pkt", "in\\new.tmp", "in\\sub"}) {
    SCOPED_TRACE(name);
    FileHandle again;
    EXPECT_EQ(kFileExists, CreateExclusiveFile(name, again));
    EXPECT_EQ(FileHandle{}.value, again.value);
  }
  EXPECT_EQ("planted", BytesOf("in/taken.pkt"));

  EXPECT_EQ(kFileExists, RenameWithoutReplacing("in\\new.tmp", "in\\taken.pkt"));
  EXPECT_EQ("planted", BytesOf("in/taken.pkt"));
  EXPECT_EQ("packet", BytesOf("in/new.tmp"));
  EXPECT_EQ(kSuccess, RenameWithoutReplacing("in\\new.tmp", "in\\new.pkt"));
  EXPECT_EQ("packet", BytesOf("in/new.pkt"));
  EXPECT_FALSE(Exists("in/new.tmp"));
  EXPECT_NE(kSuccess, RenameWithoutReplacing("in\\new.tmp", "in\\other.pkt"));
  EXPECT_FALSE(Exists("in/other.pkt"));
}

TEST_F(PlatformContract, NamesAreLookedForInAnyCase) {
  MakeDirectory("in");
  MakeDirectory("in/Sub");
  MakeFile("in/6B38F7FE.Pkt", "planted");
  const struct {
    const char* path;
    bool taken;
  } cases[] = {
      {"in\\6b38f7fe.pkt", true}, {"in\\6B38F7FE.PKT", true}, {"in\\6b38f7fe.tmp", false},
      {"in\\6b38f7f.pkt", false}, {"in\\sub", true},          {"6b38f7fe.pkt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bool taken = !c.taken;
    EXPECT_EQ(kSuccess, QueryNameTakenInAnyCase(c.path, taken));
    EXPECT_EQ(c.taken, taken);
  }
  bool taken = true;
  EXPECT_EQ(kPathNotFound, QueryNameTakenInAnyCase("missing\\6b38f7fe.pkt", taken));
  EXPECT_FALSE(taken);
}

}  // namespace
}  // namespace tavrin::platform
