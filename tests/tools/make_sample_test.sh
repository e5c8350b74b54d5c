#!/usr/bin/env bash
# make_sample as a user meets it: its options, and the tavrin.ini it writes,
# which must be the installed sample byte for byte.
#
#   make_sample_test.sh MAKE_SAMPLE SAMPLE_SETTINGS
set -euo pipefail
make_sample=$1
settings=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Each case: expected exit code, where the usage goes, then the arguments.
expect() {
  local code=$1 stream=$2
  shift 2
  local actual=0
  "$make_sample" "$@" >out 2>err || actual=$?
  [ "$actual" = "$code" ] || fail "make_sample $*: exit code $actual, expected $code"
  grep -q '^usage: make_sample DIR' "$stream" || fail "make_sample $*: no usage line on $stream"
  if [ -n "$(ls -A | grep -vx -e out -e err)" ]; then
    fail "make_sample $*: wrote $(ls -A | grep -vx -e out -e err | tr '\n' ' ')"
    find . -mindepth 1 -maxdepth 1 ! -name out ! -name err -exec rm -rf {} +
  fi
}
expect 0 out --help
expect 0 out -h
expect 2 err
expect 2 err --areas
expect 2 err --bogus
expect 2 err -x sample
expect 2 err sample --bogus
expect 2 err sample --areas 0
expect 2 err sample --links

"$make_sample" sample >/dev/null || fail "make_sample sample failed"
for name in fastecho.cfg fastecho.dat; do
  [ -s "sample/$name" ] || fail "make_sample sample wrote no $name"
done
cmp "$settings" sample/tavrin.ini || fail "sample/tavrin.ini is not $settings"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "make_sample: options and sample settings as expected"
