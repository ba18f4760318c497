#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/
# and runs every test through CTest under them. Leaks are suppressed only where they belong to
# the libraries underneath (tests/sanitizers/lsan.supp). TUNORA_JOBS compile jobs and tests
# run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/install-deps.sh
configure_preset sanitize build-sanitize
cmake --build --preset sanitize -j "$JOBS"
ctest --preset sanitize -j "$JOBS"
