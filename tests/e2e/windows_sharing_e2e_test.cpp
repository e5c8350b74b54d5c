// What only Windows has: share modes, which another program's open can use
// to keep tavrin out. Run by the wine leg alone, which enforces them as
// Windows does and names its holding program in TAVRIN_HOLD_AND_RUN.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixture/fastecho_fixture.h"
#include "fixture/worked_examples.h"
#include "tests/e2e/e2e_support.h"

namespace tavrin::testing {
namespace {

// tavrin run by holder, which holds the file held open meanwhile: the whole
// run as without it.
void ExpectAWholeRunWhileHeld(const std::string& holder, const std::string& held) {
  SCOPED_TRACE(held);
  const FastEchoFixture f = LinkReportExample();
  ScratchFolder scratch;
  scratch.WriteFastEchoFiles(f);
  // Not the defaults: settings that could not be read would show.
  scratch.WriteSettings({"[main]", "MakeReport=N", "ResetData=YES"});
  // A report is held as the earlier run left it.
  if (held == "nodes.fst") scratch.WriteFile(held, "the earlier report\r\n");
  RunOptions options;
  options.starter = {holder, held};
  ExpectLinkReportAndReset(f, scratch, scratch.Run(options));
}

// Another program (a backup tool, an editor, FastEcho itself, a sync
// client on a report) holds a FastEcho file, tavrin.ini or a report open
// while tavrin runs, sharing everything and asking for delete access, as a
// program that may rename or delete the file does: tavrin still opens it,
// reads its settings, replaces the report and resets the counters.
TEST(WindowsSharing, AFileHeldWithDeleteAccessStillOpens) {
  const char* holder = std::getenv("TAVRIN_HOLD_AND_RUN");
  // Left out by the build everywhere else; a CMake before 3.22 cannot.
  if (holder == nullptr) GTEST_SKIP() << "the wine leg's TAVRIN_HOLD_AND_RUN is not set";
  for (const char* held : {"fastecho.cfg", "fastecho.dat", "tavrin.ini", "nodes.fst"}) {
    ExpectAWholeRunWhileHeld(holder, held);
  }
}

}  // namespace
}  // namespace tavrin::testing
