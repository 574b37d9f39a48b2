#!/usr/bin/env bash
# Builds pinwork-cli.exe and the fake port DLLs with MinGW-w64 (the windows-cli preset), or
# skips (exit 77) with the reason when the cross-compiler is not installed.
#   build_windows_cli.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "SKIPPED: MinGW-w64 is not installed (Debian 12: apt-get install g++-mingw-w64-x86-64)"
    exit 77
fi
cmake --preset windows-cli >/dev/null
cmake --build --preset windows-cli -j 6
