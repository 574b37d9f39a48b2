#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb, through xvfb-run) with the X11 platform
# plug-in. Usage: tests/panels/run_x11.sh PROGRAM [ARGS...]
# Exit status: the program's; 77 (skipped, reason on stdout) where xvfb-run is missing.
set -uo pipefail
command -v xvfb-run >/dev/null || { echo "SKIPPED: xvfb-run is not installed (apt-get install xvfb)"; exit 77; }
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
