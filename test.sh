#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d ../shared/testdata/gedcom ]; then
  echo "test.sh: ../shared/testdata/gedcom is missing beside this checkout; the GEDCOM tests that" >&2
  echo "read the public GEDCOM files will fail (README: \"A fresh checkout\")." >&2
fi
# The settings of the user who runs this (and the folder they are in): no test may
# change them, nor the build; checked at the end.
user_settings="${XDG_CONFIG_HOME:-$HOME/.config}/Quor"
# One line per thing in the folder: "<sha256 or kind>  <path>".
settings_state() { tools/settings-state.sh "$user_settings"; }
settings_before="$(settings_state)"

tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
export QT_QPA_PLATFORM=offscreen

results="$(mktemp -d)"
chmod 755 "$results"
trap 'rm -rf "$results"' EXIT

# Every test program writes its results per shard into $results (see TestMain).
set +e
ZOLT_TEST_RESULTS="$results" ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" |
  tee "$results/ctest.log"
ctest_rc=${PIPESTATUS[0]}
set -e

# Prints "STATUS classname.name" for each test case of the given result files,
# STATUS being passed, failed or skipped.
cases() {
  [ $# -gt 0 ] || return 0
  awk '
    function flush() { if (id != "") print (failed ? "failed" : status), id; id = "" }
    /<testcase / {
      flush()
      n = $0; sub(/.* name="/, "", n); sub(/".*/, "", n)
      c = $0; sub(/.* classname="/, "", c); sub(/".*/, "", c)
      id = c "." n; failed = 0
      status = ($0 ~ /result="skipped"/) ? "skipped" : ($0 ~ /result="completed"/ ? "passed" : "")
      if (status == "") id = ""
    }
    /<failure / { failed = 1 }
    END { flush() }' "$@"
}
count() { local s="$1"; shift; cases "$@" | awk -v s="$s" '$1 == s' | wc -l; }

shopt -s nullglob
root_files=("$results"/*.xml)
passed=$(count passed "${root_files[@]}")
failed=$(count failed "${root_files[@]}")
skipped=$(count skipped "${root_files[@]}")
unprivileged_rc=0

# As root, files that cannot be written do not exist: every test that skipped as
# root runs again as an unprivileged user. The checkout may lie where that user
# cannot go (root's home is closed to others), so the programs and what they reach
# by paths relative to their folder (build/tests/reached-paths.txt) are copied, at
# the same paths and owned by that user, below a folder of this run's own.
if [ "$(id -u)" -eq 0 ] && [ "$skipped" -gt 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
    echo "test.sh: $skipped tests skipped as root, and there is no user \"nobody\" (or no setpriv) to run them." >&2
    exit 1
  fi
  group="$(id -gn nobody)"
  unprivileged=(setpriv --reuid=nobody --regid="$group" --clear-groups)
  scratch=""
  for base in "${TMPDIR:-/tmp}" /tmp /var/tmp; do
    scratch="$(mktemp -d "$base/zolt-unprivileged.XXXXXX" 2>/dev/null)" || continue
    chmod 755 "$scratch"
    "${unprivileged[@]}" test -x "$scratch" && break
    rm -rf "$scratch"
    scratch=""
  done
  if [ -z "$scratch" ]; then
    echo "test.sh: no temporary folder that the user \"nobody\" can enter (tried \$TMPDIR, /tmp, /var/tmp)." >&2
    exit 1
  fi
  trap 'rm -rf "$results" "$scratch"' EXIT
  tree="$scratch/tree"
  home="$scratch/home"
  mkdir -p "$tree" "$home"
  mapfile -t reached < build/tests/reached-paths.txt
  tests_dir="${reached[0]}"
  lost_failed=0
  declare -A filters=()
  for f in "${root_files[@]}"; do
    program="$(basename "$f")"
    program="${program%-*.xml}"
    for c in $(cases "$f" | awk '$1 == "skipped" { print $2 }'); do
      filters[$program]="${filters[$program]:+${filters[$program]}:}$c"
    done
  done
  programs=()
  for program in "${!filters[@]}"; do programs+=("$tests_dir/$program"); done
  for path in "${reached[@]:1}" "${programs[@]}"; do
    [ -e "$path" ] || continue
    mkdir -p "$tree$(dirname "$path")"
    cp -RL "$path" "$tree$path"
  done
  chown -R "nobody:$group" "$tree" "$home"
  echo
  echo "== The tests skipped as root, run again as \"nobody\" (from a copy in $tree)"
  for program in "${!filters[@]}"; do
    path="$tree$tests_dir/$program"
    if ! "${unprivileged[@]}" test -x "$path"; then
      echo "test.sh: the unprivileged user cannot run $path, so the tests that skip as root cannot run." >&2
      exit 1
    fi
    set +e
    "${unprivileged[@]}" env TMPDIR="$home" HOME="$home" timeout 600 "$path" \
      --gtest_filter="${filters[$program]}" --gtest_output="xml:$home/$program.xml"
    rc=$?
    set -e
    [ "$rc" -eq 0 ] || unprivileged_rc=$rc
    # A program that crashed or hung wrote no result: its tests failed.
    if [ ! -e "$home/$program.xml" ]; then
      lost=$(tr ':' '\n' <<< "${filters[$program]}" | wc -l)
      echo "test.sh: $program ended without results ($rc); its $lost tests count as failed." >&2
      lost_failed=$((lost_failed + lost))
    fi
  done
  again=("$home"/*.xml)
  now_passed=$(count passed "${again[@]}")
  now_failed=$(($(count failed "${again[@]}") + lost_failed))
  passed=$((passed + now_passed))
  failed=$((failed + now_failed))
  skipped=$((skipped - now_passed - now_failed))
fi

# A program that crashed wrote no result: its ctest entries count as failures.
if [ "$ctest_rc" -ne 0 ] && [ "$failed" -eq 0 ]; then
  failed=$(grep -c -E '\*\*\*(Failed|Exception|Timeout)|\(Failed\)|\(Subprocess aborted\)|\(SEGFAULT\)|\(Timeout\)' "$results/ctest.log" || true)
  [ "$failed" -gt 0 ] || failed=1
fi
echo
echo "Tests: $passed passed, $failed failed, $skipped skipped"

settings_rc=0
settings_after="$(settings_state)"
if [ "$settings_before" != "$settings_after" ]; then
  settings_rc=1
  echo "test.sh: the run changed the user's settings in $user_settings:" >&2
  # Each path whose line differs, with what became of it.
  awk '
    NF == 0 { next }
    { h = $1; p = substr($0, length($1) + 3) }
    FILENAME == ARGV[1] { before[p] = h; next }
    { after[p] = h }
    END {
      for (p in before)
        if (!(p in after)) print "  " p ": removed"
        else if (before[p] != after[p]) print "  " p ": changed"
      for (p in after) if (!(p in before)) print "  " p ": made"
    }' <(printf '%s\n' "$settings_before") <(printf '%s\n' "$settings_after") >&2
fi
[ "$ctest_rc" -eq 0 ] && [ "$unprivileged_rc" -eq 0 ] && [ "$settings_rc" -eq 0 ]
