#ifndef TAVRIN_AREAS_COUNTS_CSV_H_
#define TAVRIN_AREAS_COUNTS_CSV_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "fastecho/fastecho_files.h"
#include "fastecho/input_files.h"
#include "platform/clock.h"

namespace tavrin {

// The counts of fastecho.dat as rows of comma-separated values (RFC 4180,
// UTF-8, CR LF), appended by every run to a file that grows: one row per
// link in the order of fastecho.dat, then one per configuration area that
// has a statistics record, in the order of fastecho.cfg, paired as the
// zero-traffic report pairs them (the first AreaStat with the area's
// number), of every type, hidden or not. Every row has the same columns,
// named by the header row; a column that does not apply to a kind of row is
// empty. What each column holds is a contract with the user's scripts
// (README, man page): add a column only at the end.
inline constexpr std::string_view kCountsCsvHeader =
    "time,kind,name,imported,exported,imported_bytes,exported_bytes,last_updated,"
    "pass_through,hidden,reset\r\n";

// field as a CSV field: in double quotes, each one in it doubled, when it
// holds a comma, a double quote, CR or LF; else as it is.
void AppendCsvField(std::string_view field, std::string& out);

// Every row after the header, each stamped with time (the run's one
// instant) and reset, which says whether this run clears the counters right
// after writing them. The records are read as the reports read them; the
// pairing's memory (128 KiB, released before the return) failing ends the
// run with error 203.
std::string CountsCsvRows(FastEchoFiles& files, const platform::CalendarTime& time, bool reset);

// Appends the rows to csvFile (the path as given), creating it when it is
// missing, in one write, the header row first when the file is new or
// empty, and flushes them to the disk. The file gets the reports' guards
// (inputIds: QueryInputIds). A file that cannot be opened, written whole or
// flushed is left as it was and ends the run with the run-time error at a
// site of its own.
//
// Call it once per run with CsvFile set, after the reports, and where the
// run resets (reset: resetData) after the backup and before the first
// counter is cleared: its failure then ends the run with every counter
// kept, and the rows of a run that resets are the counts it clears.
void AppendCountsCsv(FastEchoFiles& files, std::string_view csvFile, const InputIds& inputIds,
                     const platform::CalendarTime& time, bool reset);

}  // namespace tavrin

#endif  // TAVRIN_AREAS_COUNTS_CSV_H_
