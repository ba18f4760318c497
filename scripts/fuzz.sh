#!/usr/bin/env bash
# Builds every fuzz target in tests/fuzz as a libFuzzer program (clang, address and
# undefined-behaviour checks) in build-fuzz/ and runs each one for a fixed number of inputs,
# starting from the seeds its CTest driver runs. Prints one line per target and exits non-zero
# when any target found a crash, a hang, a leak or a sanitizer report.
#
#   scripts/fuzz.sh [runs per target]   (default 1000000)
#
# Environment: FUZZ_TARGETS (names, space separated; default all), FUZZ_JOBS (targets run at
# once, each at low priority; default 3), FUZZ_TIMEOUT (seconds one input may take before it
# counts as a hang; default 10), FUZZ_MAX_LEN (longest input in bytes; default 8192: room
# for a line past the 4096-byte path limit and the lines around it), BUILD_JOBS (compile jobs;
# default 3). Crash inputs and logs go to build-fuzz/fuzz-runs/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS="${1:-1000000}"
JOBS="${FUZZ_JOBS:-3}"
TIMEOUT="${FUZZ_TIMEOUT:-10}"
MAX_LEN="${FUZZ_MAX_LEN:-8192}"

scripts/install-deps.sh
# The compiler and its libFuzzer and sanitizer runtimes, needed here only.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${FUZZ_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD=build-fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTUNORA_FUZZ=ON -DTUNORA_BUILD_BENCH=OFF >/dev/null

# Every fuzz target the build knows: each has a libFuzzer program and a driver that writes
# its seeds.
mapfile -t ALL < <(ninja -C "$BUILD" -t targets all |
  sed -n 's/^\(fuzz_[a-z0-9_]*\)_driver: phony$/\1/p' | sort -u)
read -r -a TARGETS <<<"${FUZZ_TARGETS:-${ALL[*]}}"
if [ ${#TARGETS[@]} -eq 0 ]; then
  echo "no fuzz targets found" >&2
  exit 1
fi
build_list=()
for t in "${TARGETS[@]}"; do build_list+=("$t" "${t}_driver"); done
cmake --build "$BUILD" -j "${BUILD_JOBS:-3}" --target "${build_list[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# Some targets write inputs to files, and some sync them: in memory that costs nothing.
FUZZ_TMP="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
export TMPDIR="$FUZZ_TMP"
trap 'rm -rf "$FUZZ_TMP"' EXIT

OUT="$BUILD/fuzz-runs"
run_one() {
  local t="$1" dir="$OUT/$1"
  # Only this target's earlier run goes: the others' results stay for the report.
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  "$BUILD/tests/fuzz/${t}_driver" --write-corpus "$dir/seeds" >/dev/null
  local start end status=0
  start=$(date +%s)
  nice "$BUILD/tests/fuzz/$t" -runs="$RUNS" -timeout="$TIMEOUT" -max_len="$MAX_LEN" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" \
    >"$dir/log" 2>&1 || status=$?
  end=$(date +%s)
  local execs findings
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  findings=$(ls "$dir/artifacts" | tr '\n' ' ')
  printf '%-20s exit %-3s %9s inputs  %5ss  coverage %-6s %s\n' "$t" "$status" "${execs:-?}" \
    "$((end - start))" "$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)" \
    "${findings:+findings: $findings}" >"$dir/summary"
  cat "$dir/summary"
}
export -f run_one
export BUILD OUT RUNS TIMEOUT MAX_LEN

echo "runs per target: $RUNS, $JOBS at once"
start=$(date +%s)
printf '%s\n' "${TARGETS[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}'
echo "all targets in $(($(date +%s) - start)) s"

failed=0
for t in "${TARGETS[@]}"; do
  if ! grep -q ' exit 0 ' "$OUT/$t/summary" || [ -n "$(ls "$OUT/$t/artifacts")" ]; then
    echo "$t: see $OUT/$t/log" >&2
    failed=1
  fi
done
exit $failed
