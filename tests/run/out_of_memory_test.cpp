// A run whose requests for memory fail: the k-th request of the program, the
// standard library's included, and then also every one after it, for every k
// of a complete run. Each run must end with error 203 and the site of the
// step that asked, never with an exception that escapes.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/support/memory_platform.h"
#include "tests/support/run_support.h"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Every report with something to list, in folders of their own, and a reset.
FastEchoFixture CompleteFixture() {
  FastEchoFixture f = ImportExportExample();
  f.nodeStats = LinkReportExample().nodeStats;
  return f;
}

void InstallCompleteRun() {
  MemoryPlatform::Reset();
  InstallFastEchoFiles(CompleteFixture(), "fastecho/");
  MemoryPlatform::AddDirectory("rep");
  InstallSettings(
      {"[main]", "FastEchoDir=fastecho", "ReportDir=rep", "IncludeHidden=NO", "ResetData=YES"});
}

const std::set<std::uint32_t>& StepSites() {
  using namespace sites;
  static const std::set<std::uint32_t> all = {
      kTitleMemory,    kFinishMemory,       kSettingsMemory,        kOpenFilesMemory,
      kResetMemory,    kLinkReportMemory,   kAreaTablesBuildMemory, kZeroTrafficReportMemory,
      kTagWidthMemory, kImportReportMemory, kExportReportMemory,    kDeadAreasReportMemory};
  return all;
}

std::uint32_t SiteOf(const std::string& line) {
  const std::string head = "Runtime error 203 at ";
  const std::string tail = " TID=1.\r\n";
  if (line.size() != head.size() + 8 + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(head.size() + 8, tail.size(), tail) != 0) {
    ADD_FAILURE() << "no error line: " << line;
    return 0;
  }
  return static_cast<std::uint32_t>(std::stoul(line.substr(head.size(), 8), nullptr, 16));
}

TEST(OutOfMemory, EveryFailedRequestEndsTheRunWithError203AndItsStep) {
  InstallCompleteRun();
  const RunResult clean = RunToEnd();
  ASSERT_EQ(0, clean.exitCode);
  ASSERT_NE(std::string::npos, clean.console.find("Finished."));
  const std::uint64_t requests = MemoryPlatform::AllocationCount();
  ASSERT_GT(requests, 0u);

  std::set<std::uint32_t> seen;
  for (bool alsoAfter : {false, true}) {
    for (std::uint64_t k = 1; k <= requests; ++k) {
      SCOPED_TRACE("request " + std::to_string(k) + (alsoAfter ? " and every later one" : ""));
      InstallCompleteRun();
      MemoryPlatform::FailAllocation(k, alsoAfter);
      RunResult run;
      ASSERT_NO_THROW(run = RunToEnd());
      EXPECT_EQ(static_cast<int>(kOutOfMemory), run.exitCode);
      const std::uint32_t site = SiteOf(run.standardError);
      EXPECT_EQ(1u, StepSites().count(site)) << std::hex << site;
      seen.insert(site);
      EXPECT_EQ(clean.console.substr(0, run.console.size()), run.console);
      EXPECT_EQ(CompleteFixture().ConfigBytes(),
                MemoryPlatform::FileBytes("fastecho/fastecho.cfg"));
    }
  }
  // Steps that build texts longer than a string holds without a request:
  // each one's failure names it. (The reset asks for memory only inside the
  // operating system's copy, which the memory platform does not count.)
  for (std::uint32_t site :
       {sites::kTitleMemory, sites::kSettingsMemory, sites::kOpenFilesMemory,
        sites::kZeroTrafficReportMemory, sites::kImportReportMemory, sites::kExportReportMemory,
        sites::kLinkReportMemory, sites::kDeadAreasReportMemory}) {
    EXPECT_EQ(1u, seen.count(site)) << std::hex << site;
  }
}

}  // namespace
}  // namespace tavrin
