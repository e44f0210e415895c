#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
# Warnings are errors in both builds of this command; a folder configured before that gets it.
werror() {
  grep -qx 'TYPARIUM_WERROR:BOOL=ON' "$1/CMakeCache.txt" || cmake -B "$1" -DTYPARIUM_WERROR=ON >/dev/null
}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTYPARIUM_BUILD_BENCH=ON \
    -DTYPARIUM_WERROR=ON
fi
werror "$BUILD_DIR"
# A compile that stops without a word (killed from outside, as twice seen on a busy machine)
# gets one more build; one that fails for its source fails again and prints why.
build() {
  cmake --build "$1" -j "$JOBS" || {
    echo "test.sh: building $1 again after a step that failed" >&2
    cmake --build "$1" -j "$JOBS"
  }
}
build "$BUILD_DIR"

# The clang build, in one folder configured here: every product target (the application, its
# libraries, the plug-ins, the tools) and every fuzz target, the instrumented ones with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that a source clang refuses where gcc
# accepts it fails this command the day it is written; each fuzz target then replays the
# inputs kept for it. It is built without optimisation, in half the time a Release build
# takes, and the kept inputs run in seconds all the same (fuzzing runs use a Release build,
# see tests/fuzz/CMakeLists.txt).
CLANG_BUILD_DIR=${CLANG_BUILD_DIR:-${FUZZ_BUILD_DIR:-build-fuzz}}
if [ ! -f "$CLANG_BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$CLANG_BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=None \
    -DTYPARIUM_BUILD_FUZZERS=ON -DTYPARIUM_BUILD_TESTS=OFF -DTYPARIUM_WERROR=ON
fi
werror "$CLANG_BUILD_DIR"
build "$CLANG_BUILD_DIR"
/usr/bin/python3 tests/fuzz/replay_kept.py "$CLANG_BUILD_DIR" "$JOBS"

# The tests' private homes go on a memory file system when one with room is at hand: each
# test writes its library with the syncs a user's library gets, and on a busy disk those
# syncs were most of the tests' time.
if [ -z "${TMPDIR:-}" ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] \
  && [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt 2000000 ] \
  && ! findmnt -no OPTIONS --target /dev/shm | tr , '\n' | grep -qx noexec; then
  TMPDIR=$(mktemp -d /dev/shm/typarium-tests.XXXXXX)
  # Open to all as /tmp is: the privileged helper's tests read as another user below it.
  chmod 1777 "$TMPDIR"
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi

# Twice as many tests as cores: most of them wait on their programs' windows, buses and
# peers about a third of the time.
cd "$BUILD_DIR"
ctest --output-on-failure -j "$((JOBS * 2))" --timeout 900
