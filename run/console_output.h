#ifndef TAVRIN_RUN_CONSOLE_OUTPUT_H_
#define TAVRIN_RUN_CONSOLE_OUTPUT_H_

#include <string_view>

namespace tavrin {

// Console text with the run-time error on failure. Lines end with CR LF.
void WriteText(std::string_view text);
void WriteLine(std::string_view text = {});

// A status line's text: a blank, the square and a blank before it.
void WriteStatus(std::string_view text);
void WriteStatusLine(std::string_view text);

}  // namespace tavrin

#endif  // TAVRIN_RUN_CONSOLE_OUTPUT_H_
