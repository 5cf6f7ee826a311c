#!/usr/bin/env sh
# Inside the lab: starts the program on a private X server and saves a picture of its window.
#   screenshot.sh <program> <picture file>
set -eu
program=$1
out=$2
Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x=$!
trap 'kill $x' EXIT
sleep 1
DISPLAY=:77 "$program" &
p=$!
for _ in $(seq 50); do
  DISPLAY=:77 xdotool search --onlyvisible --name "^DORIX Search" >/dev/null && break
  sleep 0.2
done
sleep 0.5
DISPLAY=:77 import -window "$(DISPLAY=:77 xdotool search --onlyvisible --name "^DORIX Search" | head -1)" "$out"
kill $p
