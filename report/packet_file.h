#ifndef TAVRIN_REPORT_PACKET_FILE_H_
#define TAVRIN_REPORT_PACKET_FILE_H_

#include <cstdint>
#include <string_view>

namespace tavrin {

// Writes packet into the folder inbound (empty, or ending with a
// backslash) under the first free name of 8 lower-case hexadecimal digits
// from number on: created new as NAME.tmp, written whole, flushed and
// closed, then renamed to NAME.pkt without replacing a packet, so that a
// tosser, which takes only .pkt files, never sees one half written. A
// number is free when neither NAME.tmp nor NAME.pkt is there in any case of
// letters. Every failure ends the run with the run-time error.
void WritePacketFile(std::string_view inbound, std::string_view packet, std::uint32_t number);

}  // namespace tavrin

#endif  // TAVRIN_REPORT_PACKET_FILE_H_
