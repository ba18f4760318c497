#!/usr/bin/env bash
# The build and test scripts, run on a copy of themselves with stand-ins for cmake, ctest
# and the package tools that write down how they were called: they run as many jobs at once
# as TUNORA_JOBS asks for, one per core when it is not set, and refuse a value that is not a
# whole number above 0; they configure a build folder only when it has not been configured
# or the presets changed since, so an unchanged tree costs no configure step.
#   scripts-test.sh <source folder>
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/tree/scripts"
cp "$source_dir"/scripts/*.sh "$work/tree/scripts/"
echo '{}' > "$work/tree/CMakePresets.json"

# cmake --preset makes the preset's build folder as CMake would; everything is written down.
cat > "$work/bin/cmake" <<STANDIN
#!/bin/sh
echo "cmake \$*" >> "$work/calls"
if [ "\$1" = --preset ]; then
  case "\$2" in default) dir=build ;; sanitize) dir=build-sanitize ;; *) exit 1 ;; esac
  mkdir -p "\$dir/CMakeFiles" && touch "\$dir/CMakeCache.txt" "\$dir/build.ninja"
fi
STANDIN
printf '#!/bin/sh\necho "ctest $*" >> "%s/calls"\n' "$work" > "$work/bin/ctest"
# Every package is installed; any attempt to install one is a failure of this test.
printf '#!/bin/sh\necho "install ok installed"\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "unexpected: $0 $*" >> "%s/calls"; exit 1\n' "$work" > "$work/bin/apt-get"
cp "$work/bin/apt-get" "$work/bin/sudo"
printf '#!/bin/sh\necho 7\n' > "$work/bin/nproc"
chmod +x "$work/bin/"*

failures=0
# check <what> <script> <TUNORA_JOBS, or "unset"> <expected exit status> <expected calls>
check() {
  local what="$1" script="$2" jobs="$3" status="$4" expected="$5"
  : > "$work/calls"
  local -a env_args=(PATH="$work/bin:$PATH")
  if [ "$jobs" = unset ]; then
    env_args=(-u TUNORA_JOBS "${env_args[@]}")
  else
    env_args+=(TUNORA_JOBS="$jobs")
  fi
  env "${env_args[@]}" bash "$work/tree/scripts/$script" > "$work/out" 2>&1
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$work/calls")" != "$expected" ]; then
    echo "FAIL: $what: $script with TUNORA_JOBS=$jobs: exit $got (expected $status)"
    echo "  calls:"; sed 's/^/    /' "$work/calls"
    echo "  expected:"; printf '%s\n' "$expected" | sed 's/^/    /'
    echo "  output:"; sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
  fi
}

for bad in 0 -1 abc 2x " 3" "4 5"; do
  for script in build.sh test.sh test-sanitizers.sh; do
    check "refused" "$script" "$bad" 2 ""
  done
done
check "first build" build.sh 3 0 "cmake --preset default
cmake --build --preset default -j 3"
check "unchanged tree" build.sh unset 0 "cmake --build --preset default -j 7"
check "set but empty is as good as unset" build.sh "" 0 "cmake --build --preset default -j 7"
check "tests" test.sh 2 0 "cmake --build --preset default -j 2
ctest --preset default -j 2"
# The tree was configured a while ago; the presets change now.
find "$work/tree/build" -exec touch -d "@$(($(date +%s) - 120))" {} +
touch "$work/tree/CMakePresets.json"
check "presets changed" test.sh unset 0 "cmake --preset default
cmake --build --preset default -j 7
ctest --preset default -j 7"
check "presets unchanged since" test.sh unset 0 "cmake --build --preset default -j 7
ctest --preset default -j 7"
rm "$work/tree/build/build.ninja"
check "a configure that stopped half-way" build.sh 4 0 "cmake --preset default
cmake --build --preset default -j 4"
check "sanitizers, first run" test-sanitizers.sh 1 0 "cmake --preset sanitize
cmake --build --preset sanitize -j 1
ctest --preset sanitize -j 1"
check "sanitizers again" test-sanitizers.sh 1 0 "cmake --build --preset sanitize -j 1
ctest --preset sanitize -j 1"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
