#!/usr/bin/env bash
# Builds tavrin and runs every test there is: the unit and whole-run tests,
# the end-to-end suite against the built program, the same under the
# sanitizers, a short fuzzing run, the Windows build under wine, and a quick
# benchmark. A leg whose tools are missing says so and what to install.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

say() { printf '\n=== %s\n' "$*"; }

say "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_ENABLE_SANITIZERS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure

if [ -x fuzz/run_fuzz.sh ]; then
  say "fuzzing, ${TAVRIN_FUZZ_SECONDS:-120} seconds"
  fuzz/run_fuzz.sh "${TAVRIN_FUZZ_SECONDS:-120}"
fi

if [ -x tests/e2e/run_wine_leg.sh ]; then
  say "Windows build under wine"
  tests/e2e/run_wine_leg.sh
fi

if [ -x bench/run_bench.sh ]; then
  say "benchmark (figures only, no threshold)"
  bench/run_bench.sh --quick
fi

say "native build and all tests"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure
