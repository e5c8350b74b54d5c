#include "report/packet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace tavrin {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kKludge = '\x01';
// The product code of programs that have none of their own.
constexpr std::uint8_t kNoProductCode = 0xFE;
constexpr std::size_t kMaxNameLength = 35;
constexpr std::size_t kMaxSubjectLength = 71;
constexpr std::size_t kMaxOriginLineLength = 79;
constexpr std::string_view kOriginStart = " * Origin: ";
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A decimal number of at most 5 digits without a leading zero, from
// position; moves position past it.
bool ParseNumber(std::string_view text, std::size_t& position, std::uint32_t least,
                 std::uint32_t most, std::uint16_t& value) {
  const std::size_t start = position;
  std::uint32_t number = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9' &&
         position - start < 5) {
    number = number * 10 + static_cast<std::uint32_t>(text[position] - '0');
    ++position;
  }
  const std::size_t length = position - start;
  if (length == 0 || (length > 1 && text[start] == '0')) return false;
  if (position < text.size() && text[position] >= '0' && text[position] <= '9') return false;
  if (number < least || number > most) return false;
  value = static_cast<std::uint16_t>(number);
  return true;
}

bool Expect(std::string_view text, std::size_t& position, char ch) {
  if (position >= text.size() || text[position] != ch) return false;
  ++position;
  return true;
}

// Each piece in turn: one loop rather than a temporary string per piece.
void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece.data(), piece.size());
}

// A number's digits in a buffer of its own, at least width of them, filled
// on the left with zeros; or hexadecimal, always 8 of them.
class Digits {
 public:
  explicit Digits(std::uint32_t value, int width = 1) {
    char* end = buffer_ + sizeof buffer_;
    char* out = end;
    do {
      *--out = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (end - out < width) *--out = '0';
    view_ = std::string_view(out, static_cast<std::size_t>(end - out));
  }
  static Digits Hex(std::uint32_t value) {
    Digits digits(0);
    constexpr char kHex[] = "0123456789abcdef";
    for (int i = 7; i >= 0; --i, value >>= 4) digits.buffer_[i] = kHex[value & 0xF];
    digits.view_ = std::string_view(digits.buffer_, 8);
    return digits;
  }
  Digits(const Digits& other) : view_(other.view_) {
    std::memcpy(buffer_, other.buffer_, sizeof buffer_);
    view_ = std::string_view(buffer_ + (other.view_.data() - other.buffer_), other.view_.size());
  }
  Digits& operator=(const Digits&) = delete;
  operator std::string_view() const { return view_; }

 private:
  char buffer_[10] = {};
  std::string_view view_;
};

// The first two numbers of X.Y.Z, 0 where one is missing.
void MajorAndMinor(std::string_view version, std::uint8_t& major, std::uint8_t& minor) {
  std::uint32_t numbers[2] = {0, 0};
  std::size_t which = 0;
  for (const char ch : version) {
    if (ch == '.') {
      if (++which == 2) break;
    } else if (ch >= '0' && ch <= '9') {
      numbers[which] = std::min<std::uint32_t>(numbers[which] * 10 + (ch - '0'), 255);
    }
  }
  major = static_cast<std::uint8_t>(numbers[0]);
  minor = static_cast<std::uint8_t>(numbers[1]);
}

Text NetNode(const FidoAddress& address) {
  Text text;
  Append(text, {Digits(address.net), "/", Digits(address.node)});
  return text;
}

// "DD Mon YY", then the time with the blanks between given.
Text DateAndTime(const platform::CalendarTime& time, std::string_view between) {
  const std::size_t month = static_cast<std::size_t>(std::clamp<int>(time.date.month, 1, 12) - 1);
  Text text;
  Append(text,
         {Digits(time.date.day, 2), " ", kMonthNames[month], " ", Digits(time.date.year % 100u, 2),
          between, Digits(time.hour, 2), ":", Digits(time.minute, 2), ":", Digits(time.second, 2)});
  return text;
}

// The report as message text: every CR LF becomes CR, and the text ends
// with a CR.
std::string MessageText(std::string_view report) {
  std::string text;
  text.reserve(report.size() + 1);
  for (std::size_t i = 0; i < report.size(); ++i) {
    text.push_back(report[i]);
    if (report[i] == kCarriageReturn && i + 1 < report.size() && report[i + 1] == '\n') ++i;
  }
  if (text.empty() || text.back() != kCarriageReturn) text.push_back(kCarriageReturn);
  return text;
}

// The text in parts of at most splitSize bytes, each of whole lines, filled
// greedily; only a line longer than a part is cut.
std::vector<std::string_view> SplitText(std::string_view text, std::size_t splitSize) {
  std::vector<std::string_view> parts;
  if (text.size() <= splitSize) {
    parts.push_back(text);
    return parts;
  }
  std::size_t start = 0;
  std::size_t end = 0;  // of the whole lines taken into the part so far
  while (end < text.size()) {
    std::size_t lineEnd = text.find(kCarriageReturn, end);
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    if (lineEnd - start <= splitSize) {
      end = lineEnd;
      continue;
    }
    // A line longer than a part fills the part it starts in.
    if (lineEnd - end > splitSize) end = start + splitSize;
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  if (end > start) parts.push_back(text.substr(start, end - start));
  return parts;
}

// The little-endian words and bytes of the packet's header, by offset.
class Header {
 public:
  void Word(std::size_t offset, std::uint32_t value) {
    bytes_[offset] = static_cast<char>(value & 0xFF);
    bytes_[offset + 1] = static_cast<char>(value >> 8 & 0xFF);
  }
  void Byte(std::size_t offset, std::uint8_t value) { bytes_[offset] = static_cast<char>(value); }
  void Bytes(std::size_t offset, std::string_view text) {
    std::memcpy(bytes_ + offset, text.data(), text.size());
  }
  std::string_view bytes() const { return std::string_view(bytes_, sizeof bytes_); }

 private:
  char bytes_[58] = {};
};

void PutHeader(std::string& out, const PacketOptions& options, const platform::CalendarTime& time) {
  const FidoAddress& from = options.from;
  const FidoAddress& to = options.to;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  MajorAndMinor(options.version, major, minor);
  // What is not set stays 0: baud (16), auxiliary net (38), product data
  // (54), the password's padding.
  Header header;
  header.Word(0, from.node);
  header.Word(2, to.node);
  header.Word(4, time.date.year);
  header.Word(6, time.date.month - 1u);  // 0 to 11
  header.Word(8, time.date.day);
  header.Word(10, time.hour);
  header.Word(12, time.minute);
  header.Word(14, time.second);
  header.Word(18, 2);  // packet type
  // Our own net, a point's too: FFFFh with the net in the auxiliary field
  // is an older form that tossers of the newer one misread.
  header.Word(20, from.net);
  header.Word(22, to.net);
  header.Byte(24, kNoProductCode);
  header.Byte(25, major);
  header.Bytes(26, std::string_view(options.password).substr(0, 8));
  header.Word(34, from.zone);
  header.Word(36, to.zone);
  header.Word(40, 0x0100);  // the capability word, byte-swapped
  header.Byte(42, 0);       // product code, high byte
  header.Byte(43, minor);
  header.Word(44, 0x0001);  // the capability word: type 2+
  header.Word(46, from.zone);
  header.Word(48, to.zone);
  header.Word(50, from.point);
  header.Word(52, to.point);
  out.append(header.bytes());
}

struct MessagePart {
  std::string_view fileName;
  std::string_view text;
  std::uint32_t part = 0;  // from 0
  std::uint32_t parts = 1;
  std::uint32_t firstNumber = 0;  // the report's first message
};

void PutMessage(std::string& out, const PacketOptions& options, const platform::CalendarTime& time,
                const MessagePart& message, std::uint32_t number) {
  const FidoAddress& from = options.from;
  const FidoAddress& to = options.to;
  const Text address = FormatFidoAddress(from);
  const Text netNode = NetNode(from);
  Header fields;      // the message's own, in the header's form
  fields.Word(0, 2);  // message type
  fields.Word(2, from.node);
  fields.Word(4, to.node);
  fields.Word(6, from.net);
  fields.Word(8, to.net);
  // attribute and cost 0
  out.append(fields.bytes().substr(0, 14));
  const std::string_view nul("", 1);
  Text subject;
  if (message.part > 0) Append(subject, {Digits(message.part + 1, 2), ": "});
  Append(subject, {options.subject, ": ", message.fileName});
  Append(out,
         {DateAndTime(time, "  "), nul, std::string_view(options.toName).substr(0, kMaxNameLength),
          nul, std::string_view(options.fromName).substr(0, kMaxNameLength), nul,
          std::string_view(subject).substr(0, kMaxSubjectLength), nul});

  // Unique for four years: two seconds a run, 64 messages each.
  const std::uint32_t serial = ((UnixSeconds(time) / 2) % (1u << 26)) * 64 + number;
  const std::string_view cr(&kCarriageReturn, 1);
  const std::string_view kludge(&kKludge, 1);
  Append(out, {"AREA:", options.area, cr, kludge, "MSGID: ", address, " ", Digits::Hex(serial), cr,
               kludge, "PID: tavrin ", options.version, cr, kludge, "TZUTC: 0000", cr, kludge,
               "CHRS: CP437 2", cr});
  if (message.parts > 1) {
    // Columns from the 01h as 1: "@" at 28, the number at 41 to 45, the
    // part at 47 and 48, the count at 50 and 51.
    Append(out, {kludge, "SPLIT: ", DateAndTime(time, " "), " @", PadRight(' ', 11, netNode), " ",
                 Digits(message.firstNumber, 5), " ", Digits(message.part + 1, 2), "/",
                 Digits(message.parts, 2), " +++++++++++", cr});
  }
  const std::size_t originRoom =
      kMaxOriginLineLength - kOriginStart.size() - address.size() - std::string_view(" ()").size();
  Append(out, {message.text, "---", cr, kOriginStart,
               std::string_view(options.origin).substr(0, originRoom), " (", address, ")", cr,
               "SEEN-BY: ", netNode, cr, kludge, "PATH: ", netNode, cr, nul});
}

}  // namespace

bool ParseFidoAddress(std::string_view text, FidoAddress& address) {
  FidoAddress parsed;
  std::size_t position = 0;
  if (!ParseNumber(text, position, 1, 65535, parsed.zone) || !Expect(text, position, ':') ||
      !ParseNumber(text, position, 1, 65534, parsed.net) || !Expect(text, position, '/') ||
      !ParseNumber(text, position, 0, 65535, parsed.node)) {
    return false;
  }
  if (position < text.size() &&
      (!Expect(text, position, '.') || !ParseNumber(text, position, 0, 65535, parsed.point))) {
    return false;
  }
  if (position != text.size()) return false;
  address = parsed;
  return true;
}

Text FormatFidoAddress(const FidoAddress& address) {
  Text text;
  Append(text, {Digits(address.zone), ":", NetNode(address)});
  if (address.point != 0) Append(text, {".", Digits(address.point)});
  return text;
}

std::uint32_t UnixSeconds(const platform::CalendarTime& time) {
  // Days from the civil date, counted in eras of 400 years from 1 March.
  const std::int64_t year = std::int64_t{time.date.year} - (time.date.month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t month = time.date.month;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + time.date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  const std::int64_t seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

std::size_t CountMessages(const std::vector<PostedReport>& reports, std::size_t splitSize) {
  std::size_t count = 0;
  for (const PostedReport& report : reports) {
    count += SplitText(MessageText(report.bytes), splitSize).size();
  }
  return count;
}

std::string BuildPacket(const PacketOptions& options, const std::vector<PostedReport>& reports,
                        const platform::CalendarTime& time) {
  std::string out;
  PutHeader(out, options, time);
  std::uint32_t number = 0;
  for (const PostedReport& report : reports) {
    const std::string text = MessageText(report.bytes);
    const std::vector<std::string_view> parts = SplitText(text, options.splitSize);
    const auto count = static_cast<std::uint32_t>(parts.size());
    const std::uint32_t first = number;
    for (std::uint32_t i = 0; i < count; ++i) {
      PutMessage(out, options, time, {report.fileName, parts[i], i, count, first}, number);
      ++number;
    }
  }
  out.append(2, '\0');  // the end of the packet
  return out;
}

}  // namespace tavrin
