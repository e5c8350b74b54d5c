# The traffic of each day (UTC) from tavrin's counts file (CsvFile): the
# messages imported and exported through all areas, and the bytes imported
# from and exported to all links. Only the rows of runs that reset the
# counters (reset=yes) are summed: each of them holds the traffic since the
# reset before it, so every message counts once, on the day of the reset
# that cleared it.
#
#   awk -f csv-daily-totals.awk counts.csv
#
# Columns are found by the names of the header row. A quoted field (a tag
# with a comma or a double quote in it) is put aside before the line is
# split, so that only the commas between fields count; a tag with a line
# break in it is not supported. Plain POSIX awk: mawk, gawk, busybox.

BEGIN {
  FS = ","
  print "day\tarea_imported\tarea_exported\tlink_imported_bytes\tlink_exported_bytes"
}

{
  sub(/\r$/, "")
  gsub(/"([^"]|"")*"/, "-")
}

$1 == "time" {
  for (i = 1; i <= NF; i++) column[$i] = i
  next
}

$column["reset"] == "yes" {
  day = substr($column["time"], 1, 10)
  if (!(day in seen)) {
    seen[day] = 1
    days[++count] = day
  }
  if ($column["kind"] == "area") {
    imported[day] += $column["imported"]
    exported[day] += $column["exported"]
  } else if ($column["kind"] == "link") {
    importedBytes[day] += $column["imported_bytes"]
    exportedBytes[day] += $column["exported_bytes"]
  }
}

END {
  for (k = 1; k <= count; k++) {
    day = days[k]
    printf "%s\t%.0f\t%.0f\t%.0f\t%.0f\n", day, imported[day], exported[day], importedBytes[day],
      exportedBytes[day]
  }
}
