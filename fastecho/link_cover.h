#ifndef TAVRIN_FASTECHO_LINK_COVER_H_
#define TAVRIN_FASTECHO_LINK_COVER_H_

#include <cstddef>
#include <cstdint>

#include "fastecho/config_records.h"
#include "platform/memory.h"

namespace tavrin {

// Which areas one link, and which two or more links, are connected to:
// one pass over every bitmap answers the dead-area test for every area,
// where reading every link for every area would take links times areas,
// far too long for the largest counts a header can declare.
class LinkCover {
 public:
  LinkCover() = default;
  LinkCover(const LinkCover&) = delete;
  LinkCover& operator=(const LinkCover&) = delete;

  // Whether a cover has been made since the last Forget.
  bool built() const { return built_; }
  void Forget() { built_ = false; }

  // The cover of bitmaps of bitmapSize bytes handed over one link at a
  // time: Begin, one Add per link, End. Begin obtains the cover's memory,
  // twice bitmapSize bytes; when it cannot be had, the run ends with error
  // 203.
  void Begin(std::size_t bitmapSize);
  void Add(const std::uint8_t* bitmap);
  void End() { built_ = true; }

  // How many links have the area's bit set: 0, 1, or 2 for two or more.
  // Area v is bit 0x80 >> (v mod 8) of byte v div 8; an area beyond the
  // bitmaps has no bit.
  int CountLinksConnectedTo(std::uint16_t areaNumber) const;

 private:
  std::uint8_t* oneOrMore() { return bits_.count() == 0 ? nullptr : &bits_.at(1); }
  std::uint8_t* twoOrMore() { return oneOrMore() + bitmapSize_; }
  const std::uint8_t* oneOrMore() const { return bits_.count() == 0 ? nullptr : &bits_.at(1); }
  const std::uint8_t* twoOrMore() const { return oneOrMore() + bitmapSize_; }

  bool built_ = false;
  std::size_t bitmapSize_ = 0;
  // The areas of one or more links, then those of two or more, each
  // bitmapSize_ bytes.
  platform::WorkArray<std::uint8_t> bits_;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_LINK_COVER_H_
