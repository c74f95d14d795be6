#!/usr/bin/env bash
# Runs one command on a private X server with a window manager: Xvfb on a free display (the
# server picks it) and openbox, with Qt on its xcb platform. Each call has its own server, so
# tests that minimise, restore, focus or grab the screen may run side by side.
# Usage: tools/x-run.sh <command> [args...]
# TOLM_X_SCREEN sets the screen (default 1280x1024x24).
set -uo pipefail
screen=${TOLM_X_SCREEN:-1280x1024x24}
state=$(mktemp -d)
cleanup() {
    [[ -n "${wm:-}" ]] && kill "$wm" 2>/dev/null
    [[ -n "${xs:-}" ]] && kill "$xs" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$state"
}
trap cleanup EXIT

# The server writes its display number to the descriptor given once it accepts connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3> "$state/display" 2> "$state/xvfb.log" &
xs=$!
for _ in $(seq 100); do
    [[ -s "$state/display" ]] && break
    kill -0 "$xs" 2>/dev/null || break
    sleep 0.05
done
if [[ ! -s "$state/display" ]]; then
    echo "x-run: the X server did not start" >&2
    cat "$state/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$(tr -d '\n' < "$state/display")

openbox --sm-disable > "$state/openbox.log" 2>&1 &
wm=$!
# The window manager is ready once it names its check window on the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "x-run: the window manager did not start" >&2
    cat "$state/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
# Under the address sanitizer: the keyboard library of the X platform hands strndup a length
# past the end of a NUL-terminated name, which is valid C but fails the strict string check.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
"$@"
