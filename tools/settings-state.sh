#!/usr/bin/env bash
# Prints the state of FOLDER, one line per thing in it, sorted: "<sha256>  <path>"
# for a file, "<kind>  <path>" for anything else. Nothing when FOLDER is missing.
# test.sh compares the state of the user's settings before and after a run.
set -euo pipefail
folder="$1"
[ -e "$folder" ] || exit 0
find "$folder" \( -type f -exec sha256sum {} + \) -o \( ! -type f -printf '%y  %p\n' \) | sort
