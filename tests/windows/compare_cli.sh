#!/usr/bin/env bash
# Runs one pinwork-cli command line with the Linux build and with the Windows build under
# Wine; standard output, standard error and exit status must be the same, byte for byte.
# With --mask-time first, monitor's measured time column is left out of the comparison.
#   compare_cli.sh [--mask-time] LINUX_CLI WINDOWS_CLI PREFIX_DIR WORK_DIR [ARGUMENT...]
set -uo pipefail
. "$(dirname "$0")/wine_env.sh"
mask=0
if [ "$1" = --mask-time ]; then
    mask=1
    shift
fi
linux_cli=$(realpath "$1") windows_cli=$(realpath -m "$2") prefix=$3 work=$4
shift 4
need_windows_cli "$windows_cli"
wine_env "$prefix"
mkdir -p "$work"
cd "$work" || exit 1

"$linux_cli" "$@" >linux.out 2>linux.err
linux_rc=$?
"$WINE" "$windows_cli" "$@" >windows.out 2>windows.err
windows_rc=$?

if [ $mask = 1 ]; then
    for side in linux windows; do
        mv $side.out $side.measured.out && mask_time $side.measured.out >$side.out
    done
fi

echo "pinwork-cli $*"
echo "exit status: Linux $linux_rc, Windows $windows_rc"
fail=0
if [ "$linux_rc" != "$windows_rc" ]; then
    fail=1
fi
for stream in out err; do
    if ! cmp -s "linux.$stream" "windows.$stream"; then
        echo "std$stream differs (Linux first, Windows second):"
        diff <(od -An -c "linux.$stream") <(od -An -c "windows.$stream") | head -40
        fail=1
    fi
done
echo "stdout: $(wc -c <linux.out) bytes, stderr: $(wc -c <linux.err) bytes"
exit $fail
