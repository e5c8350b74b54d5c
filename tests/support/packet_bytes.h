#ifndef TAVRIN_TESTS_SUPPORT_PACKET_BYTES_H_
#define TAVRIN_TESTS_SUPPORT_PACKET_BYTES_H_

// Packet bytes written out by hand, field by field, as the expectations of
// the posting tests.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::testing {

inline void Word(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// The fields of a type 2+ packet header that a packet of ours sets.
struct HeaderFields {
  std::uint16_t originZone, originNet, originNode, originPoint;
  std::uint16_t destinationZone, destinationNet, destinationNode, destinationPoint;
  std::uint16_t year, month, day, hour, minute, second;  // month 1 to 12
  std::string password;                                  // at most 8
  std::uint8_t major, minor;
};

// The tests' packet: 2:5020/1042 to 2:5020/1042 on 2027-01-02 at 03:04:06
// UTC, no password, version 0.0.
inline HeaderFields TestPacketFields() {
  return {.originZone = 2,
          .originNet = 5020,
          .originNode = 1042,
          .originPoint = 0,
          .destinationZone = 2,
          .destinationNet = 5020,
          .destinationNode = 1042,
          .destinationPoint = 0,
          .year = 2027,
          .month = 1,
          .day = 2,
          .hour = 3,
          .minute = 4,
          .second = 6,
          .password = "",
          .major = 0,
          .minor = 0};
}

// The 58 bytes of the header, offset by offset.
inline std::string PacketHeader(const HeaderFields& f) {
  std::string h;
  Word(h, f.originNode);            // 0
  Word(h, f.destinationNode);       // 2
  Word(h, f.year);                  // 4
  Word(h, f.month - 1);             // 6: January as 0
  Word(h, f.day);                   // 8
  Word(h, f.hour);                  // 10
  Word(h, f.minute);                // 12
  Word(h, f.second);                // 14
  Word(h, 0);                       // 16: baud
  Word(h, 2);                       // 18: packet type
  Word(h, f.originNet);             // 20: our own net, a point's too
  Word(h, f.destinationNet);        // 22
  h += '\xFE';                      // 24: product code, low byte: none of its own
  h += static_cast<char>(f.major);  // 25
  std::string password = f.password;
  password.resize(8, '\0');
  h += password;               // 26: NUL-padded
  Word(h, f.originZone);       // 34
  Word(h, f.destinationZone);  // 36
  Word(h, 0);                  // 38: auxiliary net
  h += '\x00';                 // 40: capability word, byte-swapped copy
  h += '\x01';
  h += '\x00';                      // 42: product code, high byte
  h += static_cast<char>(f.minor);  // 43
  h += '\x01';                      // 44: capability word, type 2+
  h += '\x00';
  Word(h, f.originZone);        // 46
  Word(h, f.destinationZone);   // 48
  Word(h, f.originPoint);       // 50
  Word(h, f.destinationPoint);  // 52
  h += std::string(4, '\0');    // 54: product data
  return h;
}

// The 14 bytes before a packed message's strings: type 2, the nodes and
// nets, attribute and cost 0.
inline std::string PackedMessageStart(const HeaderFields& f) {
  std::string m;
  Word(m, 2);
  Word(m, f.originNode);
  Word(m, f.destinationNode);
  Word(m, f.originNet);
  Word(m, f.destinationNet);
  Word(m, 0);
  Word(m, 0);
  return m;
}

// Each CR LF as CR, as a message's text has a report's lines.
inline std::string WithCrOnly(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
  return text;
}

// The texts of a packet's messages, in order: after each packed message's
// 14 bytes and its date, To, From and Subject, up to its NUL.
inline std::vector<std::string> PacketMessageTexts(const std::string& packet) {
  std::vector<std::string> texts;
  std::size_t at = 58;
  while (at + 14 <= packet.size() && packet[at] == '\x02' && packet[at + 1] == '\0') {
    at += 14;
    for (int field = 0; field < 4 && at != 0; ++field) at = packet.find('\0', at) + 1;
    const std::size_t end = packet.find('\0', at);
    if (at == 0 || end == std::string::npos) break;
    texts.push_back(packet.substr(at, end - at));
    at = end + 1;
  }
  return texts;
}

// The report's part in a message's text: after the area line, which a
// tosser takes away, and the kludges; before the tear line.
inline std::string ReportPart(const std::string& text) {
  std::size_t start = text.compare(0, 5, "AREA:") == 0 ? text.find('\r') + 1 : 0;
  while (start < text.size() && text[start] == '\x01') start = text.find('\r', start) + 1;
  return text.substr(start, text.rfind("---\r * Origin: ") - start);
}

}  // namespace tavrin::testing

#endif  // TAVRIN_TESTS_SUPPORT_PACKET_BYTES_H_
