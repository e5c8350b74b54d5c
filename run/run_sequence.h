#ifndef TAVRIN_RUN_RUN_SEQUENCE_H_
#define TAVRIN_RUN_RUN_SEQUENCE_H_

namespace tavrin {

// The whole life of the program: title screen, settings, validation of the
// FastEcho files, each enabled report, the optional reset. Does not return:
// every end of the run goes through platform::EndProcess.
//
// argc and argv are main's. A lone request for help or the version writes its
// text and ends the process before anything else: no console set-up, no
// keystroke discarded, no file opened. Any other argument is ignored.
//
// The run owns all of its state on its own stack: the Settings, the build
// stamp, the open FastEcho files with their headers, fast paths and current
// record buffers, the area work tables and the link list. It hands each step
// what that step needs; nothing lives at namespace scope.
//
// The order of platform calls is a contract: it is what a user sees when a
// call fails (where the run ends, what is left written), and the failure
// sweep compares every run's whole log of calls. So every open, memory
// request, release, write and close is an explicit call at its place in
// this sequence, in the order the sequence shows; none is left to a
// destructor. Lower layers report a checked fault of the FastEcho files as a
// value; only this sequence writes status lines, shows messages and ends the
// run for one.
[[noreturn]] void RunSequence(int argc, const char* const* argv);

}  // namespace tavrin

#endif  // TAVRIN_RUN_RUN_SEQUENCE_H_
