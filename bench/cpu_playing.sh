#!/usr/bin/env bash
# Runs cpu_playing with its windows on a virtual display (Xvfb with openbox) and the audio
# into a fake sink that keeps time, then profiles the cross-fading phase with perf when perf
# is installed. Usage: bench/cpu_playing.sh [build folder] [seconds per phase]
set -euo pipefail
BUILD="${1:-build}"
SECONDS_PER_PHASE="${2:-10}"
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

"$BIN" --seconds "$SECONDS_PER_PHASE"

if command -v perf >/dev/null; then
  DATA="$(mktemp -d)/perf.data"
  echo
  echo "where the time goes while cross-fading (perf, own process, all threads):"
  if perf record -q -F 499 -g -o "$DATA" -- "$BIN" --seconds "$SECONDS_PER_PHASE" \
    --only crossfading >/dev/null 2>&1; then
    perf report -i "$DATA" --no-children --sort dso,symbol --stdio 2>/dev/null |
      grep -E '^ +[0-9]' | head -40
  else
    echo "perf could not record here"
  fi
  rm -rf "$(dirname "$DATA")"
fi
