#ifndef TAVRIN_BASE_FAILURE_SITES_H_
#define TAVRIN_BASE_FAILURE_SITES_H_

#include <cstddef>
#include <cstdint>

// The eight hexadecimal digits of a run-time error line name the call that
// failed. They are fixed here, one per call site, so that a user's report of
// an error still points at the same place after the code has moved.
// Never renumber a site; add new ones at the end of their group.

namespace tavrin::sites {

// Console.
inline constexpr std::uint32_t kConsoleWrite = 0x00010010;
inline constexpr std::uint32_t kConsolePrepare = 0x00010020;
// Memory of the standard library that a step of the run could not have.
inline constexpr std::uint32_t kTitleMemory = 0x00010030;
inline constexpr std::uint32_t kFinishMemory = 0x00010040;

// Settings file.
inline constexpr std::uint32_t kSettingsClose = 0x00010110;
inline constexpr std::uint32_t kSettingsRead = 0x00010120;
inline constexpr std::uint32_t kSettingsMemory = 0x00010140;

// FastEcho files: opening and headers.
inline constexpr std::uint32_t kConfigSize = 0x00020010;
inline constexpr std::uint32_t kConfigHeaderSeek = 0x00020020;
inline constexpr std::uint32_t kConfigHeaderRead = 0x00020030;
inline constexpr std::uint32_t kStatSize = 0x00020040;
inline constexpr std::uint32_t kStatHeaderSeek = 0x00020050;
inline constexpr std::uint32_t kStatHeaderRead = 0x00020060;
inline constexpr std::uint32_t kConfigClose = 0x00020070;
inline constexpr std::uint32_t kStatClose = 0x00020080;
inline constexpr std::uint32_t kStatHeaderRecheckSeek = 0x00020090;
inline constexpr std::uint32_t kStatHeaderRecheckRead = 0x000200A0;
inline constexpr std::uint32_t kStatRecheckSize = 0x000200B0;
inline constexpr std::uint32_t kOpenFilesMemory = 0x000200C0;
inline constexpr std::uint32_t kConfigHeaderMemory = 0x000200D0;

// Configuration records.
inline constexpr std::uint32_t kAreaRecordSeek = 0x00020110;
inline constexpr std::uint32_t kAreaRecordRead = 0x00020120;
inline constexpr std::uint32_t kNodeRecordSeek = 0x00020130;
inline constexpr std::uint32_t kNodeRecordRead = 0x00020140;
inline constexpr std::uint32_t kAreaBitmapRead = 0x00020150;
// The records read in turn into their compact copy.
inline constexpr std::uint32_t kConfigCopySeek = 0x00020180;
inline constexpr std::uint32_t kConfigCopyRead = 0x00020190;
// The buffer through which the records are read into their copy, the link
// cover's two bitmaps, and the bitmap each link record is read into for the
// cover.
inline constexpr std::uint32_t kConfigStreamMemory = 0x000201A0;
inline constexpr std::uint32_t kLinkCoverMemory = 0x000201B0;
inline constexpr std::uint32_t kCoverBitmapMemory = 0x000201C0;
// 0x000201D0 was the memory of a link record's bitmap read on its own,
// which no step of the run reads any more.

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
inline constexpr std::uint32_t kResetMemory = 0x000202B0;
// fastecho.dat is fastecho.cfg: the reset is refused.
inline constexpr std::uint32_t kResetSameFile = 0x000202C0;
// 0x000202D0 was the reset's own size check, now part of its layout check.
// The reset's buffers: the backup's copy of the file and the chunk.
inline constexpr std::uint32_t kResetBufferMemory = 0x000202E0;
// The reset's look at the name fastecho.dat, failing otherwise than with
// "not found".
inline constexpr std::uint32_t kResetNameCheck = 0x000202F0;

// Report files.
inline constexpr std::uint32_t kReportCreate = 0x00030010;
inline constexpr std::uint32_t kReportWrite = 0x00030020;
inline constexpr std::uint32_t kReportClose = 0x00030030;
inline constexpr std::uint32_t kReportIdentity = 0x00030040;
inline constexpr std::uint32_t kReportTruncate = 0x00030050;
inline constexpr std::uint32_t kLinkListMemory = 0x00030110;
inline constexpr std::uint32_t kLinkReportMemory = 0x00030120;
inline constexpr std::uint32_t kLinkSortMemory = 0x00030130;

// Area work tables.
inline constexpr std::uint32_t kStatAreaTableMemory = 0x00040010;
inline constexpr std::uint32_t kConfigAreaTableMemory = 0x00040020;
inline constexpr std::uint32_t kSortKeysMemory = 0x00040030;
inline constexpr std::uint32_t kDeadAreaTableMemory = 0x00040040;
inline constexpr std::uint32_t kAreaTablesBuildMemory = 0x00040050;
inline constexpr std::uint32_t kZeroTrafficReportMemory = 0x00040060;
inline constexpr std::uint32_t kTagWidthMemory = 0x00040070;
inline constexpr std::uint32_t kImportReportMemory = 0x00040080;
inline constexpr std::uint32_t kExportReportMemory = 0x00040090;
inline constexpr std::uint32_t kDeadAreasReportMemory = 0x000400A0;
inline constexpr std::uint32_t kSortItemsMemory = 0x000400B0;
// The counts file (CsvFile): its rows' memory, the pairing's map, then its
// calls in their order.
inline constexpr std::uint32_t kCountsCsvMemory = 0x000400C0;
inline constexpr std::uint32_t kCountsCsvPairingMemory = 0x000400D0;
inline constexpr std::uint32_t kCountsCsvOpen = 0x000400E0;
inline constexpr std::uint32_t kCountsCsvSize = 0x000400F0;
inline constexpr std::uint32_t kCountsCsvWrite = 0x00040100;
inline constexpr std::uint32_t kCountsCsvFlush = 0x00040110;

// The log file: its open (with the check against the FastEcho files), the
// size it had, the write of the line, the close.
inline constexpr std::uint32_t kLogOpen = 0x00050010;
inline constexpr std::uint32_t kLogSize = 0x00050020;
inline constexpr std::uint32_t kLogWrite = 0x00050030;
inline constexpr std::uint32_t kLogClose = 0x00050040;

// Every site above, once: the build checks that no two share a code, and
// tests/base/failure_sites_test.cpp that none above is missing here.
inline constexpr std::uint32_t kAllSites[] = {
    kConsoleWrite,
    kConsolePrepare,
    kTitleMemory,
    kFinishMemory,
    kSettingsClose,
    kSettingsRead,
    kSettingsMemory,
    kConfigSize,
    kConfigHeaderSeek,
    kConfigHeaderRead,
    kStatSize,
    kStatHeaderSeek,
    kStatHeaderRead,
    kConfigClose,
    kStatClose,
    kStatHeaderRecheckSeek,
    kStatHeaderRecheckRead,
    kStatRecheckSize,
    kOpenFilesMemory,
    kConfigHeaderMemory,
    kAreaRecordSeek,
    kAreaRecordRead,
    kNodeRecordSeek,
    kNodeRecordRead,
    kAreaBitmapRead,
    kConfigCopySeek,
    kConfigCopyRead,
    kConfigStreamMemory,
    kLinkCoverMemory,
    kCoverBitmapMemory,
    kNodeStatSeek,
    kNodeStatRead,
    kNodeStatWriteSeek,
    kNodeStatWrite,
    kAreaStatSeek,
    kAreaStatRead,
    kAreaStatWriteSeek,
    kAreaStatWrite,
    kStatImageSeek,
    kStatImageRead,
    kResetMemory,
    kResetSameFile,
    kResetBufferMemory,
    kResetNameCheck,
    kReportCreate,
    kReportWrite,
    kReportClose,
    kReportIdentity,
    kReportTruncate,
    kLinkListMemory,
    kLinkReportMemory,
    kLinkSortMemory,
    kStatAreaTableMemory,
    kConfigAreaTableMemory,
    kSortKeysMemory,
    kDeadAreaTableMemory,
    kAreaTablesBuildMemory,
    kZeroTrafficReportMemory,
    kTagWidthMemory,
    kImportReportMemory,
    kExportReportMemory,
    kDeadAreasReportMemory,
    kSortItemsMemory,
    kLogOpen,
    kLogSize,
    kLogWrite,
    kLogClose,
    kCountsCsvMemory,
    kCountsCsvPairingMemory,
    kCountsCsvOpen,
    kCountsCsvSize,
    kCountsCsvWrite,
    kCountsCsvFlush,
};

template <std::size_t N>
constexpr bool NoTwoEqual(const std::uint32_t (&codes)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (codes[i] == codes[j]) return false;
    }
  }
  return true;
}
static_assert(NoTwoEqual(kAllSites), "two sites share a code");

}  // namespace tavrin::sites

#endif  // TAVRIN_BASE_FAILURE_SITES_H_
