#ifndef TAVRIN_RUN_MESSAGES_H_
#define TAVRIN_RUN_MESSAGES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

inline constexpr std::array<std::string_view, 14> kMessageTable = {
    "Ok.",
    "Not enough drive space.",
    "FastEcho config file not found.",
    "Data file not found.",
    "Wrong or corrupted config file.",
    "Wrong config file contents.",
    "Config revision does not match.",
    "Wrong or corrupted data file.",
    "Number of nodes/areas does not match original.",
    "Starting with default settings.",
    "Integer is out of range.",
    "Unknown variable.",
    "Invalid value.",
    "Can not open output files.",
};

// The numbers of the message table.
enum class Message : std::uint8_t {
  kOk = 0,
  kNotEnoughDriveSpace = 1,
  kConfigFileNotFound = 2,
  kDataFileNotFound = 3,
  kCorruptedConfigFile = 4,
  kWrongConfigContents = 5,
  kRevisionMismatch = 6,
  kCorruptedDataFile = 7,
  kCountsMismatch = 8,
  kStartingWithDefaults = 9,
  kOutOfRange = 10,
  kUnknownVariable = 11,
  kInvalidValue = 12,
  kCannotOpenOutputFiles = 13,
};

static_assert(static_cast<std::size_t>(Message::kCannotOpenOutputFiles) + 1 ==
              kMessageTable.size());

// The text of message in the table.
std::string_view MessageText(Message message);

// Writes message where the cursor stands and ends the line, so that after
// an open status line the message completes it.
void ShowMessage(Message message);

}  // namespace tavrin

#endif  // TAVRIN_RUN_MESSAGES_H_
