#!/usr/bin/env sh
# Inside the lab: starts the program on a private X server and saves a picture of its window.
#   screenshot.sh <program> <picture file>
# Xvfb takes the first display no other X server holds (-displayfd) and names it on its standard
# output.
set -eu
program=$1
out=$2
number=$(mktemp)
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$number" 2>/dev/null &
x=$!
trap 'kill $x 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do
  grep -q '^[0-9][0-9]*$' "$number" && break
  kill -0 $x 2>/dev/null || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$number" || { echo "screenshot.sh: Xvfb named no display" >&2; exit 1; }
DISPLAY=:$(cat "$number")
export DISPLAY
"$program" &
p=$!
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^DORIX Search" >/dev/null && break
  sleep 0.2
done
sleep 0.5
import -window "$(xdotool search --onlyvisible --name "^DORIX Search" | head -1)" "$out"
kill $p
