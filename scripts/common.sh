# Sourced by the build and test scripts.

# JOBS: how many compile or test jobs run at once. TUNORA_JOBS asks for fewer (or more) than
# the default, one per core.
JOBS="${TUNORA_JOBS:-$(nproc)}"
if ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "TUNORA_JOBS must be a whole number above 0, not '$JOBS'" >&2
  exit 2
fi

# configure_preset <preset> <build folder>: configures the folder when it has not been, or
# when the presets changed since. Otherwise the build itself runs CMake again whenever a
# CMakeLists.txt changes, so an unchanged tree costs no configure step.
configure_preset() {
  local preset="$1" dir="$2"
  # Touched after each configure here: CMake leaves an unchanged cache file as it was.
  local stamp="$dir/CMakeFiles/configured-from-presets"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$dir/build.ninja" ] || [ ! -f "$stamp" ] ||
    [ CMakePresets.json -nt "$stamp" ]; then
    cmake --preset "$preset" >/dev/null
    touch "$stamp"
  fi
}
