#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments go to the program
# (a media file or playlist to open and play). TUNORA_JOBS: compile jobs at once (default:
# one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running on Qt's offscreen platform (set DISPLAY to see the windows)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/tunoraBroadcast "$@"
