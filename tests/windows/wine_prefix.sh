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
if ! out=$("$WINE" wineboot --init 2>&1); then
    echo "Wine could not start: ${out:0:400}" >"$prefix/pinwork-wine-unusable"
    skip "$(cat "$prefix/pinwork-wine-unusable")"
fi
"$(dirname "$WINE")/wineserver" -w 2>/dev/null || true
echo "Wine prefix ready at $prefix"
