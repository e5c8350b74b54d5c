#!/usr/bin/env bash
# Builds the three packages as a release is made, checks their names and
# contents (lintian on the .deb where it is installed), and runs the packaged
# programs on the sample: tavrin from the .deb, extracted into a scratch
# root, and tavrin.exe from the zip under wine. Their reports must be those
# of the built program, made on the same date (the zero-traffic report
# counts days up to today). A request for help or the version must leave a
# folder set up for a reset as it was; any other argument runs the job.
# Then the nightly recipes the packages carry (recipes_test.sh).
#
#   tests/packaging/run_package_leg.sh
#
# Folders: build-package (preset release), build-package-win32 (preset
# win32, with its own wine prefix); the runs go to build-package/package-check.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
native=$root/build-package
win32=$root/build-package-win32
check=$native/package-check
jobs=$(nproc)

fail() { echo "run_package_leg.sh: $*" >&2; exit 1; }

echo "== Release build and cpack: $native"
cmake -S "$root" --preset release -B "$native" >/dev/null
cmake --build "$native" -j"$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $native/CMakeCache.txt"
rm -f "$native"/tavrin[-_]*.deb "$native"/tavrin-*.tar.gz
(cd "$native" && cpack >/dev/null)

echo "== cross Release build and cpack: $win32"
cmake -S "$root" --preset win32 -B "$win32" >/dev/null
cmake --build "$win32" -j"$jobs" --target tavrin
rm -f "$win32"/tavrin-*.zip
(cd "$win32" && cpack >/dev/null)

deb=$native/tavrin_${version}_$(dpkg --print-architecture).deb
tgz=$native/tavrin-$version-linux-$(uname -m).tar.gz
zip=$win32/tavrin-$version-win32.zip
for package in "$deb" "$tgz" "$zip"; do
  [ -f "$package" ] || fail "cpack made no $(basename "$package")"
done

# The files of each package, folders left out, in sorted order.
expect_files() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    echo "$what holds:" >&2
    printf '%s\n' "$actual" >&2
    echo "expected:" >&2
    printf '%s\n' "$expected" >&2
    fail "$what has the wrong files"
  fi
}
linux_files="bin/tavrin
share/doc/tavrin/README.md
share/doc/tavrin/changelog.gz
share/doc/tavrin/copyright
share/doc/tavrin/examples/area-traffic.gp
share/doc/tavrin/examples/csv-daily-totals.awk
share/doc/tavrin/examples/tavrin-nightly
share/doc/tavrin/examples/tavrin-nightly.service
share/doc/tavrin/examples/tavrin-nightly.timer
share/doc/tavrin/tavrin.ini
share/lintian/overrides/tavrin
share/man/man1/tavrin.1.gz"
expect_files "$(basename "$deb")" "$(sed 's|^|usr/|' <<<"$linux_files")" \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)"
expect_files "$(basename "$tgz")" "$(sed "s|^|tavrin-$version-linux-$(uname -m)/|" <<<"$linux_files")" \
  "$(tar tzf "$tgz" | grep -v '/$' | sort)"
expect_files "$(basename "$zip")" \
  "$(printf '%s\n' FILE_ID.DIZ HISTORY.TXT LICENSE.TXT README.TXT TAVRIN.BAT TAVRIN.INI tavrin.exe)" \
  "$(unzip -Z1 "$zip" | LC_ALL=C sort)"

echo "== package fields"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb's version is not $version"
# The Release program is linked statically, the C library too: the .deb
# depends on nothing.
depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || fail "the .deb depends on $depends"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "the .deb has no description"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -Eq '^[^<>]+ <[^<> @]+@[^<> @]+\.[^<> @]+>$' <<<"$maintainer" ||
  fail "the .deb's maintainer is not a name with an address: $maintainer"

echo "== lintian"
if command -v lintian >/dev/null 2>&1; then
  # Every tag is shown, information included; an error fails the leg, and
  # lintian's exit status, when it found none, says it could not check. Its
  # warning to root goes to stderr.
  status=0
  findings=$(lintian --display-info --pedantic "$deb" 2>"$native/lintian.err") || status=$?
  [ -z "$findings" ] || printf '%s\n' "$findings"
  ! grep -q '^E: ' <<<"$findings" || fail "lintian finds errors in $(basename "$deb")"
  [ "$status" -eq 0 ] || fail "lintian could not check $(basename "$deb"): $(cat "$native/lintian.err")"
else
  echo "lintian not installed: not run"
fi

rm -rf "$check"
mkdir -p "$check/deb-root" "$check/tgz-root" "$check/zip"
dpkg-deb -x "$deb" "$check/deb-root"
tar -C "$check/tgz-root" -xzf "$tgz"
(cd "$check/zip" && unzip -q "$zip")
docs=$check/deb-root/usr/share/doc/tavrin
program=$check/deb-root/usr/bin/tavrin

echo "== man page"
man_page=$check/tavrin.1
gzip -dc "$check/deb-root/usr/share/man/man1/tavrin.1.gz" >"$man_page"
grep -q "^\.TH TAVRIN 1 .*\"tavrin $version\"" "$man_page" ||
  fail "the man page does not name version $version"
warnings=$(groff -man -ww -Tutf8 -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
for section in OPTIONS ENVIRONMENT EXAMPLES AUTHORS COPYRIGHT; do
  grep -q "^\.SH \"\?$section\"\?$" "$man_page" || fail "the man page has no $section section"
done

echo "== licence, copyright and changelog"
# The licence text below its copyright line, as every package must carry it.
licence_text() { sed -n '/^Copyright (c) /,$p' "$1" | tail -n +3 | tr -d '\r'; }
copyright=$docs/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$copyright" ||
  fail "the copyright file does not name the holder of LICENSE"
diff <(licence_text "$root/LICENSE") \
  <(sed -e '1,/^License: Expat$/d' -e 's/^ //' -e 's/^\.$//' "$copyright") >/dev/null ||
  fail "the copyright file's licence text differs from LICENSE"
cmp "$root/LICENSE" <(tr -d '\r' <"$check/zip/LICENSE.TXT") || fail "LICENSE.TXT is not LICENSE"
gzip -dc "$docs/changelog.gz" | head -n 1 | grep -q "^tavrin ($version) " ||
  fail "changelog.gz does not begin with version $version"
for text in "$root/README.md" "$man_page" "$check/zip/README.TXT" "$check/zip/FILE_ID.DIZ"; do
  grep -q 'MIT' "$text" || fail "$(basename "$text") does not name the licence"
done

echo "== the installed README links only to what is installed"
# Every link of the README as the package installs it: a web address, one
# of its own headings (as Markdown names them), or a file installed beside it.
readme=$docs/README.md
anchors=$(sed -n 's/^#\{1,6\} //p' "$readme" | tr '[:upper:]' '[:lower:]' |
  sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g')
while IFS= read -r target; do
  case $target in
    http://* | https://*) ;;
    '#'*) grep -qxF "${target#\#}" <<<"$anchors" || fail "README.md links to $target, no heading of it" ;;
    *) [ -e "$docs/${target%%#*}" ] || fail "README.md links to $target, which the package does not install" ;;
  esac
done < <(grep -o '\]([^)]*)' "$readme" | sed 's/^](\(.*\))$/\1/')

echo "== the documents show the shipped recipes, not scripts of their own"
# A recipe printed in a document and not run by the tests drifts: the ones
# before looked for "Finished." and filed a stale backup under a new date.
for shown in "$readme tavrin-nightly" "$readme TAVRIN.BAT" "$man_page tavrin-nightly" \
  "$check/zip/README.TXT TAVRIN.BAT"; do
  read -r text recipe <<<"$shown"
  # The man page's escapes of a minus, a quote and a backslash as typed.
  plain=$(sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' "$text")
  grep -q "$recipe" <<<"$plain" || fail "$(basename "$text") does not show $recipe"
  ! grep -aqi 'grep -q .Finished\|FIND "Finished' <<<"$plain" ||
    fail "$(basename "$text") still prints a recipe that looks for \"Finished.\""
done

echo "== the installed programs are stripped"
for stripped in "$program" "$check/tgz-root/tavrin-$version-linux-$(uname -m)/bin/tavrin"; do
  file -b "$stripped" | grep -q ', stripped' || fail "$stripped is not stripped"
done

echo "== the sample settings are one file everywhere"
for copy in "$docs/tavrin.ini" "$check/zip/TAVRIN.INI"; do
  cmp "$root/packaging/tavrin.ini" "$copy" || fail "$copy differs from packaging/tavrin.ini"
done

echo "== the zip's text files"
for name in README.TXT FILE_ID.DIZ TAVRIN.INI TAVRIN.BAT LICENSE.TXT HISTORY.TXT; do
  file=$check/zip/$name
  # Every line ends with CR LF: no LF without its CR, no CR without its LF.
  if [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ] ||
     [ "$(tr -cd '\r' <"$file" | wc -c)" != "$(tr -cd '\n' <"$file" | wc -c)" ] ||
     [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
    fail "$name does not end every line with CR LF"
  fi
done
diz=$check/zip/FILE_ID.DIZ
[ "$(wc -l <"$diz")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
longest=$(tr -d '\r' <"$diz" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')
[ "$longest" -le 45 ] || fail "FILE_ID.DIZ has a line of $longest characters"
grep -q "$version" "$diz" || fail "FILE_ID.DIZ does not name version $version"
release_date=$(sed -n 's/^## [^ ]* (\([0-9-]*\))$/\1/p' "$root/CHANGELOG.md" | head -n 1)
grep -q "$release_date" "$diz" || fail "FILE_ID.DIZ does not name the release date $release_date"
grep -q "^## $version ($release_date)" "$check/zip/HISTORY.TXT" ||
  fail "HISTORY.TXT does not begin with version $version"
grep -q "$version" "$check/zip/README.TXT" || fail "README.TXT does not name version $version"

echo "== tavrin.exe: stripped, with its version resource"
exe=$check/zip/tavrin.exe
if i686-w64-mingw32-objdump -h "$exe" | grep -q '\.debug' ||
   ! i686-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols'; then
  fail "tavrin.exe is not stripped"
fi
resource=$(i686-w64-mingw32-windres -i "$exe" -O rc)
IFS=. read -r major minor patch <<<"$version"
for wanted in "FILEVERSION $major, $minor, $patch, 0" "PRODUCTVERSION $major, $minor, $patch, 0" \
  "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
  'VALUE "FileDescription", "'; do
  grep -qF "$wanted" <<<"$resource" || fail "tavrin.exe's version resource lacks: $wanted"
done

echo "== the packaged programs on the sample"
prefix=$win32/wineprefix
"$root/tests/wine_prefix.sh" "$prefix"
reports=(empty.fst Import.fst export.fst nodes.fst dead.fst)
"$native/make_sample" "$check/sample" >/dev/null
for run in built deb wine; do cp -r "$check/sample" "$check/$run"; done
# The sample's own settings replaced by the packaged copies.
cp "$docs/tavrin.ini" "$check/deb/tavrin.ini"
rm "$check/wine/tavrin.ini"
cp "$check/zip/TAVRIN.INI" "$check/wine/TAVRIN.INI"
day=$(date -u +%F)
(cd "$check/built" && "$native/tavrin" >../built.out)
(cd "$check/deb" && "$program" >../deb.out)
(cd "$check/wine" && WINEPREFIX="$prefix" WINEDEBUG=-all wine "$exe" >../wine.out)
[ "$(date -u +%F)" = "$day" ] || fail "the date changed during the runs; run the leg again"

for report in "${reports[@]}"; do
  [ -s "$check/built/$report" ] || fail "the built tavrin made no $report"
  for run in deb wine; do
    cmp "$check/built/$report" "$check/$run/$report" ||
      fail "$run's $report differs from the built program's"
  done
done
cmp "$check/built.out" "$check/deb.out" || fail "the packaged tavrin's console output differs"
# Another build: the same console output but for the time it was compiled.
without_stamp() { grep -av '^Compiled at: ' "$1"; }
diff <(without_stamp "$check/built.out") <(without_stamp "$check/wine.out") >/dev/null ||
  fail "tavrin.exe's console output differs from the built program's"

echo "== help and version touch nothing; any other argument runs the job"
# A folder set up for a reset, and an untouched copy of it. tavrin.exe runs
# in a folder on drive C:, whose root holds a one-letter file: were
# wildcards expanded, /? would become that file's name and run the job.
drive_c=$prefix/drive_c
rm -rf "$drive_c/tavrin-check" "$drive_c/q"
touch "$drive_c/q"
mkdir -p "$drive_c/tavrin-check"
trap 'rm -rf "$drive_c/tavrin-check" "$drive_c/q"' EXIT
reset_folder() {  # deb|wine
  if [ "$1" = wine ]; then echo "$drive_c/tavrin-check/reset"; else echo "$check/$1-reset"; fi
}
for run in deb wine; do
  folder=$(reset_folder "$run")
  cp -r "$check/sample" "$folder"
  sed -i 's/^ResetData=NO/ResetData=YES/' "$folder/tavrin.ini"
  grep -q '^ResetData=YES' "$folder/tavrin.ini" || fail "the sample has no ResetData line"
  cp -r "$folder" "$folder.before"
done
run_program() {  # deb|wine folder arguments...; output to $check/request.out
  local run=$1 folder=$2
  shift 2
  local status=0
  if [ "$run" = deb ]; then
    (cd "$folder" && "$program" "$@" >"$check/request.out") || status=$?
  else
    (cd "$folder" && WINEPREFIX="$prefix" WINEDEBUG=-all wine "$exe" "$@" >"$check/request.out") ||
      status=$?
  fi
  [ "$status" -eq 0 ] || fail "$run: tavrin $* exits $status"
}
help_text=""
for run in deb wine; do
  folder=$(reset_folder "$run")
  for request in -h --help '-?' '/?' -V --version; do
    run_program "$run" "$folder" "$request"
    # The system's own line end: what a script compares "$(tavrin --version)"
    # with holds on Linux; on Windows every line keeps its CR.
    if [ "$run" = deb ]; then cr=""; crs=0; else cr=$'\r'; crs=$(tr -cd '\n' <"$check/request.out" | wc -c); fi
    [ "$(grep -c $'\r' "$check/request.out")" = "$crs" ] && [ "$(tail -c 1 "$check/request.out")" = "" ] ||
      fail "$run: tavrin $request does not end its lines with the system's line end"
    case $request in
      -V | --version)
        [ "$(cat "$check/request.out")" = "tavrin $version$cr" ] ||
          fail "$run: tavrin $request does not print \"tavrin $version\"" ;;
      *)
        head -n 1 "$check/request.out" | grep -q "^tavrin $version: " ||
          fail "$run: tavrin $request does not begin its help with the version"
        grep -q '^Usage: tavrin' "$check/request.out" || fail "$run: tavrin $request prints no usage"
        [ -z "$help_text" ] || cmp -s <(tr -d '\r' <"$check/request.out") <(printf '%s' "$help_text") ||
          fail "$run: tavrin $request prints another help text"
        help_text=$(tr -d '\r' <"$check/request.out"; echo x)
        help_text=${help_text%x} ;;
    esac
    diff -r "$folder.before" "$folder" >/dev/null || fail "$run: tavrin $request changed the folder"
  done
  # Not a request: the job runs, the reset included.
  run_program "$run" "$folder" -v
  grep -aq 'Finished\.' "$check/request.out" || fail "$run: tavrin -v did not run the job"
  cmp -s "$folder.before/fastecho.dat" "$folder/fastecho.\$\$\$" ||
    fail "$run: tavrin -v made no backup before the reset"
  ! cmp -s "$folder.before/fastecho.dat" "$folder/fastecho.dat" ||
    fail "$run: tavrin -v did not reset the counters"
done

echo "== the nightly recipes"
"$root/tests/packaging/recipes_test.sh" "$check/recipes" "$check/deb-root" "$check/zip" "$prefix" \
  "$native/make_sample"

echo "run_package_leg.sh: $(basename "$deb"), $(basename "$tgz") and $(basename "$zip") are good"
