/*
 * Sends console text through one checked call: the other writers build their whole string first
 * and end in WriteText, so a failed write ends the run there.
 */
#include "run/console_output.h"

#include <string>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "platform/console.h"

namespace tavrin {
namespace {

constexpr std::string_view kStatusPrefix = " \xFE ";

}  // namespace

void WriteText(std::string_view text) {
  FailOnError(platform::WriteConsoleText(text), sites::kConsoleWrite);
}

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteText(line);
}

// Adds no line end, so the step's outcome can follow on the same line.
void WriteStatus(std::string_view text) {
  std::string line(kStatusPrefix);
  line += text;
  WriteText(line);
}

void WriteStatusLine(std::string_view text) {
  std::string line(kStatusPrefix);
  line += text;
  WriteLine(line);
}

}  // namespace tavrin
