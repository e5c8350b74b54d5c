#ifndef TAVRIN_FASTECHO_FASTECHO_FILES_H_
#define TAVRIN_FASTECHO_FASTECHO_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text_helpers.h"
#include "fastecho/config_records.h"
#include "fastecho/file_image.h"
#include "fastecho/file_reads.h"
#include "fastecho/headers.h"
#include "fastecho/image_lookups.h"
#include "fastecho/input_files.h"
#include "fastecho/link_cover.h"
#include "fastecho/stat_records.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace tavrin {

// A checked fault of the FastEcho files: the run shows its message and ends.
enum class FileFault {
  kNone,
  kConfigFileNotFound,
  kDataFileNotFound,
  kCorruptedConfigFile,
  kWrongConfigContents,
  kRevisionMismatch,
  kCorruptedDataFile,
  kCountsMismatch,
  kOutOfRange,
};

// The byte of fastecho.dat whose lock tavrin runs take turns by: far beyond
// the end of any fastecho.dat (143,424 bytes at most), so that no read or
// write of the file's real bytes ever meets it, even on Windows, where a
// locked byte refuses every other handle's reads and writes; below 2 GiB,
// so that file systems and lock calls with 32-bit signed offsets take it
// too. Only tavrin runs ask for it: FastEcho's reads and writes go on.
inline constexpr std::uint64_t kTurnLockOffset = 0x7FFFFFF0;
static_assert(kTurnLockOffset != platform::kIdentityProbeOffset);

// fastecho.cfg and fastecho.dat while they are open: both handles, both
// headers, the images of their records and the one current-record buffer of
// each record kind. Every part of the program that needs a record reads it
// again through here, by its 1-based index, and uses the fields right after
// the read that filled the buffer; the area reports look their records up
// instead, which takes the fields straight from the images wherever that
// gives what a read would, and reads the record otherwise.
//
// The current-record buffers keep what they held when a read brings fewer
// bytes than a record has: a short ConfigAreaRecord or AreaStat read keeps
// the previous record's tail and is no error. A short link record,
// bitmap or NodeStat ends the run instead.
//
// Nothing here writes to the console or ends the run for a checked fault;
// every other failure ends it with the run-time error at its site. Files are
// closed by Close only, never by the destructor: when they are closed is
// part of the order of platform calls.
//
// fastecho_files.cpp defines opening, the checks, the images, closing and
// the record positions; config_records.cpp the area and link record
// operations; stat_records.cpp the NodeStat and AreaStat operations. The
// speed-ups have rooms of their own: link_cover.h, and image_lookups.h for
// the look-ups served from the images.
class FastEchoFiles {
 public:
  FastEchoFiles() = default;
  FastEchoFiles(const FastEchoFiles&) = delete;
  FastEchoFiles& operator=(const FastEchoFiles&) = delete;

  // Opens both files from fastEchoDir (empty, or ending in a backslash) and
  // validates sizes and revision. On kNone both files are open and both
  // headers loaded. For kConfigFileNotFound nothing is open; for
  // kDataFileNotFound fastecho.cfg has been closed again; for the others
  // both files are still open, for the caller to close after the message.
  FileFault Open(std::string_view fastEchoDir);

  // The counts of fastecho.dat against their limits, once Open has passed.
  FileFault CheckLimits() const;

  // Takes the records of both validated files into memory to serve the reads
  // that follow. Without memory for an image, its reads go to the file.
  void LoadImages();

  // Reads the counts of fastecho.dat's header and the file's size again;
  // true when they are still the ones validated at open. FastEcho may
  // rewrite the file while tavrin runs, and with another count every record
  // has moved.
  bool StatLayoutUnchanged();

  // Whether the name fastecho.dat still leads to the open file: FastEcho, or
  // an editor, may have renamed a new file over it, or deleted it, and the
  // open one is then a file nobody reads. Only a name that surely leads to
  // another file, or to none, counts as changed; any other failure to
  // examine it ends the run with the run-time error.
  bool StatNameLeadsToOpenFile() const;

  // Whether fastecho.cfg and fastecho.dat are surely one file, through a
  // link. A failed comparison ends the run with the run-time error at site.
  bool ConfigIsStatFile(std::uint32_t site) const;

  // Waits for this run's turn beside other tavrin runs on the same
  // fastecho.dat (a few seconds at most), then holds it until Close: a
  // shared turn for a run that only reads, the sole one for a run that
  // resets. A turn still held by another after the wait, or a file system
  // that cannot lock, lets the run go on without one.
  void TakeTurn(bool resetting);

  // The validated size of fastecho.dat.
  std::uint64_t statSize() const { return statSize_; }

  // Closes fastecho.cfg, then fastecho.dat, releasing the turn right before;
  // a file that is not open is left.
  void Close();

  const ConfigHeader& configHeader() const { return configHeader_; }
  const StatHeader& statHeader() const { return statHeader_; }
  platform::FileHandle configFile() const { return configFile_; }
  platform::FileHandle statFile() const { return statFile_; }
  // The full names the two files were opened by.
  const Text& configName() const { return configName_; }
  const Text& statName() const { return statName_; }
  // Both files as no output may be.
  InputFiles inputs() const { return {configFile_, statFile_, configName_, statName_}; }

  // Where record i (from 1) starts. 64-bit, so no damaged header wraps around.
  std::uint64_t NodeRecordPosition(std::uint16_t index) const;
  std::uint64_t AreaRecordPosition(std::uint16_t index) const;
  std::uint64_t NodeStatPosition(std::uint16_t index) const;
  std::uint64_t AreaStatPosition(std::uint16_t index) const;

  // Area record index into the current area record, which it returns.
  const ConfigAreaRecord& ReadAreaRecord(std::uint16_t index);

  // The fields of area record index, as ReadAreaRecord would bring them.
  // When the image of fastecho.cfg came with a digest of the area records
  // (see LoadImages), they are taken from there and nothing is read; else
  // the record is read into the current area record, where the tag lies
  // until the next read.
  AreaFields LookUpAreaRecord(std::uint16_t index) {
    if (areaDigest_.Holds(index)) return areaDigest_.Fields(index);
    return ReadAreaRecord(index).fields();
  }

  // Link record index and its bitmap into the current buffers; returns the
  // bitmap. A record or bitmap that cannot be read in full ends the run.
  AreaBitmap ReadNodeRecord(std::uint16_t index);

  // How many links have the area's bit set in their bitmaps: 0, 1, or 2 for
  // two or more. Every link record counts as read by ReadNodeRecord, with
  // the same end for one that cannot be read in full. The first call reads
  // them all, from the image or from the file, into buffers of its own: the
  // current buffers are left alone either way.
  int CountLinksConnectedTo(std::uint16_t areaNumber);

  const ConfigAreaRecord& currentAreaRecord() const { return areaRecord_; }
  // Before the first ReadNodeRecord, a bitmap of no area.
  AreaBitmap currentAreaBitmap() const {
    if (areaBitmap_.count() == 0) return AreaBitmap{nullptr, 0};
    return AreaBitmap{&areaBitmap_.at(1), BitmapSize()};
  }

  // NodeStat i (from 1) into the caller's buffer. A short read ends the run
  // with error 100.
  void ReadNodeStat(std::uint16_t index, NodeStat& buffer);

  // AreaStat i (from 1) into the current AreaStat, then raises a year below
  // 1980 to 1980 in the buffer. Returns whether all 26 bytes came.
  bool ReadAreaStat(std::uint16_t index);

  // count consecutive records of one kind from record first (from 1), side
  // by side in bytes (36 a NodeStat, 26 an AreaStat), in one transfer. Every
  // AreaStat read gets the year floor. A read or a write that moves fewer
  // bytes ends the run with error 100 or 101, for the areas too: what is
  // read here goes back to the file, and bytes that did not come must not.
  void ReadNodeStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes);
  void WriteNodeStats(std::uint16_t first, std::size_t count, const std::uint8_t* bytes);
  void ReadAreaStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes);
  void WriteAreaStats(std::uint16_t first, std::size_t count, const std::uint8_t* bytes);

  // The fields of AreaStat index as ReadAreaStat would leave them, the year
  // floor applied: decoded in place from the image of fastecho.dat when it
  // holds the record, else read into the current AreaStat by ReadAreaStat.
  AreaStatFields LookUpAreaStat(std::uint16_t index) {
    if (areaStatsInImage_.Holds(index)) return areaStatsInImage_.Fields(index);
    return ReadAreaStatFields(index);
  }

  AreaStat& currentAreaStat() { return areaStat_; }
  const AreaStat& currentAreaStat() const { return areaStat_; }

  // From here on every statistics read goes to the file again.
  void ReleaseStatImage();

 private:
  std::size_t BitmapSize() const { return configHeader_.maxAreas / 8; }
  std::size_t ReadConfigBytes(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                              ShortRead rule, ReadSites sites);
  std::size_t ReadStatBytes(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                            ShortRead rule, ReadSites sites);
  void WriteStatBytes(std::uint64_t position, const std::uint8_t* bytes, std::size_t count,
                      std::uint32_t seekSite, std::uint32_t writeSite);
  // A link record and its bitmap into the buffers given.
  void ReadNodeRecordInto(std::uint16_t index, std::uint8_t* record, std::uint8_t* bitmap);
  void CoverFromFile();
  void CoverFromImage();
  // Whether every record's fields and bitmap are its own, and the file is
  // one an image would be taken of.
  bool ConfigRecordsCanBeCopied() const;
  // Reads the records of fastecho.cfg through one buffer into the copy, the
  // digest and the link cover; without the memory for the copy, reads nothing.
  void CopyConfigRecords();
  // The image of fastecho.cfg's records, with the digest in its room.
  void LoadConfigImage();
  void BuildLinkCover();
  AreaStatFields ReadAreaStatFields(std::uint16_t index);

  platform::FileHandle configFile_;
  platform::FileHandle statFile_;
  Text configName_;
  Text statName_;
  ConfigHeader configHeader_;
  StatHeader statHeader_;
  std::uint64_t configSize_ = 0;
  std::uint64_t statSize_ = 0;
  // Whether statFile_ holds the turn's lock.
  bool turnHeld_ = false;

  // The records of fastecho.cfg, taken once the file is validated. Nothing
  // writes the configuration file while tavrin runs, so a read served from
  // here gives the bytes the file holds, without a system call per record:
  // the reports read every area record several times over.
  FileImage configImage_;
  // In place of the image, when every link's bitmap lies in its own record
  // and every area record is digested: what the reports need of the
  // records, taken while they are read through one reused buffer. Of the
  // 1.4 MiB of the largest configuration, the tags and fields of the areas
  // and the link cover remain, so far fewer fresh pages are touched.
  platform::WorkArray<std::uint8_t> configCopy_;
  // Only records of at least kAreaFieldsEnd bytes are digested; shorter
  // ones stay read one by one.
  AreaRecordDigest areaDigest_;
  // The records of fastecho.dat as they were when the files were opened, for
  // the reports, which read every AreaStat several times over. The reset
  // drops it first: FastEcho may have written the file since, and what is
  // written back must be what the file holds.
  FileImage statImage_;
  AreaStatsInImage areaStatsInImage_;
  // Of the image or of the file, made by the first CountLinksConnectedTo.
  LinkCover linkCover_;

  ConfigAreaRecord areaRecord_;
  std::uint8_t nodeRecord_[kConfigNodeRecordSize] = {};
  // Obtained by the first ReadNodeRecord, which a run makes none of: the
  // dead-area test asks the link cover. The object lives on the run's
  // stack, where 8 KiB would be too much.
  platform::WorkArray<std::uint8_t> areaBitmap_;
  AreaStat areaStat_;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FASTECHO_FILES_H_
