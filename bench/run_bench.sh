#!/usr/bin/env bash
# Times tavrin on two generated FastEcho systems against a plain read of its
# two input files, and measures its peak memory.
#
#   bench/run_bench.sh [--quick] [--syscalls]
#
#   --quick     fewer runs, for CI
#   --syscalls  also count the system calls of one run per system (strace -c);
#               slow: tens of microseconds per call under ptrace, so minutes
#               on the largest system while tavrin makes millions of calls
#
# Environment: BUILD_DIR (default build-bench in the repository) holds the
# Release build; the scratch systems, hyperfine's logs and its JSON go to
# $BUILD_DIR/bench.
#
# The figures are printed, never judged: the exit code is 0 whenever the
# measurement ran, and non-zero only when something could not be built,
# generated or run.

set -euo pipefail

quick=0
syscalls=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --syscalls) syscalls=1 ;;
    -h | --help)
      sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run_bench.sh: unknown argument $arg" >&2
      exit 2
      ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-bench}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
out_dir=$build_dir/bench

die() {
  echo "run_bench.sh: $*" >&2
  exit 1
}

# hyperfine 1.15 has no time limit of its own. It runs each command for about
# 3 s, never fewer than min_runs nor more than max_runs times, so a slow
# tavrin gets exactly min_runs and a fast one (or cat) fills the 3 s. The
# budget only decides whether a warmup run is worth its time: the run that
# measures the memory has already brought both files into the page cache.
if ((quick)); then
  min_runs=3
  max_runs=30
  budget_seconds=30
else
  min_runs=5
  max_runs=200
  budget_seconds=75
fi

install_missing_tools() {
  local packages=()
  command -v hyperfine > /dev/null || packages+=(hyperfine)
  [[ -x /usr/bin/time ]] || packages+=(time)
  command -v python3 > /dev/null || packages+=(python3)
  if ((syscalls)); then command -v strace > /dev/null || packages+=(strace); fi
  ((${#packages[@]})) || return 0
  echo "installing ${packages[*]}"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq > /dev/null ||
    die "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    "${packages[@]}" > /dev/null || die "could not install ${packages[*]}"
}

build() {
  local log=$build_dir/bench-build.log
  if ! {
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
      -DTAVRIN_BUILD_TESTS=OFF &&
      cmake --build "$build_dir" -j"$(nproc)" --target tavrin make_sample
  } > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "build failed (log: $log)"
  fi
  tavrin=$build_dir/tavrin
  make_sample=$build_dir/make_sample
  [[ -x $tavrin && -x $make_sample ]] || die "build left no tavrin or make_sample"
}

# One system: generate it, take one run under GNU time for the peak memory,
# then hyperfine with tavrin and cat side by side.
bench_system() {
  local name=$1 label=$2
  shift 2
  local dir=$out_dir/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  "$make_sample" "$dir" "$@" || die "make_sample $* failed"

  # A reset would change fastecho.dat between the runs.
  tr -d '\r' < "$dir/tavrin.ini" | grep -qx 'ResetData=NO' ||
    die "$dir/tavrin.ini does not say ResetData=NO"

  local status=0
  (cd "$dir" && /usr/bin/time -v -o "$out_dir/$name.time" "$tavrin" \
    > "$out_dir/$name.console") || status=$?
  ((status == 0)) || die "tavrin ended with exit code $status in $dir"
  # A rejected input also ends with exit code 0, but without "Finished.".
  grep -q 'Finished\.' "$out_dir/$name.console" ||
    die "tavrin did not finish in $dir: $(tr -d '\r' < "$out_dir/$name.console" | tail -n 1)"
  local report
  for report in empty.fst Import.fst export.fst nodes.fst dead.fst; do
    [[ -f $dir/$report ]] || die "tavrin wrote no $report in $dir"
  done
  (cd "$dir" && /usr/bin/time -v -o "$out_dir/$name.cat.time" \
    cat fastecho.cfg fastecho.dat > /dev/null) || die "cat failed in $dir"

  local probe_seconds warmup=1
  probe_seconds=$(python3 - "$out_dir/$name.time" << 'EOF'
import sys
for line in open(sys.argv[1]):
    if "Elapsed (wall clock)" in line:
        parts = [float(p) for p in line.rsplit(" ", 1)[1].split(":")]
        seconds = 0.0
        for p in parts:
            seconds = seconds * 60 + p
        print(f"{seconds:.3f}")
EOF
)
  [[ -n $probe_seconds ]] || die "no elapsed time in $out_dir/$name.time"
  if python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) * (int(sys.argv[2]) + 1) > float(sys.argv[3]) else 1)" \
    "$probe_seconds" "$min_runs" "$budget_seconds"; then
    warmup=0
  fi

  # Without a shell (-N) a run of cat is a millisecond or so, below what
  # hyperfine can subtract for a shell's start reliably; --output null sends
  # both programs' standard output to /dev/null, as "> /dev/null" would.
  local json=$out_dir/$name.json
  if ! (cd "$dir" && hyperfine --style basic -N --output null \
    --warmup "$warmup" --min-runs "$min_runs" --max-runs "$max_runs" \
    --export-json "$json" \
    -n tavrin "$(printf '%q' "$tavrin")" \
    -n cat 'cat fastecho.cfg fastecho.dat') \
    > "$out_dir/$name.hyperfine.log" 2>&1; then
    cat "$out_dir/$name.hyperfine.log" >&2
    die "hyperfine failed in $dir"
  fi

  if ((syscalls)); then
    (cd "$dir" && strace -c -f -o "$out_dir/$name.strace" "$tavrin" > /dev/null) ||
      die "strace of tavrin failed in $dir"
  fi

  python3 - "$label" "$json" "$out_dir/$name.time" "$out_dir/$name.cat.time" \
    "$dir/fastecho.cfg" "$dir/fastecho.dat" "$warmup" \
    "$( ((syscalls)) && echo "$out_dir/$name.strace")" << 'EOF'
import json, os, sys

label, json_path, time_path, cat_time_path, cfg, dat, warmup, strace_path = sys.argv[1:9]
MiB = 1024 * 1024

def duration(seconds):
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    return f"{seconds * 1e6:.0f} us"

def peak_kib(path):
    for line in open(path):
        if "Maximum resident set size" in line:
            return int(line.rsplit(":", 1)[1])
    raise SystemExit(f"no peak memory in {path}")

results = {r["command"]: r for r in json.load(open(json_path))["results"]}
tavrin, cat = results["tavrin"], results["cat"]
ratio = tavrin["median"] / cat["median"]
inputs = os.path.getsize(cfg) + os.path.getsize(dat)
peak = peak_kib(time_path) * 1024
cat_peak = peak_kib(cat_time_path) * 1024

print(f"{label}:")
print(f"  tavrin {duration(tavrin['median'])} median of {len(tavrin['times'])} runs "
      f"(min {duration(tavrin['min'])}, max {duration(tavrin['max'])}), "
      f"cat {duration(cat['median'])} median of {len(cat['times'])} runs, "
      f"ratio {ratio:.0f}x; warmup runs {warmup}")
print(f"  peak memory {peak / MiB:.1f} MiB (inputs {inputs / MiB:.2f} MiB + 4 MiB "
      f"= {inputs / MiB + 4:.2f} MiB; cat alone {cat_peak / MiB:.1f} MiB)")
if strace_path:
    calls = {}
    for line in open(strace_path):
        fields = line.split()
        if len(fields) >= 5 and fields[-1] in ("read", "lseek", "write", "pread64", "total"):
            calls[fields[-1]] = int(fields[3])
    print("  system calls: " + ", ".join(f"{k} {v}" for k, v in calls.items()))
EOF
}

install_missing_tools
for tool in hyperfine python3 cmake; do
  command -v "$tool" > /dev/null || die "$tool is not available"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is not available"
build
mkdir -p "$out_dir"

echo "tavrin benchmark ($( ((quick)) && echo quick || echo full )), $(nproc) CPUs, $(uname -sr)"
bench_system largest "largest (4096 areas, 1024 links, all pass-through)" \
  --areas 4096 --links 1024 --all-pass-through --seed 1
bench_system hub "typical hub (2000 areas, 100 links, a quarter pass-through)" \
  --areas 2000 --links 100 --seed 1
echo "JSON and logs in $out_dir"
