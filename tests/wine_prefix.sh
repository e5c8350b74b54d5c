#!/usr/bin/env bash
# Prepares a wine prefix of our own in the given folder, once, so that the
# user's ~/.wine is neither needed nor touched. Mono and Gecko are not wanted
# by a console program.
#
#   tests/wine_prefix.sh PREFIX
set -euo pipefail
prefix=$1
if [ ! -f "$prefix/system.reg" ]; then
  echo "== wine prefix: $prefix"
  mkdir -p "$(dirname "$prefix")"
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init
  # The registry files are written when the server ends.
  WINEPREFIX="$prefix" wineserver -w
fi
