#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Typarium needs.
# Idempotent and non-interactive; installs only what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain; the sanitizers' and libFuzzer's runtimes of the fuzz build, which clang only
  # recommends
  cmake g++ ninja-build ccache pkg-config clang libclang-rt-dev
  # a faster linker than ld.bfd for the many test programs (used when installed)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # application framework
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev
  # the web preview: web view, font scheme and the page bridge
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  # libraries
  libsqlite3-dev libxml2-dev zlib1g-dev libplist-dev libssl-dev
  # the host plug-ins' core talks to the application over the session bus without Qt
  libdbus-1-dev
  # the Illustrator plug-in reads the XMP packets of AI and PDF files
  libexempi-dev libexempi8
  libfontconfig-dev libfreetype-dev libharfbuzz-dev libarchive-dev libgif-dev libqpdf-dev
  qtkeychain-qt6-dev libx11-dev qt6-image-formats-plugins
  # another program's window brought to the front through the window manager
  libxcb1-dev
  # keyboard layouts: xkbcommon with its layout data and the Compose tables (dead keys)
  libxkbcommon-dev xkb-data libx11-data
  # default handler for font files
  xdg-utils
  # the privileged helper of the Tools menu runs through pkexec, which asks polkit's daemon
  pkexec polkitd
  # the Debian package: dpkg-shlibdeps computes its dependencies
  dpkg-dev
  # test tools
  python3 python3-fonttools python3-fontforge fontforge t1utils eot-utils unrtf python3-psd-tools
  sqlite3 fontconfig dbus unicode-data python3-gi gnome-keyring
  libharfbuzz-bin poppler-utils qpdf
  # X11 bitmap fixtures (bdftopcf, fonttosfnt); apt-get download and dpkg-deb unpack the
  # font packages the corpus tests read without installing them
  xfonts-utils apt dpkg
  # checks of the desktop entry and metainfo; the icon's PNG sizes
  desktop-file-utils appstream librsvg2-bin
  # the global hot key test: a private X server and key presses sent to it
  xvfb xdotool
  # the accessibility tree as a screen reader reads it (the bus launcher and its registry)
  at-spi2-core python3-pyatspi
  # a bus name held for an instance that is gone, as the start-up test leaves it
  python3-dbus
  # the window benchmarks: a window manager on their X server, input through XTest and the
  # first frame of a window seen through the Damage extension
  openbox libxtst-dev libxdamage-dev
  # a store that never answers, over HTTP/2 as well as HTTP/1.1
  python3-h2
  # language names of the language database
  iso-codes
  # corpus fonts for the larger real-world runs
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35 fonts-font-awesome fonts-noto-core
  # the reader's corpus test: names only in Windows records, large cmap subtables, class
  # kerning of millions of pairs, Type 1 fonts with AFM kerning
  fonts-cantarell fonts-unfonts-core fonts-junicode
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package run (a second checkout setting up, the system's own updates) holds the
# lock for a while: wait for it rather than fail.
LOCK_WAIT=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${LOCK_WAIT[@]}" update -qq
$SUDO apt-get "${LOCK_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
