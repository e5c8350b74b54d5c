#ifndef TAVRIN_REPORT_PACKET_H_
#define TAVRIN_REPORT_PACKET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_helpers.h"
#include "platform/clock.h"

namespace tavrin {

// A FidoNet address; point 0 is the node itself.
struct FidoAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
};

// zone:net/node or zone:net/node.point, decimal without leading zeros, zone
// 1 to 65535, net 1 to 65534, node and point 0 to 65535.
bool ParseFidoAddress(std::string_view text, FidoAddress& address);
// As parsed, ".point" only when it is not 0.
Text FormatFidoAddress(const FidoAddress& address);

// What one run's messages say and where they go.
struct PacketOptions {
  Text area;  // the echo's tag as the messages carry it
  FidoAddress from;
  FidoAddress to;  // the packet's destination
  Text password;   // at most 8 characters; empty for none
  Text fromName;
  Text toName;
  Text subject;
  Text origin;
  std::size_t splitSize = 12000;
  Text version;  // X.Y.Z
};

// A report to post: its file name and its bytes as written.
struct PostedReport {
  std::string_view fileName;
  std::string_view bytes;
};

// Seconds since 1970-01-01 00:00:00 UTC, modulo 2^32.
std::uint32_t UnixSeconds(const platform::CalendarTime& time);

// How many messages the reports make, each as long as its text allows.
std::size_t CountMessages(const std::vector<PostedReport>& reports, std::size_t splitSize);

// The whole packet: header, one message per report or per part of a long
// one, in the order given, numbered from 0, and the closing zeros. time is
// the run's instant in UTC.
std::string BuildPacket(const PacketOptions& options, const std::vector<PostedReport>& reports,
                        const platform::CalendarTime& time);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_PACKET_H_
