#!/usr/bin/env bash
# Builds tavrin and runs every test there is, each leg in a build folder of
# its own, configured with the options it needs:
#
#   unit      build-tests   unit and whole-run tests, the end-to-end suite
#   format    (none)        the C++ files as clang-format 14 writes them
#   asan      build-asan    the same under AddressSanitizer and UBSan
#   fuzz      build-fuzz    a short fuzzing run (TAVRIN_FUZZ_SECONDS, 120)
#   wine      build-win32, build-e2e   the end-to-end suite on tavrin.exe
#   package   build-package, build-package-win32   the .deb, .tar.gz, .zip
#   bench     build-bench   a quick benchmark (figures only)
#
# The unit tests run first, so that a broken change fails in seconds. A leg
# whose tools are missing says "skipped: install ..." and the run goes on;
# the summary at the end names the skipped legs. With CI=true a skipped leg,
# or a test that did not run, fails the run, and every build treats compiler
# warnings as errors (TAVRIN_WERROR, read when a build folder is configured).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
ci=false
[ "${CI:-}" = true ] && ci=true
if $ci; then export TAVRIN_WERROR=ON; fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
skipped=()
incomplete=()

say() { printf '\n=== %s\n' "$*"; }
have() { command -v "$1" >/dev/null 2>&1; }
skip() {
  echo "$1 skipped: install $2"
  skipped+=("$1 (install $2)")
}

# Runs one leg, its output shown and kept; ctest's "did not run" list marks
# the leg as incomplete.
leg() {
  local name=$1
  shift
  "$@" 2>&1 | tee "$logs/$name.log"
  if grep -q 'The following tests did not run' "$logs/$name.log"; then
    incomplete+=("$name")
  fi
}

unit_leg() {
  cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=ON >/dev/null
  cmake --build build-tests -j"$jobs"
  ctest --test-dir build-tests -j"$jobs" --output-on-failure --no-tests=error
}

asan_leg() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BUILD_TESTS=ON \
    -DTAVRIN_ENABLE_SANITIZERS=ON >/dev/null
  cmake --build build-asan -j"$jobs"
  ctest --test-dir build-asan -j"$jobs" --output-on-failure --no-tests=error
}

say "native build, unit and end-to-end tests"
leg unit unit_leg

say "format of the C++ files"
if have clang-format; then
  leg format tests/check_format.sh
else
  skip format "clang-format"
fi

say "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
leg asan asan_leg

say "fuzzing, ${TAVRIN_FUZZ_SECONDS:-120} seconds"
# Without the runtime, clang prints the bare file name back.
if have clang++ && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  leg fuzz fuzz/run_fuzz.sh "${TAVRIN_FUZZ_SECONDS:-120}"
else
  skip fuzzing "clang and libclang-rt-14-dev"
fi

say "Windows build under wine"
if have i686-w64-mingw32-g++ && have wine; then
  leg wine tests/e2e/run_wine_leg.sh
else
  skip wine "g++-mingw-w64-i686, wine and wine32:i386"
fi

say "packages: .deb, .tar.gz and the Windows zip"
if have dpkg-deb && have dpkg-shlibdeps && have file && have cpack && have unzip && have groff &&
   have i686-w64-mingw32-g++ && have wine; then
  leg package tests/packaging/run_package_leg.sh
else
  skip packaging "dpkg-dev, file, unzip, groff-base, g++-mingw-w64-i686, wine and wine32:i386"
fi

say "benchmark (figures only, no threshold)"
if have cc && have python3 && [ -x /usr/bin/time ]; then
  leg bench bench/run_bench.sh --quick
else
  skip benchmark "gcc, time and python3"
fi

say "summary"
status=0
if ((${#skipped[@]} > 0)); then
  echo "skipped legs:"
  printf '  %s\n' "${skipped[@]}"
  $ci && status=1
fi
if ((${#incomplete[@]} > 0)); then
  echo "legs with tests that did not run: ${incomplete[*]}"
  if [[ " ${incomplete[*]} " == *" wine "* && $(id -u) -eq 0 && -z ${TAVRIN_WINE_USER:-} ]]; then
    echo "  (under wine, root writes to read-only files: run the wine leg as an ordinary" \
      "user, or as root with TAVRIN_WINE_USER=NAME)"
  fi
  $ci && status=1
fi
if ((status != 0)); then
  echo "CI=true: every leg and every test must run"
elif ((${#skipped[@]} == 0 && ${#incomplete[@]} == 0)); then
  echo "all legs ran"
fi
exit "$status"
