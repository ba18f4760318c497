#!/usr/bin/env bash
# What a build costs when nothing has changed, a few rounds: scripts/build.sh as it is, and
# a configure step followed by the build (as after a CMakeLists.txt edit that changes
# nothing). Prints each round's seconds and the steps the build ran: an unchanged tree should
# run no compile or link step and scripts/build.sh should take a second or two; a step that
# runs every time (a file the configure step rewrites, a command without outputs) shows here
# by name. Exits non-zero when any step ran.
#   bench/noop_build.sh [rounds]   (default 3; uses build/, the default preset)
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS="${1:-3}"
source scripts/common.sh
echo "bringing build/ up to date first"
scripts/build.sh >/dev/null

status=0
# measure <label> <command...>: runs the command, prints its seconds and the steps it ran.
measure() {
  local label="$1"
  shift
  local start end output steps
  start=$(date +%s.%N)
  output=$("$@")
  end=$(date +%s.%N)
  steps=$(printf '%s\n' "$output" | grep -E '^\[[0-9]+/[0-9]+\]' |
    grep -vE 'Re-checking globbed directories|Automatic MOC' || true)
  printf '  %-28s %6.2f s, %s compile or link step(s)\n' "$label" "$(echo "$end - $start" | bc)" \
    "$(printf '%s' "$steps" | grep -c . || true)"
  if [ -n "$steps" ]; then
    printf '%s\n' "$steps" | sed 's/^/    /'
    status=1
  fi
}
configure_and_build() {
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$JOBS"
}
for round in $(seq "$ROUNDS"); do
  echo "round $round"
  measure "scripts/build.sh" scripts/build.sh
  measure "configure, then build" configure_and_build
done
exit $status
