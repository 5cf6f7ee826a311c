#!/usr/bin/env sh
# Inside the lab: starts the program on a private X server and saves a picture of its window.
#   screenshot.sh <program> <picture file>
set -eu
program=$1
out=$2
xvfb_pid= xvfb_number= xvfb_home=
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$xvfb_number" "${xvfb_home:-}"' EXIT
. "$(dirname "$0")/xvfb.sh"
"$program" &
p=$!
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^DORIX Search" >/dev/null && break
  sleep 0.2
done
sleep 0.5
import -window "$(xdotool search --onlyvisible --name "^DORIX Search" | head -1)" "$out"
kill $p
