#!/usr/bin/env bash
# Saves a PNG of each window of Typarium at device pixel ratios 1 and 2, from a private home
# whose library holds the fonts of FONT_FOLDER:
#   devtools/screenshots/screenshots.sh BUILD_DIR OUTPUT_FOLDER FONT_FOLDER
set -euo pipefail
build=$(realpath "$1")
output=$(realpath -m "$2")
fonts=$(realpath "$3")
tool="$build/devtools/screenshots/typarium_screenshots"
mkdir -p "$output"

for scale in 1 2; do
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  cat > "$home/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir prefix="xdg">fonts</dir>
  <cachedir>$home/.cache/fontconfig</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
  # A desktop's screen at every scale (the offscreen platform's own is 800 x 600): windows
  # open fitted to the screen they open on.
  cat > "$home/screen.json" <<SCREEN
{"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": $((1680 * scale)), "height": $((1050 * scale)),
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
SCREEN
  env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
      XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
      FONTCONFIG_FILE="$home/fonts.conf" QT_QPA_PLATFORM="offscreen:configfile=$home/screen.json" QT_SCALE_FACTOR="$scale" \
      QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox" \
      dbus-run-session -- "$tool" "$output" "$fonts"
  rm -rf "$home"
  trap - EXIT
done
