#!/usr/bin/env sh
# Inside the lab: runs a command with one wineserver for its whole run, started here so that
# Wine's sockets and adapter list are the lab's; ends the server and returns the command's status.
#   in-wine.sh <command> [arguments...]   (the environment of wine-env.sh already set)
wineserver -p </dev/null >/dev/null 2>&1 &
sleep 0.5
wine cmd /c exit </dev/null >/dev/null 2>&1  # the prefix's first start, inside the lab too
rc=0
"$@" || rc=$?
wineserver -k
exit $rc
