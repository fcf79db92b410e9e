#!/usr/bin/env bash
# test.sh's check of the user's settings: every change of a settings folder changes
# its state, a change of a file's bytes that keeps its size included, and a folder
# left alone keeps its state.
set -uo pipefail
state="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
settings="$dir/Quor"
failed=0

# Each case: a name and the change it makes to a settings folder that holds
# Zolt.conf ("x=1") and an empty folder "cache".
cases=(
  "the same size, other bytes|printf 'x=2\n' > \"\$settings/Zolt.conf\""
  "a file added|: > \"\$settings/new.conf\""
  "a file removed|rm \"\$settings/Zolt.conf\""
  "a folder removed|rmdir \"\$settings/cache\""
  "a file made a folder|rm \"\$settings/Zolt.conf\" && mkdir \"\$settings/Zolt.conf\""
  "the folder removed|rm -rf \"\$settings\""
)
reset() {
  rm -rf "$settings"
  mkdir -p "$settings/cache"
  printf 'x=1\n' > "$settings/Zolt.conf"
}
for c in "${cases[@]}"; do
  name="${c%%|*}"
  reset
  before="$("$state" "$settings")"
  eval "${c#*|}"
  after="$("$state" "$settings")"
  if [ "$before" = "$after" ]; then
    echo "FAILED: $name is not seen" >&2
    failed=1
  fi
done

reset
before="$("$state" "$settings")"
cat "$settings/Zolt.conf" > /dev/null
touch "$settings/Zolt.conf"
if [ "$before" != "$("$state" "$settings")" ]; then
  echo "FAILED: a file read and touched counts as changed" >&2
  failed=1
fi
if [ -n "$("$state" "$dir/missing")" ]; then
  echo "FAILED: a missing folder has a state" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo "settings state: every case passed"
exit "$failed"
