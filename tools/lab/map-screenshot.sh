#!/usr/bin/env sh
# Inside the lab: starts the program on a private X server, selects every device it lists, opens
# "Assign addresses" (Ctrl+Shift+A), types a gateway for the plan and saves a picture of that dialog
# with its network map.
#   map-screenshot.sh <program> <picture file>
set -eu
program=$1
out=$2
p=
xvfb_pid= xvfb_number= xvfb_home=
trap 'kill $p $xvfb_pid 2>/dev/null || true; rm -rf "$xvfb_number" "${xvfb_home:-}"' EXIT
. "$(dirname "$0")/xvfb.sh"
"$program" &
p=$!
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name "^DORIX Search" | head -1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "map-screenshot.sh: no window" >&2; exit 1; }
sleep 2  # the first search, three requests within its half-second wait, and its table
# A click on the table's first row, every row selected, then the plan for them.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 120 45 click 1
sleep 0.3
xdotool key ctrl+a
sleep 0.3
xdotool key ctrl+shift+a
dialog=
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name "^Assign addresses" | head -1) && [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { echo "map-screenshot.sh: no Assign addresses dialog" >&2; exit 1; }
sleep 0.5
# A gateway for the plan, typed in its field (two Tabs from the first address).
xdotool key Tab Tab
xdotool type --delay 20 10.77.1.254
sleep 0.5
import -window "$dialog" "$out"
