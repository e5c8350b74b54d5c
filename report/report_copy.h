#ifndef TAVRIN_REPORT_REPORT_COPY_H_
#define TAVRIN_REPORT_REPORT_COPY_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// The bytes of one report exactly as they went to its file, kept for the
// run to post. Holds at most limit bytes: a report longer than that is
// only marked, since it could not be posted whole anyway.
class ReportCopy {
 public:
  explicit ReportCopy(std::size_t limit = 0) : limit_(limit) {}

  void Append(const char* bytes, std::size_t count) {
    if (overflowed_ || count > limit_ - bytes_.size()) {
      overflowed_ = true;
      return;
    }
    bytes_.append(bytes, count);
  }

  std::string_view bytes() const { return bytes_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::string bytes_;
  std::size_t limit_;
  bool overflowed_ = false;
};

}  // namespace tavrin

#endif  // TAVRIN_REPORT_REPORT_COPY_H_
