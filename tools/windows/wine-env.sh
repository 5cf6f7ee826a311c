# Sourced: the environment for running the Windows build under Wine. The prefix lives in the
# build folder, never in the home folder; the MinGW runtime and Qt are found through WINEPATH.
# Needs DORIX_WINDOWS_BUILD (the Windows build folder) and DORIX_QT_PREFIX (Qt for Windows).
export WINEPREFIX="$DORIX_WINDOWS_BUILD/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at the first start
_dorix_win_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }
_dorix_dll_dir() { dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")")"; }
WINEPATH="$(_dorix_win_path "$(_dorix_dll_dir libstdc++-6.dll)");$(_dorix_win_path "$(_dorix_dll_dir libwinpthread-1.dll)")"
WINEPATH="$WINEPATH;$(_dorix_win_path "$DORIX_QT_PREFIX/bin")"
export WINEPATH
unset -f _dorix_win_path _dorix_dll_dir
export WINEQT_QPA_FONTDIR="Z:\\usr\\share\\fonts\\truetype\\dejavu"  # Debian's Wine has no fonts of its own
