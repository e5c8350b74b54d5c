#ifndef TAVRIN_FASTECHO_FILE_FAULT_H_
#define TAVRIN_FASTECHO_FILE_FAULT_H_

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

}  // namespace tavrin

#endif  // TAVRIN_FASTECHO_FILE_FAULT_H_
