#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zolt! with FILE.ged or the sample tree.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
if [ -x build/shell/zolt ]; then
  exec build/shell/zolt "$@"
fi
echo "Zolt! built its record model and services; the main window is not part of this build yet."
