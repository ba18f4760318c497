#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, TUNORA_JOBS compile
# jobs and tests at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/install-deps.sh
scripts/build.sh
ctest --preset default -j "$JOBS"
