#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zolt! need.
# Idempotent: does nothing when every package is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxkbcommon-dev
  qt6-translations-l10n
  zlib1g-dev libfontconfig-dev libpugixml-dev libharfbuzz-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei
  qpdf poppler-utils unrtf libwmf-bin
  libemf2svg-dev libwmf-dev libjpeg-dev libpng-dev libexpat1-dev
  fonts-urw-base35 libxml2-utils
  xdg-utils libsodium-dev desktop-file-utils shared-mime-info libssl3
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-libav libsane-dev qt6-pdf-dev
  qt6-webengine-dev qt6-webchannel-dev libjs-leaflet
  chromium
  xvfb xauth openbox icewm x11-apps
)

# Installed counts as present while dpkg still has triggers of it to run (another
# apt run finishing): "install ok triggers-pending" is as usable as "installed".
installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null |
    grep -Eq '^(install|hold) ok (installed|triggers-pending|triggers-awaited)$'
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Please install these packages as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an automatic upgrade, a second terminal) may hold the package
# lock: wait for it a few minutes rather than fail. apt-get waits for the dpkg
# lock itself, saying so each second; the lock of the package lists it does not
# wait for, so the update is tried again while that one is held.
LOCK_WAIT=300
APT=("${SUDO[@]}" apt-get -o "DPkg::Lock::Timeout=$LOCK_WAIT")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
waited=0
until "${APT[@]}" update 2>"$log"; do
  if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$LOCK_WAIT" ]; then
    cat "$log" >&2
    exit 1
  fi
  echo "Another package manager run holds the package lists; waiting for it (${waited}s of ${LOCK_WAIT}s)..." >&2
  sleep 5
  waited=$((waited + 5))
done
cat "$log" >&2
"${APT[@]}" install -y "${missing[@]}"
