# Sourced: the environment for running the Windows build under Wine. The prefix lives in the
# build folder, never in the home folder; the MinGW runtime and Qt are found through WINEPATH.
# Needs DORIX_WINDOWS_BUILD (the Windows build folder) and DORIX_QT_PREFIX (Qt for Windows).
export WINEPREFIX="$DORIX_WINDOWS_BUILD/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at the first start
_dorix_win_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }
WINEPATH="$(_dorix_win_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(_dorix_win_path /usr/x86_64-w64-mingw32/lib)"
WINEPATH="$WINEPATH;$(_dorix_win_path "$DORIX_QT_PREFIX/bin")"
export WINEPATH
unset -f _dorix_win_path
export WINEQT_QPA_FONTDIR="Z:\\usr\\share\\fonts\\truetype\\dejavu"  # Debian's Wine has no fonts of its own
