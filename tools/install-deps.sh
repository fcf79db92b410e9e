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
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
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
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y "${missing[@]}"
