#!/usr/bin/env bash
# The nightly recipes as a user gets them from the packages, run against the
# packaged programs: tavrin-nightly (cron's PATH, the tavrin of the .deb) and
# TAVRIN.BAT (wine's cmd, the tavrin.exe of the zip) on sample folders, each
# finishing twice and failing three ways (fastecho.dat missing, ReportDir
# missing, a backup that cannot be made because a folder is named
# fastecho.$$$); the systemd units through systemd-analyze verify; and every
# awk and gnuplot recipe of the examples on the CSV of two runs.
#
#   tests/packaging/recipes_test.sh SCRATCH DEB_ROOT ZIP_FOLDER WINE_PREFIX MAKE_SAMPLE
#
# DEB_ROOT is the .deb extracted, ZIP_FOLDER the zip unpacked; SCRATCH is
# emptied first. run_package_leg.sh calls it after making the packages.
set -euo pipefail

scratch=$1
deb_root=$2
zip_folder=$3
prefix=$4
make_sample=$5

program=$deb_root/usr/bin/tavrin
examples=$deb_root/usr/share/doc/tavrin/examples
nightly=$examples/tavrin-nightly
exe=$zip_folder/tavrin.exe
batch=$zip_folder/TAVRIN.BAT
backup='fastecho.$$$'

fail() { echo "recipes_test.sh: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
"$make_sample" "$scratch/sample" >/dev/null
[ -f "$scratch/sample/fastecho.dat" ] || fail "make_sample wrote no fastecho.dat"

# The settings the recipes ask for, set on the sample's own lines of the
# keys (the first line of a key is the one that counts), CR LF as the sample
# has them.
recipe_settings() {  # REPORTDIR FASTECHODIR
  local setting key edits=()
  for setting in "ReportDir=$1" "FastEchoDir=$2" ResetData=YES ResetNeedsBackup=YES \
    MessageExitCode=250 LogFile=tavrin.log CsvFile=tavrin.csv; do
    key=${setting%%=*}
    [ "$(grep -c "^$key=" "$scratch/sample/tavrin.ini")" = 1 ] || fail "the sample has no one $key line"
    # Backslashes doubled, so that sed takes "C:\tavrin" for itself.
    edits+=(-e "s|^$key=.*|${setting//\\/\\\\}\r|")
  done
  sed "${edits[@]}" "$scratch/sample/tavrin.ini"
}

# The reports of a plain run of the .deb's tavrin on the sample, to compare
# the archived copies with: the reports are made before any reset.
reference=$scratch/reference
cp -r "$scratch/sample" "$reference"
(cd "$reference" && "$program" >/dev/null)
reports=(empty.fst Import.fst export.fst nodes.fst dead.fst)
for report in "${reports[@]}"; do
  [ -s "$reference/$report" ] || fail "the reference run made no $report"
done

# The archive's folders, one a line, in sorted order: two runs in one
# second share a stamp and the second gets "-2", which sorts after it.
archived() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort); }

# A kept folder holds these files and no others; the names are compared in
# any letter case, as Windows names them.
expect_kept() {  # WHAT FOLDER NAME...
  local what=$1 kept_folder=$2
  shift 2
  local expected actual
  expected=$(printf '%s\n' "$@" | tr '[:lower:]' '[:upper:]' | LC_ALL=C sort)
  actual=$(ls -A "$kept_folder" | tr '[:lower:]' '[:upper:]' | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "$what kept $(echo $actual) in $kept_folder, not $(echo $expected)"
}

# What a run of a recipe left: its exit code, its standard error with CR
# taken out, and nothing on standard output.
expect_run() {  # WHAT STATUS EXPECTED_STDERR OUT_FILE ERR_FILE ACTUAL_STATUS
  local what=$1 status=$2 expected=$3 out=$4 err=$5 actual=$6
  [ "$actual" = "$status" ] || { cat "$err" >&2; fail "$what: exit code $actual, not $status"; }
  [ ! -s "$out" ] || { cat "$out" >&2; fail "$what: wrote to standard output"; }
  local stderr
  stderr=$(tr -d '\r' <"$err")
  [ "$stderr" = "$expected" ] || fail "$what: standard error is
$stderr
not
$expected"
  echo "$what: exit code $actual${expected:+, standard error: $expected}"
}

# What the recipes say a settings file must set, when it lacks a key.
what_to_set() {  # KEY
  case $1 in
    ResetNeedsBackup) echo ResetNeedsBackup=YES ;;
    MessageExitCode) echo "MessageExitCode to a number from 1 to 255" ;;
    *) echo "$1" ;;
  esac
}

# The last line of the log, the run's own.
last_log_line() { tail -n 1 "$1" | tr -d '\r'; }

# Two runs of a recipe that finish, a second or more apart, as nightly runs
# are (the plots need two times). Before the second, folders named after
# the stamps it can have are planted in the archive: it must keep its copies
# in a new folder, "-2" after its stamp, and leave the planted ones as they
# were. The first run's reports must be those of the sample's counters, each
# run's backup (COPY, as the recipe names it) the counters before its reset.
two_finishing_runs() {  # WHAT RUN_FUNCTION RUN_ARGUMENT ARCHIVE LOG FASTECHO_DAT COPY
  local what=$1 run=$2 argument=$3 archive=$4 log=$5 counters=$6 copy=$7
  local first second now planted=() name report
  "$run" "$argument"
  expect_run "$what, the first run that finishes" 0 "" "$scratch/out" "$scratch/err" "$status"
  cp "$counters" "$scratch/counters-reset"
  first=$(sed -n '1s/.* stamp=\([0-9-]*\) .*/\1/p' "$log")
  now=$(date -u +%s)
  while [ "$(date -u +%s)" = "$now" ]; do sleep 0.1; done
  now=$(date -u +%s)
  for name in 0 1 2; do
    planted+=("$(date -u -d "@$((now + name))" +%Y%m%d-%H%M%S)")
    mkdir -p "$archive/${planted[-1]}"
    echo planted >"$archive/${planted[-1]}/planted"
  done
  "$run" "$argument"
  expect_run "$what, the second run that finishes" 0 "" "$scratch/out" "$scratch/err" "$status"
  [ "$(grep -c '' "$log")" = 2 ] || fail "$what: the two runs left no two log lines in $log"
  second=$(sed -n '2s/.* stamp=\([0-9-]*\) .*/\1/p' "$log")-2
  mapfile -t kept < <(archived "$archive")
  [ "${kept[*]}" = "$(printf '%s\n' "$first" "$second" "${planted[@]}" | LC_ALL=C sort | xargs)" ] ||
    fail "$what kept ${kept[*]}, not $first and $second beside the planted ${planted[*]}"
  for name in "${planted[@]}"; do expect_kept "$what" "$archive/$name" planted; done
  for name in "$first" "$second"; do expect_kept "$what" "$archive/$name" "$copy" "${reports[@]}"; done
  for report in "${reports[@]}"; do
    cmp "$reference/$report" "$archive/$first/$report" ||
      fail "$what: the first run's kept $report is not the report of the counters"
  done
  cmp "$scratch/sample/fastecho.dat" "$archive/$first/$copy" ||
    fail "$what: the first run's kept $copy is not the counters before its reset"
  cmp "$scratch/counters-reset" "$archive/$second/$copy" ||
    fail "$what: the second run's kept $copy is not the counters the first run left"
  ! cmp -s "$scratch/sample/fastecho.dat" "$counters" || fail "$what: the runs did not reset"
}

echo "== tavrin-nightly, as cron runs it"
[ -x "$nightly" ] || fail "the .deb's $nightly is not executable"
run_nightly() {  # FOLDER; sets status, leaves $scratch/out and $scratch/err
  status=0
  (cd / && env -i PATH=/usr/bin:/bin HOME=/ LOGNAME=root TAVRIN="$program" \
    "$nightly" "$1" >"$scratch/out" 2>"$scratch/err") || status=$?
}

# Two runs that finish: each archived apart, the CSV left to grow.
folder=$scratch/nightly-finished
cp -r "$scratch/sample" "$folder"
recipe_settings reports "" >"$folder/tavrin.ini"
mkdir "$folder/reports"
two_finishing_runs tavrin-nightly run_nightly "$folder" "$folder/archive" "$folder/tavrin.log" \
  "$folder/fastecho.dat" "$backup"
csv=$folder/tavrin.csv
[ -s "$csv" ] || fail "the runs wrote no tavrin.csv"

# The checks of tavrin.ini: tavrin is not run without each key.
for key in LogFile ResetNeedsBackup MessageExitCode; do
  folder=$scratch/nightly-without-$key
  cp -r "$scratch/sample" "$folder"
  recipe_settings "" "" | grep -v "^$key=" >"$folder/tavrin.ini"
  run_nightly "$folder"
  expect_run "tavrin-nightly without $key" 1 "tavrin-nightly: $folder/tavrin.ini must set $(what_to_set "$key")" \
    "$scratch/out" "$scratch/err" "$status"
  [ ! -e "$folder/Import.fst" ] || fail "tavrin-nightly without $key ran tavrin"
done

# The failures: each says why on standard error with tavrin's exit code, and
# keeps only what the run made.
failing_folder() {  # NAME; a sample folder set up for the recipes, in $folder
  folder=$scratch/$1
  cp -r "$scratch/sample" "$folder"
  recipe_settings reports "" >"$folder/tavrin.ini"
  mkdir "$folder/reports"
}

# A backup left by an earlier night stays where it is: this run made none.
failing_folder nightly-no-data
rm "$folder/fastecho.dat"
echo "an earlier night's backup" >"$folder/$backup"
run_nightly "$folder"
expect_run "tavrin-nightly, fastecho.dat missing" 250 \
  "tavrin-nightly: $folder: tavrin stopped at message 3: Data file not found. (exit code 250)" \
  "$scratch/out" "$scratch/err" "$status"
[ ! -e "$folder/archive" ] || fail "tavrin-nightly kept a folder of a run that made nothing"
echo "  its log line: $(last_log_line "$folder/tavrin.log")"

failing_folder nightly-no-report-dir
rmdir "$folder/reports"
cp "$folder/fastecho.dat" "$scratch/counters"
run_nightly "$folder"
expect_run "tavrin-nightly, ReportDir missing" 3 \
  "tavrin-nightly: $folder: tavrin failed: Runtime error 3 at 00030010 (exit code 3)" \
  "$scratch/out" "$scratch/err" "$status"
[ ! -e "$folder/archive" ] || fail "tavrin-nightly kept a folder of a run that made nothing"
cmp "$scratch/counters" "$folder/fastecho.dat" || fail "a run without its reports reset the counters"
echo "  its log line: $(last_log_line "$folder/tavrin.log")"

# As root every file is writable; a folder in the backup's place is not.
failing_folder nightly-no-backup
mkdir "$folder/$backup"
cp "$folder/fastecho.dat" "$scratch/counters"
run_nightly "$folder"
expect_run "tavrin-nightly, the backup cannot be made" 250 \
  "tavrin-nightly: $folder: Backup failed, counters not reset. (exit code 250)" \
  "$scratch/out" "$scratch/err" "$status"
cmp "$scratch/counters" "$folder/fastecho.dat" || fail "a run without its backup reset the counters"
mapfile -t kept < <(archived "$folder/archive")
[ "${#kept[@]}" = 1 ] || fail "tavrin-nightly kept ${#kept[@]} folders of a run, not 1"
expect_kept "tavrin-nightly, the backup cannot be made," "$folder/archive/${kept[0]}" "${reports[@]}"
echo "  its log line: $(last_log_line "$folder/tavrin.log")"

echo "== TAVRIN.BAT under wine's cmd"
# tavrin's own folder holds tavrin.exe, TAVRIN.BAT and TAVRIN.INI, whose
# FastEchoDir names the FastEcho folder beside it; the batch is started
# from another folder. On drive C: of the prefix, so that the names are
# Windows names.
drive_c=$prefix/drive_c
windows_scratch=$drive_c/tavrin-recipes
rm -rf "$windows_scratch"
trap 'rm -rf "$windows_scratch"' EXIT
run_batch() {  # NAME; sets status, leaves $scratch/out and $scratch/err
  status=0
  (cd "$windows_scratch" && WINEPREFIX="$prefix" WINEDEBUG=-all \
    wine cmd /c "C:\\tavrin-recipes\\$1\\tavrin\\TAVRIN.BAT" >"$scratch/out" 2>"$scratch/err") ||
    status=$?
}
batch_folder() {  # NAME; tavrin's folder in $tavrin_folder, FastEcho's in $fe_folder
  local root=$windows_scratch/$1
  tavrin_folder=$root/tavrin
  fe_folder=$root/fe
  mkdir -p "$tavrin_folder/REPORTS" "$fe_folder"
  cp "$scratch/sample/fastecho.cfg" "$scratch/sample/fastecho.dat" "$fe_folder/"
  cp "$exe" "$batch" "$tavrin_folder/"
  recipe_settings "REPORTS" "C:\\tavrin-recipes\\$1\\fe" >"$tavrin_folder/TAVRIN.INI"
}

batch_folder finished
two_finishing_runs TAVRIN.BAT run_batch finished "$tavrin_folder/ARCHIVE" "$tavrin_folder/tavrin.log" \
  "$fe_folder/fastecho.dat" "$backup"
grep -aq 'Finished\.' "$tavrin_folder/TAVRIN.OUT" || fail "TAVRIN.OUT holds no Finished."
[ -f "$tavrin_folder/$backup" ] && [ ! -e "$fe_folder/$backup" ] ||
  fail "the backup did not land in tavrin's folder"

# The checks of TAVRIN.INI: TAVRIN.EXE is not run without each key.
for key in LogFile ResetNeedsBackup MessageExitCode; do
  batch_folder "without-$key"
  grep -v "^$key=" "$tavrin_folder/TAVRIN.INI" >"$scratch/settings" && mv "$scratch/settings" "$tavrin_folder/TAVRIN.INI"
  run_batch "without-$key"
  expect_run "TAVRIN.BAT without $key" 1 "TAVRIN.BAT: TAVRIN.INI must set $(what_to_set "$key")" \
    "$scratch/out" "$scratch/err" "$status"
  [ ! -e "$tavrin_folder/TAVRIN.OUT" ] || fail "TAVRIN.BAT without $key ran tavrin.exe"
done

batch_folder no-data
rm "$fe_folder/fastecho.dat"
echo "an earlier night's backup" >"$tavrin_folder/$backup"
run_batch no-data
line=$(last_log_line "$tavrin_folder/tavrin.log")
expect_run "TAVRIN.BAT, fastecho.dat missing" 250 \
  "TAVRIN.BAT: tavrin did not finish, ERRORLEVEL 250: $line" "$scratch/out" "$scratch/err" "$status"
[[ $line == *" outcome=message message=3 "* ]] || fail "the log line of a missing fastecho.dat: $line"
[ ! -e "$tavrin_folder/ARCHIVE" ] || fail "TAVRIN.BAT kept a folder of a run that made nothing"

batch_folder no-report-dir
rmdir "$tavrin_folder/REPORTS"
run_batch no-report-dir
line=$(last_log_line "$tavrin_folder/tavrin.log")
expect_run "TAVRIN.BAT, ReportDir missing" 3 \
  "TAVRIN.BAT: tavrin did not finish, ERRORLEVEL 3: $line" "$scratch/out" "$scratch/err" "$status"
[[ $line == *" outcome=runtime-error error=3 site=00030010 "* ]] ||
  fail "the log line of a missing ReportDir: $line"
grep -aq 'Runtime error 3 at 00030010 TID=1\.' "$tavrin_folder/TAVRIN.OUT" ||
  fail "TAVRIN.OUT does not hold the run-time error of standard error"
[ ! -e "$tavrin_folder/ARCHIVE" ] || fail "TAVRIN.BAT kept a folder of a run that made nothing"

batch_folder no-backup
mkdir "$tavrin_folder/$backup"
run_batch no-backup
line=$(last_log_line "$tavrin_folder/tavrin.log")
expect_run "TAVRIN.BAT, the backup cannot be made" 250 \
  "TAVRIN.BAT: tavrin did not finish, ERRORLEVEL 250: $line" "$scratch/out" "$scratch/err" "$status"
[[ $line == *" outcome=not-reset "* ]] || fail "the log line of a backup that failed: $line"
cmp "$scratch/sample/fastecho.dat" "$fe_folder/fastecho.dat" ||
  fail "a batch run without its backup reset the counters"
mapfile -t kept < <(archived "$tavrin_folder/ARCHIVE")
[ "${#kept[@]}" = 1 ] || fail "TAVRIN.BAT kept ${#kept[@]} folders of a run, not 1"
expect_kept "TAVRIN.BAT, the backup cannot be made," "$tavrin_folder/ARCHIVE/${kept[0]}" "${reports[@]}"

echo "== the systemd units"
# As a user installs them: tavrin-nightly in /usr/local/bin, which the
# verification needs to exist, so the service's command is pointed at the
# packaged script instead; the man page it names is the packaged one.
units=$scratch/units
mkdir "$units"
sed "s|/usr/local/bin/tavrin-nightly|$nightly|" "$examples/tavrin-nightly.service" \
  >"$units/tavrin-nightly.service"
cp "$examples/tavrin-nightly.timer" "$units/"
grep -q "^ExecStart=$nightly " "$units/tavrin-nightly.service" ||
  fail "the service does not run /usr/local/bin/tavrin-nightly"
findings=$(cd "$units" && MANPATH=$deb_root/usr/share/man systemd-analyze verify \
  ./tavrin-nightly.service ./tavrin-nightly.timer 2>&1) || fail "systemd-analyze verify: $findings"
[ -z "$findings" ] || fail "systemd-analyze verify finds: $findings"
echo "systemd-analyze verify: no findings"

echo "== the awk and gnuplot recipes on the CSV of two runs"
# The CSV that tavrin-nightly's two runs left, both of which reset.
[ "$(grep -c ',yes'$'\r''$' "$csv")" -gt 0 ] || fail "the CSV of two runs holds no rows of a reset"
totals=$examples/csv-daily-totals.awk
plot=$examples/area-traffic.gp
for recipe in "$totals" "$plot"; do [ -f "$recipe" ] || fail "the .deb carries no $recipe"; done

# Each day's totals as Python's csv module reads the file, to check awk's.
expected=$(python3 - "$csv" <<'PYTHON'
import collections, csv, sys
totals = collections.OrderedDict()
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.DictReader(f):
        if row["reset"] != "yes":
            continue
        day = totals.setdefault(row["time"][:10], [0, 0, 0, 0])
        if row["kind"] == "area":
            day[0] += int(row["imported"])
            day[1] += int(row["exported"])
        else:
            day[2] += int(row["imported_bytes"])
            day[3] += int(row["exported_bytes"])
print("day\tarea_imported\tarea_exported\tlink_imported_bytes\tlink_exported_bytes")
for day, sums in totals.items():
    print("\t".join([day] + [str(n) for n in sums]))
PYTHON
)
output=$(awk -f "$totals" "$csv") || fail "awk -f $(basename "$totals") fails"
[ "$output" = "$expected" ] || fail "awk -f $(basename "$totals") prints
$output
where Python's csv module sums
$expected"
echo "awk -f $(basename "$totals") tavrin.csv:"
printf '%s\n' "$output" | sed 's/^/  /'

# One area of the sample, plotted as text: the frame, the key and a point
# of each run.
area=$(python3 -c 'import csv, sys
print(next(r["name"] for r in csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")) if r["kind"] == "area"))' "$csv")
output=$(gnuplot -e "set terminal dumb; area='$area'; file='$csv'" "$plot" 2>&1) ||
  fail "gnuplot $(basename "$plot") fails: $output"
! grep -qi 'warning\|error\|skipping' <<<"$output" || fail "gnuplot $(basename "$plot") warns: $output"
grep -q 'imported' <<<"$output" && grep -q 'exported' <<<"$output" && grep -q "$area" <<<"$output" ||
  fail "gnuplot $(basename "$plot") draws no plot of $area: $output"
echo "gnuplot -e \"set terminal dumb; area='$area'\" $(basename "$plot"):"
printf '%s\n' "$output" | sed 's/^/  /'
# The points it plots, as gnuplot's table gives them: for each curve the
# values of the area's rows of the runs that reset, in the order of the runs.
points=$scratch/points.txt
output=$(gnuplot -e "set table '$points'; area='$area'; file='$csv'" "$plot" 2>&1) ||
  fail "gnuplot $(basename "$plot") fails on a table: $output"
actual=$(awk '/^# Curve title:/ { if (curve != "") print curve; curve = $4 }
  $NF == "i" { curve = curve " " $(NF - 1) } END { print curve }' "$points")
expected=$(python3 - "$csv" "$area" <<'PYTHON'
import csv, sys
rows = [r for r in csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8"))
        if r["kind"] == "area" and r["name"] == sys.argv[2] and r["reset"] == "yes"]
for column in ("imported", "exported"):
    print(" ".join(['"%s"' % column] + [r[column] for r in rows]))
PYTHON
)
[ "$actual" = "$expected" ] || fail "gnuplot $(basename "$plot") plots
$actual
where the CSV holds
$expected"
echo "  the points plotted: $(echo $actual)"

echo "recipes_test.sh: the recipes hold"
