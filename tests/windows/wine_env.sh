# Sourced by the Wine test scripts. Sets WINE (the wine loader), WINEPREFIX and WINEDEBUG, or
# ends the test as skipped (exit 77) with the reason.
#   wine_env PREFIX_DIR
skip() {
    echo "SKIPPED: $*"
    exit 77
}

wine_env() {
    WINE=$(command -v wine64 || command -v wine || true)
    if [ -z "$WINE" ] && [ -x /usr/lib/wine/wine64 ]; then
        WINE=/usr/lib/wine/wine64   # Debian's wine64 package without the wine wrapper
    fi
    [ -n "$WINE" ] || skip "Wine is not installed (Debian 12: apt-get install wine64)"
    export WINEPREFIX=$(realpath -m "$1")  # Wine takes only an absolute path
    export WINEDEBUG=-all
    # The prefix belongs to the build tree; a fresh one is made by the wine_prefix test.
    if [ -f "$WINEPREFIX/pinwork-wine-unusable" ]; then
        skip "Wine cannot run here: $(cat "$WINEPREFIX/pinwork-wine-unusable")"
    fi
}

# Skips when the Windows build is not there.
need_windows_cli() {
    [ -f "$1" ] || skip "no Windows build at $1 (the windows_cli_build test makes it;" \
        "it needs g++-mingw-w64-x86-64: cmake --preset windows-cli &&" \
        "cmake --build --preset windows-cli)"
}

# monitor's time column is measured, not computed: a tick that wakes half a millisecond late
# on a busy machine shows 0.101 for 0.100 on either system. mask_time puts T in its place
# (text, CSV and JSON rows alike) so that the rest of each row is compared byte for byte.
mask_time() {
    sed -E -e 's/^( *)[0-9]+\.[0-9]{3}(,| )/\1T\2/' -e 's/"time_s":[0-9]+\.[0-9]{3}/"time_s":T/' "$1"
}
