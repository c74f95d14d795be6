#!/usr/bin/env bash
# Builds the colour library and its picture program twice, natively and for 64-bit Windows with
# the MinGW-w64 cross toolchain (pixaro/tests/wine), runs the Windows build under Wine in a
# throw-away prefix without a display, and compares every picture and conversion result file
# with the native run's, byte for byte.
# Usage: tools/check-wine.sh [build-dir]   (default build-wine/; the prefix and outputs are temporary)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-wine}
src=$root/pixaro/tests/wine
"$root/tools/install-deps.sh"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x $wine ]] || wine=$(command -v wine64)
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEARCH=win64
# No display, and no offer to install the .NET and HTML engines on the prefix's first start.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
    "$wineserver" -k > /dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# The prefix's first start takes a while: it runs while both builds compile.
timeout 150 "$wine" wineboot --init > "$tmp/wineboot.log" 2>&1 &
boot=$!

build_one() { # <dir> [cmake args...]
    local dir=$1
    shift
    cmake -S "$src" -B "$dir" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$(nproc)" > "$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
}
mkdir -p "$build"
build_one "$build/native"
build_one "$build/cross" -DCMAKE_TOOLCHAIN_FILE="$src/mingw-x86_64.cmake"
wait "$boot" || { cat "$tmp/wineboot.log"; echo "wine: the prefix did not start"; exit 1; }

mkdir -p "$tmp/native" "$tmp/wine"
(cd "$tmp/native" && "$build/native/pixaro_pictures" > /dev/null)
cp "$build/cross/pixaro_pictures.exe" "$build/cross/pixaro.dll" "$tmp/"
(cd "$tmp/wine" && timeout 120 "$wine" "$tmp/pixaro_pictures.exe" > "$tmp/wine.log" 2>&1) \
    || { cat "$tmp/wine.log"; echo "wine: the picture program failed under Wine"; exit 1; }

# Pictures (.in) must agree for the results (.out) to mean anything; a file on one side only
# is a miss.
status=0
(cd "$tmp" && diff -rq native wine > diff.txt) || status=$?
((status <= 1)) || { cat "$tmp/diff.txt"; exit 1; }
sed -n -e 's|^Files native/\(.*\) and wine/.* differ$|\1 differs from the native build|p' \
    -e 's|^Only in \([a-z]*\): \(.*\)$|\2 is only in the \1 run|p' "$tmp/diff.txt" > "$tmp/missed.txt"
total=$( (cd "$tmp/native" && ls; cd "$tmp/wine" && ls) | grep '\.out$' | sort -u | wc -l)
missed=$(grep -c '\.out ' "$tmp/missed.txt" || true)
head -n 20 "$tmp/missed.txt" | sed 's/^/wine: /'
echo "wine: $((total - missed)) of $total conversions match"
((total > 0)) && [[ ! -s $tmp/missed.txt ]]
