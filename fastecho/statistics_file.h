#ifndef TAVRIN_FASTECHO_STATISTICS_FILE_H_
#define TAVRIN_FASTECHO_STATISTICS_FILE_H_

#include <cstddef>
#include <cstdint>

#include "base/text_helpers.h"
#include "fastecho/file_fault.h"
#include "fastecho/file_image.h"
#include "fastecho/file_reads.h"
#include "fastecho/headers.h"
#include "fastecho/image_lookups.h"
#include "fastecho/stat_records.h"
#include "platform/file_handle.h"
#include "platform/files.h"

namespace tavrin {

// The byte of fastecho.dat whose lock tavrin runs take turns by: far beyond
// the end of any fastecho.dat (143,424 bytes at most), so that no read or
// write of the file's real bytes ever meets it, even on Windows, where a
// locked byte refuses every other handle's reads and writes; below 2 GiB,
// so that file systems and lock calls with 32-bit signed offsets take it
// too. Only tavrin runs ask for it: FastEcho's reads and writes go on.
inline constexpr std::uint64_t kTurnLockOffset = 0x7FFFFFF0;
static_assert(kTurnLockOffset != platform::kIdentityProbeOffset);

// Where record index (from 1) starts in a file of header's counts, which are
// not negative. 64-bit, so that no damaged header wraps around.
std::uint64_t NodeStatPosition(std::uint16_t index);
std::uint64_t AreaStatPosition(const StatHeader& header, std::uint16_t index);

// fastecho.dat while it is open: its handle, header, checks, the run's turn,
// an image of its records for the reports and the current AreaStat. Every
// NodeStat and AreaStat is read by its 1-based index.
//
// Nothing here writes to the console or ends the run for a checked fault;
// every other failure ends it with the run-time error at its site. The file
// is closed by Close only, never by the destructor: when it is closed is
// part of the order of platform calls.
class StatisticsFile {
 public:
  StatisticsFile() = default;
  StatisticsFile(const StatisticsFile&) = delete;
  StatisticsFile& operator=(const StatisticsFile&) = delete;

  // Opens the file by its full name, kept for as long as the object; false
  // when it cannot be opened, with nothing open.
  bool Open(Text name);

  // Checks the file's size against the counts of its header; loads the
  // header.
  FileFault Validate();

  // The counts against their limits, once Validate has passed.
  FileFault CheckLimits() const;

  // Waits for this run's turn beside other tavrin runs on the same file (a
  // few seconds at most), then holds it until Close: a shared turn for a run
  // that only reads, the sole one for a run that resets. A turn still held
  // by another after the wait, or a file system that cannot lock, lets the
  // run go on without one.
  void TakeTurn(bool resetting);

  // Takes the records into memory as they are now, to serve the reads that
  // follow; without the memory for it, reads go to the file. From
  // ReleaseImage on, every read goes to the file again.
  void LoadImage();
  void ReleaseImage();

  // Releases the turn, then closes the file; a file that is not open is
  // left.
  void Close();

  const StatHeader& header() const { return header_; }
  platform::FileHandle handle() const { return file_; }
  const Text& name() const { return name_; }
  // The validated size.
  std::uint64_t size() const { return size_; }

  // Whether the file is still the one validated: the counts of its header
  // and its size, read again, are the validated ones, and its name still
  // leads to the open file. FastEcho may rewrite the file while tavrin runs,
  // and with other counts every record has moved; it, or an editor, may
  // have renamed a new file over the name, or deleted it, and the open one
  // is then a file nobody reads. Only a name that surely leads to another
  // file, or to none, counts as changed; any other failure to examine it
  // ends the run with the run-time error.
  bool IsStillTheValidatedFile();

  // Whether size bytes, read from the start of the file into bytes, are of
  // the validated layout: its size, and the counts of its header. The
  // header's bytes are looked at only when size is right.
  bool HasValidatedLayout(const std::uint8_t* bytes, std::uint64_t size) const {
    return StatSizeMatches(size, header_) && DecodeStatHeader(bytes) == header_;
  }

  // NodeStat index into the caller's buffer. A short read ends the run with
  // error 100.
  void ReadNodeStat(std::uint16_t index, NodeStat& buffer);

  // The plain read: AreaStat index into the current AreaStat, which it
  // returns, a year below 1980 raised to 1980 in the buffer. A short read
  // keeps the tail (ShortRead::kKeepTail).
  const AreaStat& ReadAreaStat(std::uint16_t index);

  // The fields of AreaStat index as ReadAreaStat would leave them, the year
  // floor applied: decoded in place from the image when it holds the
  // record, else read into the current AreaStat by ReadAreaStat.
  AreaStatFields LookUpAreaStat(std::uint16_t index) {
    if (areaStatsInImage_.Holds(index)) return areaStatsInImage_.Fields(index);
    return DecodeAreaStatFields(ReadAreaStat(index).bytes.data());
  }

  // count consecutive records of one kind from record first, side by side
  // in bytes (36 a NodeStat, 26 an AreaStat), in one transfer. Every
  // AreaStat read gets the year floor. A read or a write that moves fewer
  // bytes ends the run with error 100 or 101, for the areas too: what is
  // read here goes back to the file, and bytes that did not come must not.
  void ReadNodeStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes);
  void WriteNodeStats(std::uint16_t first, std::size_t count, const std::uint8_t* bytes);
  void ReadAreaStats(std::uint16_t first, std::size_t count, std::uint8_t* bytes);
  void WriteAreaStats(std::uint16_t first, std::size_t count, const std::uint8_t* bytes);

 private:
  std::size_t ReadBytesAt(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                          ShortRead rule, ReadSites sites);
  void WriteBytesAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t count,
                    std::uint32_t seekSite, std::uint32_t writeSite);

  platform::FileHandle file_;
  Text name_;
  StatHeader header_;
  std::uint64_t size_ = 0;
  // Whether file_ holds the turn's lock.
  bool turnHeld_ = false;

  // The records as they were when the files were opened, for the reports,
  // which read every AreaStat several times over. The reset drops it first:
  // FastEcho may have written the file since, and what is written back must
  // be what the file holds.
  FileImage image_;
  AreaStatsInImage areaStatsInImage_;

  AreaStat areaStat_;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_STATISTICS_FILE_H_
