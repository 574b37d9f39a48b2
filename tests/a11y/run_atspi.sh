#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb) with a session bus and the
# accessibility bus of at-spi2-core, as a desktop with a screen reader has them, so that Qt's
# AT-SPI bridge is active and a client (pyatspi) can read the program's windows.
#
# Usage: tests/a11y/run_atspi.sh PROGRAM [ARGS...]
# Exit status: the program's; 77 (skipped, reason on stdout) where a tool is missing.
set -uo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (apt-get install xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (dbus)"
launcher=""
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $f ]] && launcher=$f && break
done
[[ -n $launcher ]] || skip "at-spi-bus-launcher is not installed (apt-get install at-spi2-core)"

if [[ ${PINWORK_ATSPI_INNER:-} != 1 ]]; then
    # The display: Xvfb picks a free number and writes it on the descriptor given.
    fifo=$(mktemp -u /tmp/pinwork-xvfb-XXXXXX)
    mkfifo "$fifo" || exit 1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
    display=""
    read -r -t 10 display <"$fifo" || true
    [[ -n $display ]] || skip "Xvfb did not start"
    # A session bus of its own, gone with the run.
    DISPLAY=":$display" PINWORK_ATSPI_INNER=1 dbus-run-session -- bash "$0" "$@"
    exit $?
fi

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $bus 2>/dev/null; wait $bus 2>/dev/null' EXIT
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
done
"$@"
