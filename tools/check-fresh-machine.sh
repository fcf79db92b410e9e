#!/usr/bin/env bash
# Builds a minimal Debian 12 root with debootstrap, copies a clean clone of this
# repository and ../shared into it, and runs ./test.sh there, as a new user's
# machine would, then starts the program there with ./run.sh for 30 seconds.
# Reports the results and the time taken.
#
#   sudo tools/check-fresh-machine.sh [ROOT]      (default ROOT: /var/tmp/zolt-fresh-root)
#
# Not part of CI: it downloads a whole system. Run it before resolving any work
# that adds a dependency. The new root uses the package sources this machine is
# configured with (its apt sources files, one-line or deb822); set MIRROR to name
# another Debian archive instead. Set KEEP_ROOT=1 to keep the root afterwards.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:-/var/tmp/zolt-fresh-root}"
suite=bookworm

# Prints "URI SUITE..." for each enabled source of this machine, both formats.
host_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    # deb [options] URI SUITE COMPONENTS...
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    awk 'function flush() { if (types ~ /(^| )deb( |$)/ && uris != "") print uris "|" suites; types = uris = suites = "" }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         tolower($1) == "types:" { $1 = ""; types = $0 }
         tolower($1) == "uris:" { $1 = ""; uris = $0 }
         tolower($1) == "suites:" { $1 = ""; suites = $0 }
         END { flush() }' "$f" |
      while IFS='|' read -r uris suites; do
        for u in $uris; do echo "$u $suites"; done
      done
  done
}

if [ -n "${MIRROR:-}" ]; then
  mirror="$MIRROR"
else
  # The archive that carries the release itself (not its -updates or -security).
  mirror="$(host_sources | awk -v s="$suite" '{ for (i = 2; i <= NF; i++) if ($i == s) { print $1; exit } }')"
  if [ -z "$mirror" ]; then
    echo "check-fresh-machine: this machine's apt sources name no archive of $suite; set MIRROR." >&2
    exit 1
  fi
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh-machine: run as root (debootstrap and chroot need it)." >&2
  exit 1
fi
if [ ! -r /etc/debian_version ]; then
  echo "check-fresh-machine: needs a Debian machine." >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap
fi
if [ -e "$root" ]; then
  echo "check-fresh-machine: $root exists; remove it or name another folder." >&2
  exit 1
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  if [ "${KEEP_ROOT:-0}" != 1 ]; then
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

start=$(date +%s)
echo "== debootstrap bookworm (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log" >&2
  exit 1
}
rm -f "$root.debootstrap.log"
# The package sources of this machine (updates and security included), with the
# key files they name; with MIRROR set, that archive alone.
if [ -n "${MIRROR:-}" ]; then
  echo "deb $mirror $suite main" >"$root/etc/apt/sources.list"
else
  rm -f "$root/etc/apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    mkdir -p "$root$(dirname "$f")"
    cp "$f" "$root$f"
    grep -o -i -E 'signed-by[:=] *[^] ]+' "$f" | sed -E 's/^[^:=]*[:=] *//' | while read -r key; do
      if [ -f "$key" ] && [ ! -e "$root$key" ]; then
        mkdir -p "$root$(dirname "$key")"
        cp "$key" "$root$key"
      fi
    done
  done
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done
mkdir -p "$root/dev/shm"

echo "== a clean clone of $(git -C "$here" rev-parse --short HEAD) and ../shared"
mkdir -p "$root/work"
git clone --quiet --no-local "$here" "$root/work/main"
cp -a "$here/../shared" "$root/work/shared"

echo "== ./test.sh in the fresh root"
t0=$(date +%s)
set +e
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  /bin/bash -c 'cd /work/main && ./test.sh' 2>&1 | tee "$root.test.log" | tail -40
rc=${PIPESTATUS[0]}
set -e
t1=$(date +%s)

echo "== result: ./test.sh exited with $rc"
echo "   ./test.sh took $(((t1 - t0) / 60)) min $(((t1 - t0) % 60)) s"
echo "   full log: $root.test.log"
[ "$rc" -eq 0 ] || exit "$rc"

# A new user's first start: ./run.sh with no file (the sample family), on the
# offscreen platform; the program must still be running after 30 seconds.
echo "== ./run.sh in the fresh root for 30 s"
set +e
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen /bin/bash -c 'cd /work/main && exec timeout 30 ./run.sh' \
  >"$root.run.log" 2>&1
run_rc=$?
set -e
if [ "$run_rc" -eq 124 ]; then
  echo "== result: the program was still running after 30 s"
else
  echo "== result: the program ended within 30 s (exit $run_rc); its last lines:"
  tail -20 "$root.run.log"
fi
echo "   everything took $((($(date +%s) - start) / 60)) min"
[ "$run_rc" -eq 124 ]
