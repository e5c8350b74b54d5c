#!/usr/bin/env bash
# The folders of the program include one way, downward:
#   main.cpp -> run -> areas -> report -> fastecho -> base -> platform
# A folder may include its own headers and those of any folder below it,
# never one above; platform includes nothing of ours. main.cpp includes the
# run sequence only. Beside them, the FastEcho fixture builder in fixture/
# includes nothing of the program (its writers must not share the decoders
# they test), and tools/ builds on the fixture alone. Prints every include
# that breaks the rule.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

layers=(platform base fastecho report areas run)
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

status=0
for folder in "${layers[@]}"; do
  own=$(rank "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      target=${included%%/*}
      allowed=$(rank "$target")
      if [ "$included" = "$target" ] || [ "$allowed" -lt 0 ] || [ "$allowed" -gt "$own" ]; then
        echo "$file includes \"$included\": $folder may include only folders below it"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done

# A folder beside the layers: the folders it may include. A bare name that
# ends in .inc is made by the build into a folder of its own (tools' sample
# settings) and may be included too.
check_beside() {
  local folder=$1 allowed=$2 file included
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      if [[ $included != */* && $included == *.inc ]]; then continue; fi
      if [[ " $allowed " == *" ${included%%/*} "* && $included == */* ]]; then continue; fi
      echo "$file includes \"$included\": $folder may include only $allowed"
      status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
}
check_beside fixture "fixture"
check_beside tools "fixture"

while IFS= read -r included; do
  if [ "$included" != "run/run_sequence.h" ]; then
    echo "main.cpp includes \"$included\": it calls the run sequence and nothing else"
    status=1
  fi
done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' main.cpp)

if [ "$status" -eq 0 ]; then echo "includes run one way"; fi
exit "$status"
