# Sourced by the lab's picture scripts: starts a private X server and exports its DISPLAY.
# Xvfb takes the first display no other X server holds (-displayfd) and names it on its standard
# output. `xvfb_pid` is the server; the caller's EXIT trap ends it and removes `xvfb_number`
# and `xvfb_home`.
xvfb_number=$(mktemp)
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$xvfb_number" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9][0-9]*$' "$xvfb_number" && break
  kill -0 $xvfb_pid 2>/dev/null || { echo "$0: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$xvfb_number" || { echo "$0: Xvfb named no display" >&2; exit 1; }
DISPLAY=:$(cat "$xvfb_number")
export DISPLAY
# Settings and a journal of the picture's own, so that nothing an earlier window left (a site to
# open again) asks first; removed with the server's number by the caller's trap.
xvfb_home=$(mktemp -d)
export XDG_CONFIG_HOME="$xvfb_home/config" XDG_DATA_HOME="$xvfb_home/data"
