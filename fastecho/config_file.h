#ifndef TAVRIN_FASTECHO_CONFIG_FILE_H_
#define TAVRIN_FASTECHO_CONFIG_FILE_H_

#include <cstdint>

#include "base/text_helpers.h"
#include "fastecho/config_records.h"
#include "fastecho/file_fault.h"
#include "fastecho/headers.h"
#include "fastecho/image_lookups.h"
#include "fastecho/link_cover.h"
#include "platform/file_handle.h"
#include "platform/memory.h"

namespace tavrin {

// No compact copy is taken of a larger file: a header can claim any size
// its fields allow, and a sparse file can hold it without using the disk,
// while the copy reads every byte. The largest real configuration is about
// 1.5 MiB.
inline constexpr std::uint64_t kMaxCopiedConfigSize = std::uint64_t{16} << 20;

// Where record index (from 1) of header's layout starts. 64-bit, so that no
// damaged header wraps around.
std::uint64_t NodeRecordPosition(const ConfigHeader& header, std::uint16_t index);
std::uint64_t AreaRecordPosition(const ConfigHeader& header, std::uint16_t index);

// fastecho.cfg while it is open: its handle, header, checks and records.
// Nothing writes the configuration file while tavrin runs.
//
// Its records come one of two ways. Where every record's fields and bitmap
// are its own, LoadRecords reads the file once through one reused buffer
// into a compact copy of what the reports need (the tags and fields of the
// areas, a digest of them, and the link cover); for the rest, and without
// the memory for the copy, every record is read from the file when it is
// needed, which brings what the file holds, tails and neighbours' bytes
// included.
//
// Nothing here writes to the console or ends the run for a checked fault;
// every other failure ends it with the run-time error at its site. The file
// is closed by Close only, never by the destructor: when it is closed is
// part of the order of platform calls.
class ConfigFile {
 public:
  ConfigFile() = default;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Opens the file by its full name, kept for as long as the object; false
  // when it cannot be opened, with nothing open.
  bool Open(Text name);

  // Checks the file's size against its header, and the revision; loads the
  // header.
  FileFault Validate();

  // Takes the compact copy where the layout allows it; otherwise, or
  // without the memory for it, records are read from the file.
  void LoadRecords();

  // Closes the file when it is open.
  void Close();

  const ConfigHeader& header() const { return header_; }
  platform::FileHandle handle() const { return file_; }
  const Text& name() const { return name_; }

  // The plain read: area record index into the current area record, which
  // it returns. A short read keeps the tail (ShortRead::kKeepTail).
  const ConfigAreaRecord& ReadAreaRecord(std::uint16_t index);

  // The fields of area record index, as ReadAreaRecord would bring them:
  // from the copy where it holds them, else by ReadAreaRecord, whose buffer
  // holds the tag until the next read.
  AreaFields LookUpAreaRecord(std::uint16_t index) {
    if (areaDigest_.Holds(index)) return areaDigest_.Fields(index);
    return ReadAreaRecord(index).fields();
  }

  // How many links have the area's bit set in their bitmaps: 0, 1, or 2 for
  // two or more. Without the copy, the first call reads every link record in
  // turn, and one that cannot be read in full ends the run with error 100.
  int CountLinksConnectedTo(std::uint16_t areaNumber);

 private:
  std::size_t BitmapSize() const { return header_.maxAreas / 8; }
  // Whether every record's fields and bitmap are its own, and the file is
  // one a copy is taken of.
  bool RecordsCanBeCopied() const;
  // Reads the records through one buffer into the copy, the digest and the
  // link cover; without the memory for the copy, reads nothing.
  void CopyRecords();
  // The link cover from every link record read in turn.
  void CoverFromFile();

  platform::FileHandle file_;
  Text name_;
  ConfigHeader header_;
  std::uint64_t size_ = 0;

  // What the reports need of the records, taken while they are read through
  // one reused buffer. Of the 1.4 MiB of the largest configuration, the tags
  // and fields of the areas and the link cover remain, so that far fewer
  // fresh pages are touched than by the records themselves.
  platform::WorkArray<std::uint8_t> copy_;
  AreaRecordDigest areaDigest_;
  // Of the copy, or made by the first CountLinksConnectedTo.
  LinkCover linkCover_;

  ConfigAreaRecord areaRecord_;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_CONFIG_FILE_H_
