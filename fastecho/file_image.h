#ifndef TAVRIN_FASTECHO_FILE_IMAGE_H_
#define TAVRIN_FASTECHO_FILE_IMAGE_H_

#include <cstddef>
#include <cstdint>

#include "fastecho/file_reads.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace tavrin {

// The bytes of an open file from a start position to its end, read in one go
// so that record reads need no system call each: fastecho.dat's records for
// the reports, a file of at most 143,424 bytes once its counts are checked.
// A read served from the image gives what the file held when it was taken.
class FileImage {
 public:
  // Reads the file from start to fileSize. When the memory cannot be had,
  // the image stays unloaded and reads go to the file; a failed read ends
  // the run with the run-time error.
  void Load(platform::FileHandle file, std::uint64_t start, std::uint64_t fileSize,
            ReadSites sites);
  void Release();

  // Whether a read at position is served from here.
  bool Covers(std::uint64_t position) const { return loaded_ && position >= start_; }

  // Copies up to count bytes from position, which Covers; returns how many
  // there were, fewer at the end of the file.
  std::size_t Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count) const;

  bool loaded() const { return loaded_; }
  std::uint64_t start() const { return start_; }
  std::uint64_t size() const { return size_; }
  // The byte at offset from start; offset below size.
  const std::uint8_t* data() const { return bytes_.count() == 0 ? nullptr : &bytes_.at(1); }

 private:
  platform::WorkArray<std::uint8_t> bytes_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
  bool loaded_ = false;
};

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FILE_IMAGE_H_
