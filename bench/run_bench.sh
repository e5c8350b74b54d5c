#!/usr/bin/env bash
# Times tavrin against two floors of its job on two generated FastEcho
# systems and the README's sample, with and without the reset, and
# measures the peak memory of each.
#
#   bench/run_bench.sh [--quick] [--syscalls] [--against PROGRAM]
#
#   --quick     fewer rounds, for CI
#   --syscalls  also count the system calls of one run of tavrin and of the
#               floor per case (strace -c -f)
#   --against   also time PROGRAM, another build of tavrin, in the same
#               rounds, and print how this build compares with it
#
# The floors: for each case tavrin runs once on a scratch copy of the inputs;
# its reports, console bytes and, with the reset, the backup and the cleared
# statistics are then built into bench/floor.c, compiled with cc -O2 and
# linked statically, as the least a process can be. The floor reads
# fastecho.cfg and fastecho.dat completely, each into one buffer of its size,
# and writes each of those outputs to the same place with one write call; the
# backup goes under a temporary name with the statistics file's permission
# bits and is renamed into place before the cleared statistics are written.
# So it does the input and output the job cannot avoid and nothing else. The
# strictest floor (-DFLOOR_STRICT) is the same but reads fastecho.cfg through
# one reused 64 KiB buffer, every byte, faulting in no page per 4 KiB of it.
# Before timing, both floors run on other copies and must leave the same files
# with the same bytes and print the same console bytes as tavrin.
#
# The timing: bench/pair_timer.c runs tavrin and the floors in turn in one
# directory, once each per round (the order swaps every round), and measures
# each run from just before posix_spawn to just after waitpid with
# CLOCK_MONOTONIC, standard output to /dev/null. The figures are the medians
# over the rounds of each round's tavrin / floor and tavrin / strictest floor,
# beside the median time of each; cat of the two inputs runs in the same
# rounds for the old yardstick. With the reset, fastecho.dat is put back and
# fastecho.$$$ removed before every run, outside the timed part. Peak memory is the maximum resident set size from
# GNU time (/usr/bin/time -f %M), the median of three runs.
#
# Environment: BUILD_DIR (default build-bench in the repository) holds the
# build of the release preset; the scratch systems, the floors and the
# timings go to $BUILD_DIR/bench.
#
# The figures are printed, never judged: the exit code is 0 whenever the
# measurement ran, and non-zero when a tool is missing (the message names the
# Debian package) or something could not be built, generated or run. Nothing
# is installed.

set -euo pipefail

quick=0
syscalls=0
against=""
while (($# > 0)); do
  case "$1" in
    --quick) quick=1 ;;
    --syscalls) syscalls=1 ;;
    --against)
      (($# >= 2)) || {
        echo "run_bench.sh: --against needs a program" >&2
        exit 2
      }
      against=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
      [[ -x $against ]] || {
        echo "run_bench.sh: $2 is not a program" >&2
        exit 2
      }
      shift
      ;;
    -h | --help)
      sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run_bench.sh: unknown argument $1" >&2
      exit 2
      ;;
  esac
  shift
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

if ((quick)); then
  rounds=30
  warmup=3
else
  rounds=500
  warmup=10
fi

check_tools() {
  local missing=()
  command -v cmake > /dev/null || missing+=("cmake (package cmake)")
  command -v c++ > /dev/null || missing+=("c++ (package g++)")
  command -v cc > /dev/null || missing+=("cc (package gcc)")
  command -v python3 > /dev/null || missing+=("python3 (package python3)")
  [[ -x /usr/bin/time ]] || missing+=("/usr/bin/time (package time)")
  if ((syscalls)); then command -v strace > /dev/null || missing+=("strace (package strace)"); fi
  ((${#missing[@]} == 0)) && return 0
  local m
  for m in "${missing[@]}"; do echo "run_bench.sh: missing $m" >&2; done
  exit 1
}

build() {
  local log=$build_dir/bench-build.log
  if ! {
    cmake -S "$root" --preset release -B "$build_dir" &&
      cmake --build "$build_dir" -j"$(nproc)" --target tavrin make_sample
  } > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "build failed (log: $log)"
  fi
  tavrin=$build_dir/tavrin
  make_sample=$build_dir/make_sample
  [[ -x $tavrin && -x $make_sample ]] || die "build left no tavrin or make_sample"
  pair_timer=$out_dir/pair_timer
  cc -O2 -o "$pair_timer" "$root/bench/pair_timer.c" 2> "$out_dir/pair_timer.log" ||
    die "cannot compile bench/pair_timer.c: $(cat "$out_dir/pair_timer.log")"
}

# Runs a program in a directory, standard output to a file; it must end with
# 0 and print "Finished." (a rejected input also ends with 0, but without it).
run_to_finish() {
  local dir=$1 console=$2 program=$3
  local status=0
  (cd "$dir" && "$program" > "$console" 2> "$console.err") || status=$?
  ((status == 0)) || die "$program ended with exit code $status in $dir"
  [[ ! -s $console.err ]] || die "$program wrote to standard error in $dir: $(head -n 3 "$console.err")"
  grep -q 'Finished\.' "$console" ||
    die "$program did not finish in $dir: $(tr -d '\r' < "$console" | tail -n 1)"
}

# Writes floor_job.h in $3 from what tavrin left in $2 beyond the inputs in $1
# and from its console bytes in $4.
write_floor_job() {
  python3 - "$@" << 'EOF'
import filecmp, os, sys

inputs_dir, ref_dir, job_dir, console = sys.argv[1:5]
floor_inputs = ["fastecho.cfg", "fastecho.dat"]

def relative_files(top):
    for base, _, names in os.walk(top):
        for name in names:
            yield os.path.relpath(os.path.join(base, name), top)

def literal(text):
    if any(c in text for c in '"\\') or not text.isprintable():
        raise SystemExit(f"run_bench.sh: cannot build a floor for the name {text!r}")
    return '"' + text + '"'

outputs = []
for path in sorted(relative_files(ref_dir)):
    before = os.path.join(inputs_dir, path)
    after = os.path.join(ref_dir, path)
    if os.path.exists(before) and filecmp.cmp(before, after, shallow=False):
        continue
    if os.path.exists(before) and path not in floor_inputs:
        raise SystemExit(f"run_bench.sh: tavrin changed {path}")
    outputs.append(path)

blobs, inputs, lines = [], [], []
rewritten, copied = set(), set()
for path in outputs:
    after = os.path.abspath(os.path.join(ref_dir, path))
    copy_of = next((i for i, name in enumerate(floor_inputs)
                    if filecmp.cmp(os.path.join(inputs_dir, name), after, shallow=False)), -1)
    in_place = floor_inputs.index(path) if path in floor_inputs else -1
    if in_place >= 0:
        if os.path.getsize(after) != os.path.getsize(os.path.join(inputs_dir, path)):
            raise SystemExit(f"run_bench.sh: tavrin changed the size of {path}")
        rewritten.add(in_place)
        copy_of = -1
    if copy_of >= 0:
        copied.add(copy_of)
        lines.append(f"    {{{literal(path)}, 0, 0, {copy_of}, -1}},")
    else:
        symbol = f"floor_blob_{len(blobs)}"
        blobs.append(f"FLOOR_BLOB({symbol}, {literal(after)})")
        lines.append(f"    {{{literal(path)}, {symbol}, {symbol}_end, -1, {in_place}}},")
symbol = f"floor_blob_{len(blobs)}"
blobs.append(f"FLOOR_BLOB({symbol}, {literal(os.path.abspath(console))})")
lines.append(f"    {{0, {symbol}, {symbol}_end, -1, -1}},")

with open(os.path.join(job_dir, "floor_job.h"), "w") as f:
    f.write("/* Written by run_bench.sh from a tavrin run. */\n")
    f.write("\n".join(blobs) + "\n")
    f.write("static const struct floor_input floor_inputs[] = {\n")
    for i, name in enumerate(floor_inputs):
        # The strictest floor streams the configuration file, whose bytes no
        # output needs again.
        streamed = 1 if name == "fastecho.cfg" else 0
        if streamed and i in copied:
            raise SystemExit(f"run_bench.sh: an output is a copy of {name}")
        f.write(f"    {{{literal(name)}, {1 if i in rewritten else 0}, {streamed}}},\n")
    f.write("};\nstatic const struct floor_output floor_outputs[] = {\n")
    f.write("\n".join(lines) + "\n};\n")
EOF
}

# Compiles bench/floor.c for the case in $1 into $2, with the flags after.
build_floor() {
  local case_dir=$1 program=$2
  shift 2
  cc -O2 -static "$@" -I"$case_dir/floor" -o "$program" "$root/bench/floor.c" \
    2> "$program.cc.log" ||
    die "cannot compile the floor: $(head -n 20 "$program.cc.log")"
}

# Runs the floor $2 on a fresh copy of the inputs in $1/$3: it must leave the
# files tavrin left and print tavrin's console bytes.
check_floor() {
  local case_dir=$1 program=$2 name=$3
  cp -r "$case_dir/inputs" "$case_dir/$name"
  run_to_finish "$case_dir/$name" "$case_dir/$name.console" "$program"
  diff -r "$case_dir/ref" "$case_dir/$name" > /dev/null ||
    die "the floor $program left other files than tavrin ($case_dir/ref, $case_dir/$name)"
  cmp -s "$case_dir/tavrin.console" "$case_dir/$name.console" ||
    die "the floor $program printed other console bytes than tavrin"
}

# Runs the other build $2 on a fresh copy of the inputs in $1: it must leave
# the files tavrin left. Its console bytes are not compared: they name the
# time it was built.
check_against() {
  local case_dir=$1 program=$2
  cp -r "$case_dir/inputs" "$case_dir/check-against"
  run_to_finish "$case_dir/check-against" "$case_dir/check-against.console" "$program"
  diff -r "$case_dir/ref" "$case_dir/check-against" > /dev/null ||
    die "$program left other files than tavrin ($case_dir/ref, $case_dir/check-against)"
}

# Puts a case's run directory back to a fresh copy of its inputs' state.
restore_inputs() {
  local case_dir=$1
  cp "$case_dir/inputs/fastecho.dat" "$case_dir/run/fastecho.dat"
  rm -f "$case_dir/run/fastecho.\$\$\$"
}

# The median of three peak resident set sizes in KiB.
peak_kib() {
  local case_dir=$1 program=$2 values=()
  for _ in 1 2 3; do
    restore_inputs "$case_dir"
    (cd "$case_dir/run" && /usr/bin/time -f %M -o "$case_dir/peak" "$program" > /dev/null) ||
      die "$program failed under /usr/bin/time in $case_dir/run"
    values+=("$(tail -n 1 "$case_dir/peak")")
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n 2p
}

# strace -c -f of one run; prints the summary's path.
count_calls() {
  local case_dir=$1 program=$2 name=$3
  restore_inputs "$case_dir"
  (cd "$case_dir/run" && strace -c -f -o "$case_dir/$name.strace" "$program" > /dev/null) ||
    die "strace of $program failed in $case_dir/run"
  echo "$case_dir/$name.strace"
}

# One case: a system (its inputs in $out_dir/$system/inputs), with or without
# the reset.
bench_case() {
  local system=$1 reset=$2 label=$3
  local variant=reports
  [[ $reset == NO ]] || variant=reset
  local case_dir=$out_dir/$system-$variant
  rm -rf "$case_dir"
  mkdir -p "$case_dir/floor"
  cp -r "$out_dir/$system/inputs" "$case_dir/inputs"
  sed -i "s/^ResetData=NO\r\$/ResetData=$reset\r/" "$case_dir/inputs/tavrin.ini"
  tr -d '\r' < "$case_dir/inputs/tavrin.ini" | grep -qx "ResetData=$reset" ||
    die "could not set ResetData=$reset in $case_dir/inputs/tavrin.ini"

  cp -r "$case_dir/inputs" "$case_dir/ref"
  run_to_finish "$case_dir/ref" "$case_dir/tavrin.console" "$tavrin"
  write_floor_job "$case_dir/inputs" "$case_dir/ref" "$case_dir/floor" "$case_dir/tavrin.console"
  local floor=$case_dir/floor/floor strict=$case_dir/floor/strict
  build_floor "$case_dir" "$floor"
  build_floor "$case_dir" "$strict" -DFLOOR_STRICT
  check_floor "$case_dir" "$floor" check
  check_floor "$case_dir" "$strict" check-strict
  [[ -z $against ]] || check_against "$case_dir" "$against"

  cp -r "$case_dir/inputs" "$case_dir/run"
  local tavrin_peak floor_peak strict_peak
  tavrin_peak=$(peak_kib "$case_dir" "$tavrin")
  floor_peak=$(peak_kib "$case_dir" "$floor")
  strict_peak=$(peak_kib "$case_dir" "$strict")

  # The other build's column comes last, after cat's where cat runs.
  local fresh=() cat_command=() against_command=()
  if [[ $reset == YES ]]; then
    fresh=(--restore fastecho.dat "$case_dir/inputs/fastecho.dat" --remove 'fastecho.$$$')
  else
    cat_command=(-- "$(command -v cat)" fastecho.cfg fastecho.dat)
  fi
  [[ -z $against ]] || against_command=(-- "$against")
  (cd "$case_dir/run" && "$pair_timer" "$rounds" "$warmup" "${fresh[@]}" \
    -- "$tavrin" -- "$floor" -- "$strict" "${cat_command[@]}" "${against_command[@]}") \
    > "$case_dir/times.tsv" || die "timing failed in $case_dir/run"

  local tavrin_calls="" floor_calls=""
  if ((syscalls)); then
    tavrin_calls=$(count_calls "$case_dir" "$tavrin" tavrin)
    floor_calls=$(count_calls "$case_dir" "$floor" floor)
  fi

  python3 - "$label" "$case_dir" "$tavrin_peak" "$floor_peak" "$strict_peak" \
    "$tavrin_calls" "$floor_calls" "$against" << 'EOF'
import os, statistics, sys

label, case_dir, tavrin_peak, floor_peak, strict_peak, tavrin_calls, floor_calls, against = \
    sys.argv[1:9]
MiB = 1024 * 1024

def duration(seconds):
    return f"{seconds * 1e3:.2f} ms" if seconds >= 1e-3 else f"{seconds * 1e6:.0f} us"

rows = [[float(x) for x in line.split("\t")] for line in open(os.path.join(case_dir, "times.tsv"))]
against_rows = []
if against:
    against_rows = [[r[-1], r[1], r[2]] for r in rows]
    rows = [r[:-1] for r in rows]
medians = [statistics.median(column) for column in zip(*rows)]
inputs = sum(os.path.getsize(os.path.join(case_dir, "inputs", name))
             for name in ("fastecho.cfg", "fastecho.dat"))
tavrin_bytes, floor_bytes, strict_bytes = (int(kib) * 1024
                                           for kib in (tavrin_peak, floor_peak, strict_peak))

def ratio_line(name, column, rows=rows, who="tavrin"):
    ratios = sorted(r[0] / r[column] for r in rows)
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    print(f"  {who} / {name} {statistics.median(ratios):.2f} (median of {len(ratios)} pairs; "
          f"middle half {quartiles[0]:.2f} to {quartiles[2]:.2f})")

print(f"{label}:")
ratio_line("static floor", 1)
ratio_line("strictest floor", 2)
if against_rows:
    ratio_line("static floor", 1, against_rows, "against")
    ratio_line("strictest floor", 2, against_rows, "against")
    ratio_line("against", 1, [[r[0], a[0]] for r, a in zip(rows, against_rows)])
times = (f"  tavrin {duration(medians[0])}, static floor {duration(medians[1])}, "
         f"strictest {duration(medians[2])}")
if len(medians) > 3:
    times += f", cat {duration(medians[3])} (tavrin / cat {medians[0] / medians[3]:.1f})"
print(times + f" (medians of {len(rows)} runs each)")
print(f"  peak memory: tavrin {tavrin_bytes / MiB:.2f} MiB, static floor "
      f"{floor_bytes / MiB:.2f} MiB (difference {(tavrin_bytes - floor_bytes) / MiB:+.2f} MiB), "
      f"strictest {strict_bytes / MiB:.2f} MiB; inputs + 4 MiB = {inputs / MiB + 4:.2f} MiB")

def calls(path):
    counts = {}
    for line in open(path):
        fields = line.split()
        if len(fields) >= 5 and fields[3].isdigit():
            counts[fields[-1]] = int(fields[3])
    total = counts.pop("total", 0)
    top = sorted(counts.items(), key=lambda kv: -kv[1])[:5]
    return f"{total} (" + ", ".join(f"{k} {v}" for k, v in top) + ")"

if tavrin_calls:
    print(f"  system calls: tavrin {calls(tavrin_calls)}")
    print(f"                floor {calls(floor_calls)}")
EOF
}

check_tools
mkdir -p "$out_dir"
build

echo "tavrin benchmark ($( ((quick)) && echo quick || echo full ), $rounds rounds)," \
  "$(nproc) CPUs, $(uname -sr)"
[[ -z $against ]] || echo "against: $against"
bench_system() {
  local system=$1 label=$2
  shift 2
  rm -rf "${out_dir:?}/$system"
  mkdir -p "$out_dir/$system"
  "$make_sample" "$out_dir/$system/inputs" "$@" || die "make_sample $* failed"
  bench_case "$system" NO "$label, five reports"
  bench_case "$system" YES "$label, five reports and the reset"
}
bench_system largest "largest (4096 areas, 1024 links, all pass-through)" \
  --areas 4096 --links 1024 --all-pass-through --seed 1
bench_system hub "typical hub (2000 areas, 100 links, a quarter pass-through)" \
  --areas 2000 --links 100 --seed 1
bench_system sample "the sample (make_sample's own, as the README runs it)"
echo "timings, floors and scratch systems in $out_dir"
