#ifndef TAVRIN_BASE_FAILURE_SITES_H_
#define TAVRIN_BASE_FAILURE_SITES_H_

#include <cstdint>

// The eight hexadecimal digits of a run-time error line name the call that
// failed. They are fixed here, one per call site, so that a user's report of
// an error still points at the same place after the code has moved.
// Never renumber a site; add new ones at the end of their group.

namespace tavrin::sites {

// Console.
inline constexpr std::uint32_t kConsoleWrite = 0x00010010;

// Settings file.
inline constexpr std::uint32_t kSettingsClose = 0x00010110;
inline constexpr std::uint32_t kSettingsRead = 0x00010120;
inline constexpr std::uint32_t kSettingsProbeClose = 0x00010130;

// FastEcho files: opening and headers.
inline constexpr std::uint32_t kConfigSize = 0x00020010;
inline constexpr std::uint32_t kConfigHeaderSeek = 0x00020020;
inline constexpr std::uint32_t kConfigHeaderRead = 0x00020030;
inline constexpr std::uint32_t kStatSize = 0x00020040;
inline constexpr std::uint32_t kStatHeaderSeek = 0x00020050;
inline constexpr std::uint32_t kStatHeaderRead = 0x00020060;
inline constexpr std::uint32_t kConfigClose = 0x00020070;
inline constexpr std::uint32_t kStatClose = 0x00020080;

// Configuration records.
inline constexpr std::uint32_t kAreaRecordSeek = 0x00020110;
inline constexpr std::uint32_t kAreaRecordRead = 0x00020120;
inline constexpr std::uint32_t kNodeRecordSeek = 0x00020130;
inline constexpr std::uint32_t kNodeRecordRead = 0x00020140;
inline constexpr std::uint32_t kAreaBitmapRead = 0x00020150;
inline constexpr std::uint32_t kConfigImageSeek = 0x00020180;
inline constexpr std::uint32_t kConfigImageRead = 0x00020190;

// Statistics records.
inline constexpr std::uint32_t kNodeStatSeek = 0x00020210;
inline constexpr std::uint32_t kNodeStatRead = 0x00020220;
inline constexpr std::uint32_t kNodeStatWriteSeek = 0x00020230;
inline constexpr std::uint32_t kNodeStatWrite = 0x00020240;
inline constexpr std::uint32_t kAreaStatSeek = 0x00020250;
inline constexpr std::uint32_t kAreaStatRead = 0x00020260;
inline constexpr std::uint32_t kAreaStatWriteSeek = 0x00020270;
inline constexpr std::uint32_t kAreaStatWrite = 0x00020280;
inline constexpr std::uint32_t kStatImageSeek = 0x00020290;
inline constexpr std::uint32_t kStatImageRead = 0x000202A0;

// Report files.
inline constexpr std::uint32_t kReportCreate = 0x00030010;
inline constexpr std::uint32_t kReportWrite = 0x00030020;
inline constexpr std::uint32_t kReportClose = 0x00030030;
inline constexpr std::uint32_t kLinkListMemory = 0x00030110;

// Area work tables.
inline constexpr std::uint32_t kStatAreaTableMemory = 0x00040010;
inline constexpr std::uint32_t kConfigAreaTableMemory = 0x00040020;
inline constexpr std::uint32_t kSortKeysMemory = 0x00040030;
inline constexpr std::uint32_t kDeadAreaTableMemory = 0x00040040;

}  // namespace tavrin::sites

#endif  // TAVRIN_BASE_FAILURE_SITES_H_
