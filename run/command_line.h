#ifndef TAVRIN_RUN_COMMAND_LINE_H_
#define TAVRIN_RUN_COMMAND_LINE_H_

#include <string>

namespace tavrin {

// What the command line asks for. Arguments are ignored, but one that asks
// for help or the version must not run the job: a user who types
// "tavrin --help" in FastEcho's folder would otherwise get a reset.
enum class Request { kRunJob, kShowHelp, kShowVersion };

// argc and argv as main has them, the program's name first. Only a single
// argument that is one of the spellings, byte for byte, counts; any other
// argument, or more than one, runs the job.
Request RequestFromCommandLine(int argc, const char* const* argv);

// The texts of the two requests, for scripts as well as people: their lines
// end as the system's own text files do (LF on POSIX, CR LF on Windows),
// unlike the status lines of a run.
std::string HelpText();
std::string VersionText();

}  // namespace tavrin

#endif  // TAVRIN_RUN_COMMAND_LINE_H_
