#!/usr/bin/env bash
# Builds tavrin and runs every test there is, leg by leg, each in build
# folders of its own, configured from the presets in CMakePresets.json:
#
#   tests     build-tests   unit and whole-run tests, the end-to-end and
#                           system suites
#   format    (none)        the C++ files as clang-format 14 writes them
#   asan      build-asan    the same tests under AddressSanitizer and UBSan
#   fuzz      build-fuzz    a short fuzzing run (TAVRIN_FUZZ_SECONDS, 120)
#   wine      build-win32, build-wine   the end-to-end suite on tavrin.exe
#   package   build-package, build-package-win32   the .deb, .tar.gz, .zip
#                           and the nightly recipes they carry
#   bench     build-bench   a quick benchmark (figures only)
#
# Each leg's output is shown and kept in build-<leg>/leg.log. The first leg
# that fails ends the run with its name and the place of its log; the tests
# leg runs first, so that a broken change fails in seconds. A leg whose tools
# are missing says "skipped: install ..." and the run goes on; the summary at
# the end names the skipped legs. With CI=true a skipped leg, or a test that
# did not run, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
ci=false
[ "${CI:-}" = true ] && ci=true

skipped=()
incomplete=()

have() { command -v "$1" >/dev/null 2>&1; }

# The heading of a leg: its name first, as in every other message about it.
say() { printf '\n=== %s: %s\n' "$1" "$2"; }

skip() {
  echo "$1 skipped: install $2"
  skipped+=("$1 (install $2)")
}

# The summary so far; with CI=true a skipped leg fails the run.
summary() {
  printf '\n=== summary\n'
  if ((${#skipped[@]} > 0)); then
    echo "skipped legs:"
    printf '  %s\n' "${skipped[@]}"
  fi
  if ((${#incomplete[@]} > 0)); then
    echo "legs with tests that did not run: ${incomplete[*]}"
    if [[ " ${incomplete[*]} " == *" wine "* && $(id -u) -eq 0 && -z ${TAVRIN_WINE_USER:-} ]]; then
      echo "  (under wine, root writes to read-only files: run the wine leg as an ordinary" \
        "user, or as root with TAVRIN_WINE_USER=NAME)"
    fi
  fi
}

# Runs one leg, its output shown and kept in build-<leg>/leg.log. A leg that
# fails ends the run; ctest's "did not run" list marks it as incomplete.
leg() {
  local name=$1
  shift
  local log=build-$name/leg.log
  mkdir -p "build-$name"
  local status=0
  "$@" 2>&1 | tee "$log" || status=$?
  if ((status != 0)); then
    summary
    echo "the $name leg failed (exit code $status); its log is $log"
    exit "$status"
  fi
  if grep -q 'The following tests did not run' "$log"; then
    incomplete+=("$name")
  fi
}

# The legs that are a preset's configure, build and tests. Chained, since a
# function run on the left of || ignores set -e.
ctest_leg() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j"$jobs" &&
    ctest --preset "$preset" -j"$jobs"
}

say tests "native build, unit, end-to-end and system tests"
leg tests ctest_leg tests

say format "the C++ files as clang-format 14 writes them"
if have clang-format; then
  leg format tests/check_format.sh
else
  skip format "clang-format"
fi

say asan "the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
leg asan ctest_leg asan

say fuzz "fuzzing for ${TAVRIN_FUZZ_SECONDS:-120} seconds"
# Without the runtime, clang prints the bare file name back.
if have clang++ && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  leg fuzz fuzz/run_fuzz.sh "${TAVRIN_FUZZ_SECONDS:-120}"
else
  skip fuzz "clang and libclang-rt-14-dev"
fi

say wine "the end-to-end suite against tavrin.exe under wine"
if have i686-w64-mingw32-g++ && have wine; then
  leg wine tests/e2e/run_wine_leg.sh
else
  skip wine "g++-mingw-w64-i686, wine and wine32:i386"
fi

say package "the .deb, the .tar.gz, the Windows zip and their nightly recipes"
if have dpkg-deb && have dpkg-shlibdeps && have file && have cpack && have unzip && have groff &&
  have i686-w64-mingw32-g++ && have wine && have systemd-analyze && have gnuplot; then
  leg package tests/packaging/run_package_leg.sh
else
  skip package "dpkg-dev, file, unzip, groff-base, g++-mingw-w64-i686, wine, wine32:i386, systemd and gnuplot-nox"
fi

say bench "a quick benchmark (figures only, no threshold)"
if have cc && have python3 && [ -x /usr/bin/time ]; then
  leg bench bench/run_bench.sh --quick
else
  skip bench "gcc, time and python3"
fi

summary
if $ci && ((${#skipped[@]} + ${#incomplete[@]} > 0)); then
  echo "CI=true: every leg and every test must run"
  exit 1
fi
if ((${#skipped[@]} == 0 && ${#incomplete[@]} == 0)); then
  echo "all legs ran"
fi
