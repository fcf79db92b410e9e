#!/usr/bin/env bash
# Builds a minimal Debian 12 root with debootstrap, copies a clean clone of this
# repository and ../shared into it, and runs ./test.sh there, as a new user's
# machine would. Reports the result and the time taken.
#
#   sudo tools/check-fresh-machine.sh [ROOT]      (default ROOT: /var/tmp/zolt-fresh-root)
#
# Not part of CI: it downloads a whole system. Run it before resolving any work
# that adds a dependency. Set KEEP_ROOT=1 to keep the root afterwards, and
# MIRROR to use another Debian mirror.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:-/var/tmp/zolt-fresh-root}"
mirror="${MIRROR:-http://deb.debian.org/debian}"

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
# The security and update suites, as on an installed machine.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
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
echo "   ./test.sh took $(((t1 - t0) / 60)) min $(((t1 - t0) % 60)) s; everything took $(((t1 - start) / 60)) min"
echo "   full log: $root.test.log"
exit "$rc"
