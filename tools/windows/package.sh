#!/usr/bin/env bash
# Packs the Windows build: a portable zip and an NSIS installer, both in the Windows build folder.
#   package.sh <windows build folder> <Qt for Windows prefix>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
qt=$2
version=$(cat "$build/version.txt")  # as CMake was told it
name="DORIX Search"
stage="$build/package/$name"

rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/app/dorix-search.exe" "$build/console/dorix.exe" "$build/tools/devsim/dorix-devsim.exe" "$stage/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The MinGW runtime the program and Qt were built against, where the compiler has it.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$stage/"
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

zip_file="$build/DORIX-Search-$version-win64.zip"
rm -f "$zip_file"
(cd "$build/package" && zip -qr -9 "$zip_file" "$name")

# The uninstaller removes exactly the staged files, deepest first.
{
  (cd "$stage" && find . -type f | sed 's|^\./||' | tr '/' '\\') | while read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "$f"
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||' | tr '/' '\\') | while read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$d"
  done
} >"$stage.uninstall.nsh"

installer="$build/DORIX-Search-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/app/dorix-search.ico" \
  -DOUTFILE="$installer" "$here/installer.nsi"
echo "$zip_file"
echo "$installer"
