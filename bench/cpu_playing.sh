#!/usr/bin/env bash
# Runs cpu_playing with its windows on a virtual display (Xvfb with openbox) and the audio
# into a fake sink that keeps time, then profiles the stopped and cross-fading phases with perf
# when perf is installed. Usage: bench/cpu_playing.sh [build folder] [seconds per phase] [rounds]
set -euo pipefail
BUILD="${1:-build}"
SECONDS_PER_PHASE="${2:-10}"
ROUNDS="${3:-3}"
BIN="$BUILD/bench/cpu_playing"
[ -x "$BIN" ] || { echo "build $BIN first" >&2; exit 1; }

DISPLAY_NUMBER=97
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
WM_PID=""
cleanup() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb
export TUNORA_AUDIO_SINK="${TUNORA_AUDIO_SINK:-fakesink sync=true}"
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break
  sleep 0.1
done
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  sleep 0.5
fi

"$BIN" --seconds "$SECONDS_PER_PHASE" --rounds "$ROUNDS"

if command -v perf >/dev/null; then
  for phase in stopped playing crossfading; do
    WORK="$(mktemp -d)"
    echo
    echo "where the time goes, $phase (perf, this process, all threads, ${SECONDS_PER_PHASE} s):"
    "$BIN" --seconds "$((SECONDS_PER_PHASE + 5))" --rounds 1 --only "$phase" \
      >"$WORK/out" 2>/dev/null &
    PID=$!
    for _ in $(seq 600); do
      grep -q '^measuring' "$WORK/out" && break
      sleep 0.1
    done
    if perf record -q -F 999 -g -p "$PID" -o "$WORK/perf.data" -- sleep "$SECONDS_PER_PHASE" \
      >/dev/null 2>&1; then
      perf report -i "$WORK/perf.data" --no-children --sort dso,symbol --stdio -g none \
        2>/dev/null | awk '/^ +[0-9]/ && shown++ < 25' # reads to the end: no SIGPIPE under pipefail
    else
      echo "perf could not record here"
    fi
    wait "$PID" || true
    rm -rf "$WORK"
  done
fi
