#ifndef TAVRIN_RUN_MESSAGES_H_
#define TAVRIN_RUN_MESSAGES_H_

#include <array>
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

inline constexpr std::uint8_t kNotEnoughDriveSpace = 1;
inline constexpr std::uint8_t kConfigFileNotFound = 2;
inline constexpr std::uint8_t kDataFileNotFound = 3;
inline constexpr std::uint8_t kCorruptedConfigFile = 4;
inline constexpr std::uint8_t kWrongConfigContents = 5;
inline constexpr std::uint8_t kRevisionMismatch = 6;
inline constexpr std::uint8_t kCorruptedDataFile = 7;
inline constexpr std::uint8_t kCountsMismatch = 8;
inline constexpr std::uint8_t kStartingWithDefaults = 9;
inline constexpr std::uint8_t kOutOfRange = 10;

// Writes message n where the cursor stands and ends the line, so that after
// an open status line the message completes it.
void ShowMessage(std::uint8_t n);

}  // namespace tavrin

#endif  // TAVRIN_RUN_MESSAGES_H_
