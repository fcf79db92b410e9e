#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
export QT_QPA_PLATFORM=offscreen

# As root, files that cannot be written do not exist; the tests of those failures run
# as an unprivileged user where one can reach the test program (first, so that the
# summary of the whole run comes last).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
  unprivileged=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
  # Each test program with the tests that skip as root.
  runs=(
    "tests_gedcom|HeldFileTest.FilesThatCannotBeWrittenAreNotHeld:FileWriterTest.ANewVersionThatCannotBeHeldIsStillSaved:FailedSaveTest.ReadOnlyFolder"
    "tests_designer|GraphFormTest.ReadOnlyFolderGivesOneMessage:LayoutFilesTest.ReadOnlyLayoutFolderKeepsTheOldFile"
    "tests_platform|PluginFilesTest.*"
    "tests_shell|PluginLibTest.*:PluginShellTest.*"
  )
  scratch="$(mktemp -d)"
  chmod 1777 "$scratch"
  trap 'rm -rf "$scratch"' EXIT
  for run in "${runs[@]}"; do
    program="$PWD/build/tests/${run%%|*}"
    if "${unprivileged[@]}" test -x "$program"; then
      "${unprivileged[@]}" env TMPDIR="$scratch" HOME="$scratch" "$program" --gtest_filter="${run#*|}"
    else
      echo "The unprivileged user cannot reach $program: its write-failure tests stay skipped."
    fi
  done
fi

ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"
