#include "areas/counts_csv.h"

#include <cstddef>

#include "base/failure.h"
#include "base/failure_sites.h"
#include "base/text_helpers.h"
#include "fastecho/config_records.h"
#include "fastecho/stat_records.h"
#include "platform/code_page_437.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "report/append_file.h"
#include "report/packet.h"

namespace tavrin {
namespace {

constexpr std::size_t kAreaNumbers = 65536;

void AppendNumber(std::int64_t n, std::string& out) {
  char digits[20];
  out.append(digits, FormatNumber(n, digits));
}

// At least width digits, zeros in front.
void AppendPadded(unsigned n, std::size_t width, std::string& out) {
  char digits[20];
  const std::size_t length = FormatNumber(n, digits);
  if (length < width) out.append(width - length, '0');
  out.append(digits, length);
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// time, kind and name, each followed by its comma.
void AppendRowStart(std::string_view time, std::string_view kind, std::string_view name,
                    std::string& out) {
  out += time;
  out += ',';
  out += kind;
  out += ',';
  AppendCsvField(name, out);
  out += ',';
}

void AppendLinkRows(FastEchoFiles& files, std::string_view time, bool reset, std::string& out) {
  for (int i = 1; i <= files.stat.header().nodeCount; ++i) {
    NodeStat link;
    files.stat.ReadNodeStat(static_cast<std::uint16_t>(i), link);
    // The parts as stored, unsigned: the address as FidoNet writes it.
    const Text address = FormatFidoAddress({link.zone(), link.net(), link.node(), link.point()});
    AppendRowStart(time, "link", address, out);
    for (const std::int32_t count : {link.importedMessages(), link.exportedMessages(),
                                     link.importedBytes(), link.exportedBytes()}) {
      AppendNumber(count, out);
      out += ',';
    }
    out += ",,,";
    out += YesNo(reset);
    out += "\r\n";
  }
}

// No AreaStat carries the area's number.
constexpr std::uint16_t kNoStat = 0;

// For every area number, the first AreaStat (in file order) that carries
// it, or kNoStat.
void MapFirstAreaStats(FastEchoFiles& files, platform::WorkArray<std::uint16_t>& firstStat) {
  ObtainOrFail(firstStat, kAreaNumbers, sites::kCountsCsvPairingMemory);
  for (int s = files.stat.header().areaCount; s >= 1; --s) {
    const std::uint16_t recordNo = static_cast<std::uint16_t>(s);
    firstStat.at(std::size_t{files.stat.LookUpAreaStat(recordNo).areaNumber()} + 1) = recordNo;
  }
}

void AppendAreaRows(FastEchoFiles& files, std::string_view time, bool reset, std::string& out) {
  platform::WorkArray<std::uint16_t> firstStat;
  MapFirstAreaStats(files, firstStat);
  for (int i = 1; i <= files.config.header().areaCount; ++i) {
    const AreaFields area = files.config.LookUpAreaRecord(static_cast<std::uint16_t>(i));
    const std::uint16_t s = firstStat.at(std::size_t{area.areaNumber()} + 1);
    if (s == kNoStat) continue;
    // The tag is used before the next record read can overwrite it.
    AppendRowStart(time, "area", platform::Cp437ToUtf8(area.areaTag()), out);
    const AreaStatFields stat = files.stat.LookUpAreaStat(s);
    AppendNumber(stat.importCount(), out);
    out += ',';
    AppendNumber(stat.exportCount(), out);
    out += ",,,";
    // The numbers as stored, whatever they are: a damaged date shows.
    AppendPadded(stat.lastUpdatedYear(), 4, out);
    out += '-';
    AppendPadded(stat.lastUpdatedMonth(), 2, out);
    out += '-';
    AppendPadded(stat.lastUpdatedDay(), 2, out);
    out += ',';
    out += YesNo(area.isPassThrough());
    out += ',';
    out += YesNo(area.isHidden());
    out += ',';
    out += YesNo(reset);
    out += "\r\n";
  }
  firstStat.Release();
}

}  // namespace

void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CountsCsvRows(FastEchoFiles& files, const platform::CalendarTime& time, bool reset) {
  const std::string timeText = UtcTimeText(time);
  std::string rows;
  AppendLinkRows(files, timeText, reset, rows);
  AppendAreaRows(files, timeText, reset, rows);
  return rows;
}

void AppendCountsCsv(FastEchoFiles& files, std::string_view csvFile, const InputIds& inputIds,
                     const platform::CalendarTime& time, bool reset) {
  // Every record is read before the file is opened: a failed read leaves
  // it untouched.
  std::string bytes = CountsCsvRows(files, time, reset);
  const AppendFile file = OpenAppendFile(csvFile, files.inputs(), inputIds, sites::kCountsCsvOpen);
  std::uint64_t sizeBefore = 0;
  FailOnError(platform::QueryFileSize(file.handle, sizeBefore), sites::kCountsCsvSize);
  if (sizeBefore == 0) bytes.insert(0, kCountsCsvHeader);
  AppendWhole(file, sizeBefore, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
              sites::kCountsCsvWrite);
  // Rows that may not be on the disk go too: kept, they would stand for a
  // reset that this run does not make.
  // A device or a pipe has nothing to flush.
  if (const platform::ErrorNumber error =
          file.regular ? platform::FlushFile(file.handle) : platform::kSuccess;
      error != platform::kSuccess) {
    (void)platform::SetFileLength(file.handle, sizeBefore);
    FailWithRunTimeError(error, sites::kCountsCsvFlush);
  }
  // Every byte is on the disk: the close can lose none, and a failure to
  // close must not stop the reset that the rows say is made.
  (void)platform::CloseFileHandle(file.handle);
}

}  // namespace tavrin
