#ifndef TAVRIN_FASTECHO_CONFIG_RECORDS_H_
#define TAVRIN_FASTECHO_CONFIG_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

// The part of an area record that the program reads, whatever the header's
// record size says.
inline constexpr std::size_t kConfigAreaRecordSize = 190;
inline constexpr std::size_t kAreaTagOffset = 0;
inline constexpr std::size_t kAreaTagSize = 52;
inline constexpr std::size_t kAreaNumberOffset = 54;
inline constexpr std::size_t kAreaFlagsOffset = 62;
inline constexpr std::size_t kAreaOptionsOffset = 64;

// The link record's bytes before its area bitmap of maxAreas div 8 bytes.
inline constexpr std::size_t kConfigNodeRecordSize = 95;

inline constexpr std::uint16_t kAreaTypeMask = 0x000F;
inline constexpr std::uint16_t kPassThroughType = 7;
inline constexpr std::uint16_t kExclusionMask = 0x00F0;
inline constexpr std::uint16_t kHiddenOption = 0x0400;

// A record's used fields end with areaOptions: a record at least this long
// brings all of them from its own bytes, even the last one, whose read of
// 190 bytes comes back short.
inline constexpr std::size_t kAreaFieldsEnd = kAreaOptionsOffset + 2;

// The fields of an area record that the reports use, decoded.
class AreaFields {
 public:
  AreaFields(std::string_view areaTag, std::uint16_t areaNumber, std::uint16_t areaFlags,
             std::uint16_t areaOptions)
      : tag_(areaTag.data()),
        tagLength_(static_cast<std::uint8_t>(areaTag.size())),
        areaNumber_(areaNumber),
        areaFlags_(areaFlags),
        areaOptions_(areaOptions) {}

  // The tag's bytes before the first NUL, all 52 when there is none.
  std::string_view areaTag() const { return std::string_view(tag_, tagLength_); }
  std::uint16_t areaNumber() const { return areaNumber_; }
  std::uint16_t areaFlags() const { return areaFlags_; }
  std::uint16_t areaOptions() const { return areaOptions_; }

  bool isPassThrough() const { return (areaFlags_ & kAreaTypeMask) == kPassThroughType; }
  bool isExcluded() const { return (areaFlags_ & kExclusionMask) != 0; }
  bool isHidden() const { return (areaOptions_ & kHiddenOption) != 0; }

 private:
  const char* tag_;
  std::uint8_t tagLength_;
  std::uint16_t areaNumber_;
  std::uint16_t areaFlags_;
  std::uint16_t areaOptions_;
};

// The fields of the area record at bytes, which hold at least kAreaFieldsEnd.
AreaFields DecodeAreaFields(const std::uint8_t* bytes);

struct ConfigAreaRecord {
  std::array<std::uint8_t, kConfigAreaRecordSize> bytes{};

  AreaFields fields() const { return DecodeAreaFields(bytes.data()); }
  std::string_view areaTag() const { return fields().areaTag(); }
  std::uint16_t areaNumber() const { return fields().areaNumber(); }
  std::uint16_t areaFlags() const { return fields().areaFlags(); }
  std::uint16_t areaOptions() const { return fields().areaOptions(); }

  bool isPassThrough() const { return fields().isPassThrough(); }
  bool isExcluded() const { return fields().isExcluded(); }
  bool isHidden() const { return fields().isHidden(); }
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_CONFIG_RECORDS_H_
