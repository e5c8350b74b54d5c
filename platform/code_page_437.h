#ifndef TAVRIN_PLATFORM_CODE_PAGE_437_H_
#define TAVRIN_PLATFORM_CODE_PAGE_437_H_

#include <string>
#include <string_view>

namespace tavrin::platform {

// Every byte as the UTF-8 of its code-page-437 character: the one table for
// what is shown on a UTF-8 terminal and what is written as UTF-8. Bytes
// below 0x80 stay as they are, control bytes included, so CR LF keep their
// meaning.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_CODE_PAGE_437_H_
