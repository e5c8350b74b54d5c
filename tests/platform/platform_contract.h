#ifndef TAVRIN_TESTS_PLATFORM_PLATFORM_CONTRACT_H_
#define TAVRIN_TESTS_PLATFORM_PLATFORM_CONTRACT_H_

// The fixture of the platform contract (platform_contract_test.cpp). Its
// cases are built once against each platform, the in-memory one, the POSIX
// layer and the Win32 layer; each platform's file gives the fixture the
// means to set up files as another program would (platform_contract_*.cpp).

#include <gtest/gtest.h>

#include <string>

namespace tavrin::platform {

// What the system a layer is written for does where systems differ.
struct SystemRules {
  // Names that differ only in case are kept apart, so the layer matches
  // the last component of a name loosely, as DOS would (POSIX). Windows
  // ignores case in every component.
  bool namesKeepTheirCase;
  // A name is the file system's bytes (POSIX); Windows spells names in the
  // ANSI code page the machine is set to.
  bool namesAreBytes;
  // Nothing is renamed onto a name whose file is open (Windows).
  bool openFilesRefuseRenameOnto;
  // A file deleted while a handle holds it keeps its name until the last
  // handle is closed, refusing every open meanwhile (Windows; the memory
  // platform does the same, so that the run meets it in its tests).
  bool deletedFilesKeepTheirNames;
};

// Where a system is known to depart from the one it stands in for: wine,
// for Windows. A case expects what Windows documents and is skipped only
// where wine is known to do otherwise. (wine also renames over a read-only
// file, which Windows refuses, and gives every file of a drive mapped while
// its server runs the volume serial number 0; the layer checks the
// attribute itself, and no case here maps a drive.)
enum class Departure {
  // A file deleted while a handle holds it open: wine opens the name as if
  // nothing had happened, and says DeletePending 0.
  kPendingDeletes,
  // wine 8 makes no symbolic link: CreateSymbolicLink succeeds and leaves
  // nothing there, so no reparse point can be followed.
  kSymbolicLinks,
};

class PlatformContract : public ::testing::Test {
 protected:
  // A fresh world for each case: in memory, or a scratch working directory.
  void SetUp() override;
  void TearDown() override;

  void MakeFile(const std::string& name, const std::string& bytes);
  // Refused to every writer, the owner included (not root on POSIX).
  void MakeReadOnlyFile(const std::string& name, const std::string& bytes);
  void MakeDirectory(const std::string& name);
  // A directory in which no new name can be made.
  void MakeReadOnlyDirectory(const std::string& name);
  // Both kinds of link give a second name for the same bytes.
  void MakeSymbolicLink(const std::string& target, const std::string& link);
  void MakeHardLink(const std::string& target, const std::string& link);
  // Another program's way of replacing a file: a new one renamed over it.
  void ReplaceByRename(const std::string& name, const std::string& bytes);
  // Another program's deletion of a file that handles hold open, sharing
  // deletion.
  void DeleteWhileOpen(const std::string& name);
  // Whether name is a regular file; names here use slashes.
  bool Exists(const std::string& name);
  std::string BytesOf(const std::string& name);

  static SystemRules Rules();
  // Why the system under test is known to depart here from the one the
  // layer is written for, for a case to skip with; empty where it is not.
  static std::string KnownDeparture(Departure departure);

 private:
  std::string original_;
  std::string directory_;
};

}  // namespace tavrin::platform

#endif  // TAVRIN_TESTS_PLATFORM_PLATFORM_CONTRACT_H_
