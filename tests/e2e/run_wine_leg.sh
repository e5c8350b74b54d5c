#!/usr/bin/env bash
# The end-to-end suite against tavrin.exe, the program users run, under wine:
# cross-builds tavrin.exe, prepares a wine prefix once, and runs the e2e.wine
# tests of the native build, whose expectations are those of e2e.native.
#
#   tests/e2e/run_wine_leg.sh [extra ctest arguments]
#
# Folders (relative to the source tree unless absolute):
#   TAVRIN_WIN32_BUILD   cross build, default build-win32
#   TAVRIN_NATIVE_BUILD  native build that holds tavrin_e2e, default build-e2e
#                        (the wine prefix lives in it, as wineprefix/)
set -euo pipefail

if ! command -v i686-w64-mingw32-g++ >/dev/null 2>&1 || ! command -v wine >/dev/null 2>&1; then
  echo "wine leg skipped: install g++-mingw-w64-i686, wine and wine32:i386"
  exit 0
fi

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$source_dir/$1" ;;
  esac
}
win32_build=$(absolute "${TAVRIN_WIN32_BUILD:-build-win32}")
native_build=$(absolute "${TAVRIN_NATIVE_BUILD:-build-e2e}")
jobs=$(nproc 2>/dev/null || echo 4)

echo "== cross build: $win32_build/tavrin.exe"
cmake -S "$source_dir" -B "$win32_build" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-i686.cmake" -DTAVRIN_BUILD_TESTS=OFF
cmake --build "$win32_build" --target tavrin -j "$jobs"

# A prefix of our own, so that the user's ~/.wine is neither needed nor
# touched. Mono and Gecko are not wanted by a console program.
prefix="$native_build/wineprefix"
if [ ! -f "$prefix/system.reg" ]; then
  echo "== wine prefix: $prefix"
  mkdir -p "$native_build"
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init
  # The registry files are written when the server ends.
  WINEPREFIX="$prefix" wineserver -w
fi

echo "== native build with the wine leg: $native_build"
cmake -S "$source_dir" -B "$native_build" \
  -DTAVRIN_WINDOWS_PROGRAM="$win32_build/tavrin.exe" -DTAVRIN_WINEPREFIX="$prefix"
cmake --build "$native_build" --target tavrin_e2e -j "$jobs"

echo "== e2e.wine"
cd "$native_build"
ctest -R '^e2e\.wine\.' --output-on-failure "$@"
