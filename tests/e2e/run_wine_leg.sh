#!/usr/bin/env bash
# The end-to-end suite against tavrin.exe, the program users run, under wine:
# cross-builds tavrin.exe, prepares a wine prefix once, and runs the e2e.wine
# tests of the native build, whose expectations are those of e2e.native;
# then the platform contract (tests/platform/) on the Win32 layer, built
# with GoogleTest from the sources of Debian's googletest package.
#
#   tests/e2e/run_wine_leg.sh [extra ctest arguments]
#
# Folders (relative to the source tree unless absolute):
#   TAVRIN_WIN32_BUILD   cross build (preset win32), default build-win32
#   TAVRIN_NATIVE_BUILD  native build that holds tavrin_e2e (preset tests),
#                        default build-wine; the wine prefix lives in it, as
#                        wineprefix/
#
# Under wine, root may write to read-only files and folders, so two cases
# cannot run as root. Started as root with TAVRIN_WINE_USER naming an
# ordinary user, the leg runs as that user on a copy of the source tree in a
# scratch folder of its own (CI does this).
set -euo pipefail

if ! command -v i686-w64-mingw32-g++ >/dev/null 2>&1 || ! command -v wine >/dev/null 2>&1; then
  echo "wine leg skipped: install g++-mingw-w64-i686, wine and wine32:i386"
  exit 0
fi

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
googletest_source=/usr/src/googletest
if [ ! -f "$googletest_source/CMakeLists.txt" ]; then
  echo "wine leg: the platform contract needs GoogleTest's sources in $googletest_source:" \
    "install googletest"
  exit 1
fi

if [ "$(id -u)" -eq 0 ] && [ -n "${TAVRIN_WINE_USER:-}" ]; then
  scratch=$(mktemp -d /tmp/tavrin-wine-leg.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/src" "$scratch/home"
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=./sample -cf - . |
    tar -C "$scratch/src" -xf -
  chown -R "$TAVRIN_WINE_USER": "$scratch"
  echo "== as $TAVRIN_WINE_USER in $scratch/src"
  status=0
  runuser -u "$TAVRIN_WINE_USER" -- env -i PATH="$PATH" HOME="$scratch/home" \
    LANG="${LANG:-C.UTF-8}" CI="${CI:-}" "$scratch/src/tests/e2e/run_wine_leg.sh" "$@" || status=$?
  exit "$status"
fi

absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$source_dir/$1" ;;
  esac
}
win32_build=$(absolute "${TAVRIN_WIN32_BUILD:-build-win32}")
native_build=$(absolute "${TAVRIN_NATIVE_BUILD:-build-wine}")
jobs=$(nproc 2>/dev/null || echo 4)

echo "== cross build: $win32_build/tavrin.exe"
cmake -S "$source_dir" --preset win32 -B "$win32_build"
# With the programs of the leg's own: one holds a file open while
# tavrin.exe runs, one checks the identity rule on the Windows build, one
# the backup's file calls, one the platform contract.
cmake --build "$win32_build" --target tavrin hold_and_run file_identity_check backup_file_check \
  platform_contract_win32 -j "$jobs"
# Without its manifest Windows would redirect the program's writes under
# Program Files to the user's VirtualStore. Windows ignores a supportedOS
# entry it does not know, so each must be Microsoft's value to the digit:
# Vista, 7, 8, 8.1, 10 and 11.
for entry in 'requestedExecutionLevel level="asInvoker"' \
  'supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"' \
  'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"' \
  'supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"' \
  'supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
  if ! grep -qF "$entry" "$win32_build/tavrin.exe"; then
    echo "tavrin.exe's manifest lacks $entry"
    exit 1
  fi
done

# Sysops still run FastEcho on Windows XP: every function tavrin.exe imports
# must be one that XP's system libraries have. A new import lands here
# first, to be checked against the version of Windows that brought it.
xp_imports='
CloseHandle CreateFileA CreateSemaphoreW DeleteCriticalSection DeleteFileA
EnterCriticalSection ExitProcess FillConsoleOutputAttribute
FillConsoleOutputCharacterA FlushConsoleInputBuffer FreeLibrary
GetACP GetConsoleScreenBufferInfo GetCurrentProcessId GetCurrentThreadId
GetDiskFreeSpaceA GetFileAttributesA GetFileInformationByHandle GetFileSize
GetFileType GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
GetStartupInfoA GetStdHandle GetSystemTime InitializeCriticalSection
IsDBCSLeadByteEx LeaveCriticalSection LoadLibraryA LoadLibraryW LockFileEx MoveFileExA
MultiByteToWideChar ReadFile ReleaseSemaphore SetConsoleCursorPosition
SetConsoleTextAttribute SetEndOfFile SetFilePointer SetLastError
SetUnhandledExceptionFilter Sleep TlsAlloc TlsFree TlsGetValue TlsSetValue
VirtualProtect VirtualQuery WaitForSingleObject WideCharToMultiByte WriteFile
NtQueryInformationFile NtSetInformationFile RtlNtStatusToDosError UnlockFileEx
FlushFileBuffers GetFileTime SetFileTime GetFullPathNameA
'
# msvcrt's functions are those of XP's msvcrt.dll, which mingw-w64 targets.
imports=$(i686-w64-mingw32-objdump -p "$win32_build/tavrin.exe" | awk '
  /DLL Name:/ { dll = tolower($3); next }
  /^$/ { dll = ""; next }
  dll != "" && dll != "msvcrt.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print $3 }')
for name in $imports; do
  case " $(echo $xp_imports) " in
    *" $name "*) ;;
    *)
      echo "tavrin.exe imports $name, which is not on the list of functions Windows XP has"
      exit 1
      ;;
  esac
done

prefix="$native_build/wineprefix"
"$source_dir/tests/wine_prefix.sh" "$prefix"

echo "== native build with the wine leg: $native_build"
cmake -S "$source_dir" --preset tests -B "$native_build" \
  -DTAVRIN_WINDOWS_PROGRAM="$win32_build/tavrin.exe" -DTAVRIN_WINEPREFIX="$prefix" \
  -DTAVRIN_WINDOWS_TEST_PROGRAMS="$win32_build/tests/wine"
cmake --build "$native_build" --target tavrin_e2e -j "$jobs"

echo "== e2e.wine"
# One wine server for the whole leg: left to itself the server ends a few
# seconds after each run, and a run that starts while it is going down can
# fail before the program does anything.
WINEPREFIX="$prefix" wineserver -p
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
cd "$native_build"
status=0
ctest -R '^e2e\.wine\.' --output-on-failure "$@" || status=$?

# Run as it is, not through ctest: its cases skipped where wine is known to
# depart from Windows say why in its output, and are not tests that did not
# run. A case that hangs on a handle left open by a failure ends in time.
echo "== platform contract on the Win32 layer"
WINEPREFIX="$prefix" WINEDEBUG=-all timeout 300 \
  wine "$win32_build/tests/wine/platform_contract_win32.exe" || status=$?
exit "$status"
