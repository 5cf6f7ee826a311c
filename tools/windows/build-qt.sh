#!/usr/bin/env bash
# Cross-builds Qt 6 for 64-bit Windows from Debian's own qt6-base source (the same version as
# the host's Qt, which serves as the host tools), with the patches in qt-patches/. The result
# goes to a cache folder outside the tree and is reused when present: once per machine.
#   build-qt.sh            build when missing, then print the prefix
#   build-qt.sh --prefix   print the prefix only
# DORIX_CACHE overrides the cache folder (default ~/.cache/dorix-search).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${DORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorix-search}
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
# The prefix names what shapes the result (the patches and the configure switches), so a change
# of either builds anew and an older build is never taken for it.
recipe=$(cat "$here"/qt-patches/*.patch "$here/qt-configure-options" "$here/qt-cmake-options" | sha256sum | cut -c1-12)
prefix=$cache/qt-${version%%+*}-mingw-w64-$recipe
if [ "${1:-}" = --prefix ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

# The caller reads the prefix from standard output: everything else the build says (apt, patch,
# progress) goes to standard error, and the prefix alone to the saved standard output at the end.
exec 3>&1 1>&2

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs a deb-src entry for the archive and suites the machine already uses.
if ! apt-get source --print-uris -qq "qt6-base=$version" >/dev/null 2>&1; then
  src=/etc/apt/sources.list.d/dorix-search-deb-src.sources
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src" ] || continue
    # Each stanza of binary packages becomes the same stanza for source packages.
    awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/Types:[^\n]*deb-src/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/Types: deb-src\nURIs: \1\n/p' /etc/apt/sources.list |
      awk '/^URIs:/{n=split($0,w," "); printf "URIs: %s\nSuites: %s\nComponents:", w[2], w[3]; for(i=4;i<=n;i++) printf " %s", w[i]; print "\n"; next} {print}' >>"$tmp"
  fi
  as_root install -m 644 "$tmp" "$src"
  rm -f "$tmp"
  as_root apt-get update -qq
fi

work=$cache/qt-work
rm -rf "$work"
mkdir -p "$work"
cd "$work"
echo "Getting qt6-base $version source from Debian"
apt-get source -qq --download-only "qt6-base=$version"
dpkg-source -x --no-check ./*.dsc src >/dev/null   # with Debian's own patches applied
for p in "$here"/qt-patches/*.patch; do patch -d src -p1 --forward --quiet <"$p"; done

mkdir build
cd build
echo "Configuring Qt for Windows (prefix $prefix)"
# With ccache a second build (another recipe, a cache folder emptied) compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then launcher=(-ccache); fi
# Qt is compiled at -O1 (qt-cmake-options, one CMake argument a line) rather than at its own
# -O2, and -O3 for Core and Gui: measured on two cores, its build takes 435 s instead of 510 s,
# for a window whose speed is the network's.
mapfile -t cmake_options <"$here/qt-cmake-options"
# shellcheck disable=SC2046  # one switch per word
../src/configure -prefix "$prefix" $(cat "$here/qt-configure-options") "${launcher[@]}" \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" "${cmake_options[@]}" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1 ||
  { tail -60 configure.log; exit 1; }
echo "Building Qt for Windows: about 900 compile steps, the longest part of a first build"
cmake --build . --parallel "$(nproc)" >build.log 2>&1 || { tail -60 build.log; exit 1; }
cmake --install . >/dev/null
cd /
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix" >&3
