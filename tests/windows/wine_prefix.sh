#!/usr/bin/env bash
# Makes the Wine prefix of the build tree (the first start of Wine takes a while), or skips
# with the reason. When Wine is there but cannot start, the reason is kept in the prefix so
# that the other Wine tests skip with it too.
#   wine_prefix.sh PREFIX_DIR
set -uo pipefail
. "$(dirname "$0")/wine_env.sh"
prefix=$1
rm -f "$prefix/pinwork-wine-unusable"
wine_env "$prefix"
mkdir -p "$prefix"
# A prefix made before only has to start; a new one is set up by wineboot.
if [ -f "$prefix/system.reg" ]; then
    start=(cmd /c exit)
else
    start=(wineboot --init)
fi
# The output goes to a file: the Wine server that this start leaves running for a few
# seconds would otherwise hold the pipe of whoever reads it.
if ! "$WINE" "${start[@]}" >"$prefix/pinwork-start.log" 2>&1 </dev/null; then
    echo "Wine could not start: $(head -c 400 "$prefix/pinwork-start.log")" \
        >"$prefix/pinwork-wine-unusable"
    skip "$(cat "$prefix/pinwork-wine-unusable")"
fi
if [ "${start[0]}" = wineboot ]; then
    "$(dirname "$WINE")/wineserver" -w 2>/dev/null || true  # until the set-up has finished
fi
echo "Wine prefix ready at $prefix"
