#!/usr/bin/env bash
# The pinwork executable on an X display of its own (Xvfb): with --bus-view the bus view's
# window is among the windows it maps at start, without it that window is not (it waits for
# Ctrl+L); this holds only if the bus view's registration is linked into the executable.
#
# Usage: tests/panels/x11_windows_test.sh PINWORK
# Exit status: 0, 1 with the reason, or 77 (skipped, reason on stdout) where a tool is missing.
set -uo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (apt-get install xvfb)"
command -v xwininfo >/dev/null || skip "xwininfo is not installed (apt-get install x11-utils)"

pinwork=$1
if [[ ${PINWORK_X11_INNER:-} != 1 ]]; then
    PINWORK_X11_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
    exit $?
fi
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# The names of the windows mapped while pinwork runs with ARGS, once its first panel is shown
# (or after ten seconds), one a line.
windows_of() {
    "$pinwork" --bench "$@" --quit-after 10000 >/dev/null 2>&1 &
    local pid=$! names=""
    for _ in $(seq 100); do
        names=$(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' | sort -u)
        grep -q '"pinwork: choose a parallel port"' <<<"$names" && break
        sleep 0.1
    done
    sleep 0.5  # the windows set up with the first panel have been mapped by now
    names=$(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' | sort -u)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "$names"
}

status=0
with=$(windows_of --bus-view)
without=$(windows_of)
grep -q '"pinwork: choose a parallel port"' <<<"$without" || { echo "FAIL: no panel of pinwork was mapped:"; echo "$without"; status=1; }
grep -q '"Bus view"' <<<"$with" || { echo "FAIL: --bus-view mapped no bus view:"; echo "$with"; status=1; }
if grep -q '"Bus view"' <<<"$without"; then
    echo "FAIL: the bus view was mapped without --bus-view"
    status=1
fi
exit $status
