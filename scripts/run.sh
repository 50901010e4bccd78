#!/usr/bin/env bash
# Installs what is missing, builds Morvale.exe and starts it under Wine on the current display.
# MORVALE_BUILD names the build folder (default build/ in the checkout), WINEPREFIX the Wine prefix
# (default BUILD/wine/run).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${MORVALE_BUILD:-$ROOT/build}

die() { printf 'run.sh: %s\n' "$*" >&2; exit 1; }

# Wine takes only an absolute prefix, and the default prefix lies in the build folder.
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
BUILD=$(absolute "$BUILD")

"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target Morvale
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set: start an X server (or Xvfb) first" >&2; exit 1; }
WINEPREFIX=$(absolute "${WINEPREFIX:-$BUILD/wine/run}")
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine) || die "Wine is not installed (no wine64 found)"
# Wine makes a missing prefix itself, but only its last folder: a fresh checkout has no build/wine.
mkdir -p "$(dirname "$WINEPREFIX")" || die "cannot make the folder of the Wine prefix $WINEPREFIX"
status=0
"$WINE" "$BUILD/bin/Morvale.exe" || status=$?
[ "$status" -eq 0 ] || die "Wine could not run $BUILD/bin/Morvale.exe (exit status $status)"
