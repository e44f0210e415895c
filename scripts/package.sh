#!/usr/bin/env bash
# Builds the Debian package typarium_VERSION_amd64.deb from this checkout: installs what is
# missing, configures a Release build for /usr with Debian's build flags (hardening), builds
# the programs and packs them with CPack, whose dependencies dpkg-shlibdeps computes.
# BUILD_DIR (default build-package) and JOBS override the build folder and the parallelism;
# TYPARIUM_UPDATE_PUBLIC_KEY passes the key that updates of the plug-ins package are signed with.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-package}
JOBS=${JOBS:-$(nproc)}
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
key=()
if [ -n "${TYPARIUM_UPDATE_PUBLIC_KEY:-}" ]; then
  key=(-DTYPARIUM_UPDATE_PUBLIC_KEY="$TYPARIUM_UPDATE_PUBLIC_KEY")
fi

# Debian's flags for every package: stack protector, fortified functions, read-only
# relocations bound at start. Without -g: the package carries no debugging symbols.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
eval "$(dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTYPARIUM_BUILD_TESTS=OFF -DTYPARIUM_BUILD_BENCH=OFF "${key[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/typarium_*_amd64.deb
