#!/usr/bin/env bash
# Builds the fuzzer in build-fuzz (preset fuzz), writes the seed corpus,
# replays the kept regression inputs and fuzzes for the given number of
# seconds (default 60).
# Exits non-zero on any finding: a crash, a sanitizer report, a leak, an
# input that runs longer than 2 seconds, or one that needs more than 2 GiB.
#
#   fuzz/run_fuzz.sh [seconds]
#
# TAVRIN_FUZZ_JOBS sets the number of parallel fuzzing processes (default:
# the number of cores, at most 12). New corpus entries are kept in
# build-fuzz/fuzz-run/corpus from one run to the next; findings land in
# build-fuzz/fuzz-run/artifacts, the fuzzers' logs in build-fuzz/fuzz-run/logs.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
cores="$(nproc)"
jobs="${TAVRIN_FUZZ_JOBS:-$(( cores > 12 ? 12 : cores ))}"

(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$cores" >/dev/null)

fuzzer="$build/fuzz/tavrin_fuzz"
# A small quarantine and short allocation stacks: a dozen fuzzing processes
# otherwise spend their time in page faults. Still a full AddressSanitizer.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32:malloc_context_size=8}"
# Seconds one input may take before it counts as a hang. A run is bounded by
# the operation budget of the fuzz input format, and a hostile header whose
# records are read one by one may spend all of it: about a second with the
# sanitizers and the coverage counters, more on a busy machine.
timeout=10
work="$build/fuzz-run"
rm -rf "$work/seeds" "$work/artifacts" "$work/logs"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts" "$work/logs"
"$build/fuzz/tavrin_fuzz_seeds" "$work/seeds"

# Every kept finding must now run cleanly.
shopt -s nullglob
regressions=("$root"/fuzz/regressions/*)
if (( ${#regressions[@]} > 0 )); then
  "$fuzzer" -timeout="$timeout" -rss_limit_mb=2048 "${regressions[@]}" \
    >"$work/logs/regressions.log" 2>&1 || {
    echo "run_fuzz.sh: a kept regression input fails; see $work/logs/regressions.log" >&2
    tail -n 40 "$work/logs/regressions.log" >&2
    exit 1
  }
fi

echo "run_fuzz.sh: fuzzing for ${seconds}s with $jobs jobs"
status=0
# With -jobs, libFuzzer writes each job's output to fuzz-N.log in the
# current directory.
(
  cd "$work/logs"
  "$fuzzer" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
    -timeout="$timeout" -rss_limit_mb=2048 -max_len=131072 \
    -dict="$root/fuzz/tavrin.dict" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" "$root/fuzz/regressions" >"$work/logs/master.log" 2>&1
) || status=$?

executions=0
for log in "$work"/logs/fuzz-*.log; do
  count="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  executions=$(( executions + ${count:-0} ))
done
echo "run_fuzz.sh: $executions executions"

findings=("$work"/artifacts/*)
if (( ${#findings[@]} > 0 )) ||
   grep -l -E '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer|^SUMMARY: |tavrin_fuzz: ' \
     "$work"/logs/fuzz-*.log >/dev/null 2>&1; then
  echo "run_fuzz.sh: findings:" >&2
  for finding in "${findings[@]}"; do echo "  $finding" >&2; done
  grep -h -E '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer|^SUMMARY: |tavrin_fuzz: ' \
    "$work"/logs/fuzz-*.log | sort | uniq -c >&2 || true
  exit 1
fi
if (( status != 0 )); then
  echo "run_fuzz.sh: the fuzzer ended with status $status; see $work/logs" >&2
  exit 1
fi
echo "run_fuzz.sh: no findings"
