#ifndef TAVRIN_RUN_RUN_SEQUENCE_H_
#define TAVRIN_RUN_RUN_SEQUENCE_H_

namespace tavrin {

// The whole life of the program: title screen, settings, validation of the
// FastEcho files, each enabled report, the optional reset. Does not return:
// every end of the run goes through platform::EndProcess.
[[noreturn]] void RunSequence();

}  // namespace tavrin

#endif  // TAVRIN_RUN_RUN_SEQUENCE_H_
