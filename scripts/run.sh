#!/usr/bin/env bash
# Installs what is missing, builds Typarium (Release) with the programs beside it and starts it
# with your own library, opening the files and folders given.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session." >&2
  exit 2
fi

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-release}
JOBS=${JOBS:-$(nproc)}
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTYPARIUM_BUILD_TESTS=OFF
fi
# The application and the programs beside it: the privileged helper of the Tools menu, the
# keeper of a locked font folder, the host plug-ins package with its command-line installer,
# and the updater of a copy in your own folders.
cmake --build "$BUILD_DIR" -j "$JOBS" --target typarium typarium-privhelper typarium-vaultkeep \
  plugsmith typarium_pluginpackage typarium-updater

# Paths are made absolute here; the running Typarium may have another working folder.
files=()
for file in "$@"; do
  if [ -e "$file" ]; then
    files+=("$(realpath -- "$file")")
  else
    files+=("$file")
  fi
done
exec "$BUILD_DIR/app/typarium" "${files[@]}"
