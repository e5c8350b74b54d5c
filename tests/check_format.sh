#!/usr/bin/env bash
# Every C++ file of the tree as clang-format writes it with the .clang-format
# at the top: prints each place that differs and fails. The layout depends on
# the version; the tree is kept in that of clang-format 14.
#
#   tests/check_format.sh        check
#   tests/check_format.sh --fix  rewrite the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}

version=$("$format" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$version" != 14 ]; then
  echo "check_format.sh: $format is version ${version:-unknown}; the tree is formatted by 14" >&2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
else
  "$format" --dry-run --Werror "${files[@]}"
  echo "check_format.sh: ${#files[@]} files as clang-format writes them"
fi
