#!/bin/sh
# The watch's unit as the Debian package installs it (prefix /usr), read by systemd as
# `systemctl start dorix-watch@depot` would load it: every key known, every value valid, the
# command it starts installed. Exits 77 (skipped) where systemd-analyze is missing.
#   check_unit.sh BUILD_DIR CMAKE
set -eu
build=$1 cmake=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is missing: the unit is not checked"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null
units=$root/usr/lib/systemd/system
if [ ! -f "$units/dorix-watch@.service" ]; then
  echo "The install puts no dorix-watch@.service in /usr/lib/systemd/system"
  exit 1
fi
# The system's targets, which the unit's dependencies name, beside it in the installed tree.
for dir in /usr/lib/systemd/system /lib/systemd/system; do
  [ -d "$dir" ] && cp -n "$dir"/*.target "$units"/ 2>/dev/null || true
done
# systemd-analyze exits 0 on an unknown key or a bad value, and only says so: any word fails.
out=$(systemd-analyze verify --man=no --root="$root" dorix-watch@depot.service 2>&1) || {
  echo "$out"
  exit 1
}
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
echo "dorix-watch@depot.service verifies"
