#include "base/failure.h"

#include <cstddef>
#include <new>
#include <string_view>

#include "base/text_helpers.h"
#include "platform/console.h"
#include "platform/process.h"

namespace tavrin {

namespace {

// The line is put together on the stack: it also reports that memory ran
// out, when no request may be made any more.
class ErrorLine {
 public:
  void Append(std::string_view text) {
    for (char ch : text) Put(ch);
  }
  void AppendDecimal(std::uint32_t n) {
    char digits[24];
    Append(std::string_view(digits, FormatNumber(n, digits)));
  }
  void AppendHex8(std::uint32_t n) {
    for (int shift = 28; shift >= 0; shift -= 4) Put("0123456789ABCDEF"[(n >> shift) & 0xF]);
  }
  std::string_view text() const { return std::string_view(bytes_, length_); }

 private:
  void Put(char ch) {
    if (length_ < sizeof bytes_) bytes_[length_++] = ch;
  }
  char bytes_[64];
  std::size_t length_ = 0;
};

}  // namespace

void FailWithRunTimeError(platform::ErrorNumber number, std::uint32_t site) {
  // Console text is never held back, so there is nothing left to flush. The
  // line itself may fail to go out too; the exit code still tells.
  ErrorLine line;
  line.Append("Runtime error ");
  line.AppendDecimal(number);
  line.Append(" at ");
  line.AppendHex8(site);
  line.Append(" TID=1.\r\n");
  platform::WriteStandardError(line.text());
  // What the run asked to be done at its end, once: the hook is taken out
  // before it is called. A request for memory it cannot have then throws,
  // for the hook to catch, rather than end the run anew.
  if (const platform::FailureHook hook = platform::TakeFailureHook(); hook.call != nullptr) {
    std::set_new_handler(nullptr);
    hook.call(hook.context, number, site);
  }
  platform::EndProcess(static_cast<int>(number));
}

}  // namespace tavrin
