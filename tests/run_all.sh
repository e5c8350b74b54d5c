#!/usr/bin/env bash
# Builds tavrin and runs every test there is: the unit and whole-run tests,
# the end-to-end suite against the built program, the same under the
# sanitizers, a short fuzzing run, the Windows build under wine, and a quick
# benchmark. A leg whose tools are missing says so and what to install.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

say() { printf '\n=== %s\n' "$*"; }
have() { command -v "$1" >/dev/null 2>&1; }

say "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_ENABLE_SANITIZERS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --no-tests=error

say "fuzzing, ${TAVRIN_FUZZ_SECONDS:-120} seconds"
if have clang++; then
  fuzz/run_fuzz.sh "${TAVRIN_FUZZ_SECONDS:-120}"
else
  echo "fuzzing skipped: install clang and libclang-rt-14-dev"
fi

say "Windows build under wine"
tests/e2e/run_wine_leg.sh

say "benchmark (figures only, no threshold)"
if have hyperfine && [ -x /usr/bin/time ]; then
  bench/run_bench.sh --quick
else
  echo "benchmark skipped: install hyperfine and time"
fi

say "native build and all tests"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --no-tests=error
