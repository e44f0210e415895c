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
cmake --build "$BUILD_DIR" -j "$JOBS"

# The fuzz build with the clang installed above: configured, one small fuzz target built, the
# preview-reply target too (its library lists its sources by hand, so a source the wire code
# comes to need is missed only at its link), and the sources that clang 14 may refuse where gcc
# accepts them read by clang (see tests/fuzz/CMakeLists.txt).
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$FUZZ_BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DTYPARIUM_BUILD_FUZZERS=ON -DTYPARIUM_BUILD_TESTS=OFF -DTYPARIUM_WERROR=ON
fi
werror "$FUZZ_BUILD_DIR"
cmake --build "$FUZZ_BUILD_DIR" -j "$JOBS" --target fuzz_mtx fuzz_previewreply
/usr/bin/python3 tests/fuzz/clang_check.py "$FUZZ_BUILD_DIR" "$JOBS"

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 900
