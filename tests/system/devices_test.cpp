// Reports whose names lead to a disk: a loop device over a file of the
// test's own stands for the disk, so that even a run that writes through
// the name overwrites nothing but that file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a command writes to its standard output, its last line end cut;
// empty when it fails.
std::string OutputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pclose(pipe) != 0) return "";
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// A loop device over a file of 64 KiB, detached again when the object goes;
// device() is empty when this system cannot make one (no root, no loop
// driver, a container without /dev/loop-control).
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) : backing_(backing) {
    std::ofstream(backing, std::ios::binary) << Pattern();
    device_ = OutputOf("losetup --find --show '" + backing + "' 2>/dev/null");
  }
  ~LoopDevice() {
    if (!device_.empty()) std::system(("losetup --detach '" + device_ + "'").c_str());
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& device() const { return device_; }
  std::string BackingBytes() const { return ReadBytesOf(backing_); }

  static std::string Pattern() {
    std::string bytes(64 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
  }

 private:
  std::string backing_;
  std::string device_;
};

// A report name that leads to a block device, as a link to the device or as
// a device node of its own, ends the run with error 5 at the report's
// create, before any byte reaches the disk; the reports before it are made,
// and the FastEcho files are untouched.
TEST(BlockDevice, AsAReportIsRefusedBeforeAnyByteIsWritten) {
  ScratchFolder scratch;
  const LoopDevice loop(scratch.Beside("disk.img"));
  if (loop.device().empty()) {
    GTEST_SKIP() << "no loop device can be made here (needs root and the loop driver)";
  }
  struct stat device;
  ASSERT_EQ(0, stat(loop.device().c_str(), &device));
  ASSERT_TRUE(S_ISBLK(device.st_mode));

  FastEchoFixture f = ImportExportExample();
  f.nodeStats = LinkReportExample().nodeStats;
  const struct {
    const char* name;
    bool link;
  } cases[] = {{"a link to the device", true}, {"a device node", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string("case-") + (c.link ? "link" : "node");
    scratch.MakeFolder(folder);
    scratch.WriteFastEchoFiles(f, folder);
    scratch.WriteSettings({"[main]", "FastEchoDir=" + folder, "ReportDir=" + folder,
                           "MakeReport=IENZD", "ResetData=YES"});
    const std::string report = scratch.InWork(folder + "/Import.fst");
    if (c.link) {
      fs::create_symlink(loop.device(), report);
    } else {
      ASSERT_EQ(0, mknod(report.c_str(), S_IFBLK | 0666, device.st_rdev));
    }
    const ProgramResult result = scratch.Run();
    ASSERT_TRUE(RanToItsEnd(result));
    EXPECT_EQ(5, result.exitCode);
    EXPECT_EQ("Runtime error 5 at 00030010 TID=1.\r\n", result.standardError);
    EXPECT_TRUE(SameConsole(ExpectedTitleScreen() + SettingsReadLine() + ExpectedValidationLines() +
                                StatusLine("Making zero traffic report.") +
                                StatusLine("Making import report."),
                            result.standardOutput));
    EXPECT_TRUE(LoopDevice::Pattern() == loop.BackingBytes()) << "the disk was written";
    EXPECT_TRUE(fs::exists(scratch.InWork(folder + "/empty.fst")));
    EXPECT_EQ(f.ConfigBytes(), ReadBytesOf(scratch.InWork(folder + "/fastecho.cfg")));
    EXPECT_EQ(f.StatBytes(), ReadBytesOf(scratch.InWork(folder + "/fastecho.dat")));
    EXPECT_FALSE(fs::exists(scratch.InWork("fastecho.$$$")));
  }
}

}  // namespace
}  // namespace tavrin::testing
