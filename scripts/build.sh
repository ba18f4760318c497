#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, RelWithDebInfo), TUNORA_JOBS compile
# jobs at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
configure_preset default build
cmake --build --preset default -j "$JOBS"
