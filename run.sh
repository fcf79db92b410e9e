#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zolt! with FILE.ged or the sample tree.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to show Zolt!'s windows on (DISPLAY is not set)." >&2
  echo "Without one, start it on a virtual display: xvfb-run -a ./run.sh [FILE.ged]" >&2
  exit 1
fi
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
if [ ! -x build/shell/zolt ]; then
  echo "Zolt! built its libraries, but not the program build/shell/zolt."
  exit 1
fi
# A new user (no file given, no last file remembered) gets the sample family,
# copied into the user's data folder first.
if [ $# -eq 0 ]; then
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/Quor/Zolt.conf"
  if ! grep -qs '^LastGedcomFile=..*' "$conf"; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/Quor/Zolt"
    if mkdir -p "$data" && cp -n resources/sample/sample-family.ged "$data/" 2>/dev/null ||
       [ -f "$data/sample-family.ged" ]; then
      exec build/shell/zolt "$data/sample-family.ged"
    fi
    echo "run.sh: the sample family could not be copied to $data; starting without it." >&2
  fi
fi
exec build/shell/zolt "$@"
