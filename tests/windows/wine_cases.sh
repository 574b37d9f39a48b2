#!/usr/bin/env bash
# pinwork-cli.exe under Wine: on a real-port backend (the fake port-I/O DLL beside it), and
# stopped with Ctrl-C.
#   wine_cases.sh CASE LINUX_CLI WINDOWS_BUILD_DIR PREFIX_DIR WORK_DIR REPLAY_TOOL
# CASE:
#   tick      a converter tick through the DLL gives the bench's rows, and the DLL's record
#             of accesses, replayed through the line trace, is the Linux bench's trace
#   no-dll    no DLL beside the program: refused, naming the DLL and where it comes from
#   cwd-dll   the DLL only in the current directory, not beside the program: not loaded
#             from there (anyone may put a DLL of that name in a directory), so refused
#   closed    the DLL's driver is not open: refused with what to do
#   no-out32  a DLL of that name without Out32: refused, naming the missing function
#   ports     the port list without the BIOS data area: the conventional addresses, noted
#   help      --help is the Linux build's, but for what --direct-io means on Windows and
#             for the kernel's ports (device files, the kernel's list), which it offers
#             nowhere; nor does a bad --port's message
#   ctrl-c    monitor stopped by Ctrl-C (SIGINT, which Wine hands to the console handler):
#             exit status 0, every row written complete, and the line trace ended as at a
#             normal end (its last line the closing timestamp), which a process ended by
#             the console's default handler never writes
#   device    --port /dev/parportN: refused, there being no kernel port list on Windows
#   publish   --publish: refused before any row, this build having no MQTT library
#   closed-out  standard output closed: the trace file does not take its place (no row in
#             it, the trace whole), and the run ends with status 1 and the Linux build's line
#   trace-lock  a second run tracing into the file a running monitor traces into: refused,
#             naming the file, before it empties or writes anything; the first run's
#             trace is then ended as usual
set -uo pipefail
. "$(dirname "$0")/wine_env.sh"
case_name=$1 linux_cli=$(realpath "$2") build=$(realpath -m "$3") prefix=$4 work=$5
replay=$(realpath "$6")
need_windows_cli "$build/bin/pinwork-cli.exe"
wine_env "$prefix"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() {
    echo "FAILED: $*"
    for f in *.out *.err; do [ -s "$f" ] && { echo "--- $f"; head -c 2000 "$f"; echo; }; done
    exit 1
}
install_exe() {  # the program alone in a folder, with the DLL variant given, if any
    cp "$build/bin/pinwork-cli.exe" .
    [ -z "${1:-}" ] || cp "$build/fake-port-dll/$1/inpoutx64.dll" .
}
expect_refusal() {  # exit status 1, nothing on stdout, stderr with each text given
    [ "$rc" = 1 ] || fail "exit status $rc, not 1"
    [ ! -s win.out ] || fail "output on a refusal"
    for text in "$@"; do grep -qF -- "$text" win.err || fail "stderr lacks '$text'"; done
    echo "refused as expected: $(cat win.err)"
}

args=(monitor --interval 100 --count 3 --dac 1.0 --data 0x05 --control strobe --format csv)
case $case_name in
tick)
    install_exe complete
    PINWORK_FAKE_PORT_LOG="$work/dll-record.txt" "$WINE" ./pinwork-cli.exe --trace windows.vcd \
        "${args[@]}" >win.out 2>win.err
    rc=$?
    "$linux_cli" --bench --trace linux.vcd "${args[@]}" >linux.out 2>linux.err \
        || fail "the Linux bench run failed"
    [ "$rc" = 0 ] || fail "exit status $rc under Wine"
    cmp -s <(mask_time linux.out) <(mask_time win.out) || fail "rows differ: $(diff linux.out win.out)"
    cmp -s linux.vcd windows.vcd || fail "the program's line trace differs from the bench's"
    "$replay" dll-record.txt dll.vcd 0x378 || fail "the DLL's record does not replay"
    cmp -s linux.vcd dll.vcd || fail "the accesses the DLL saw differ from the bench's"
    echo "$(wc -l <dll-record.txt) port accesses through the DLL, the same as on the bench"
    ;;
no-dll)
    install_exe
    "$WINE" ./pinwork-cli.exe status >win.out 2>win.err
    rc=$?
    expect_refusal "LPT at 378h" "inpoutx64.dll" "port-I/O driver" "beside pinwork-cli.exe"
    ;;
cwd-dll)
    mkdir program && cp "$build/bin/pinwork-cli.exe" program/
    cp "$build/fake-port-dll/complete/inpoutx64.dll" .
    PINWORK_FAKE_PORT_LOG="$work/dll-record.txt" "$WINE" program/pinwork-cli.exe status \
        >win.out 2>win.err
    rc=$?
    expect_refusal "inpoutx64.dll" "neither in the program's folder nor in the system folder"
    [ ! -e dll-record.txt ] || fail "the DLL in the current directory was loaded"
    ;;
closed)
    install_exe complete
    PINWORK_FAKE_DRIVER_CLOSED=1 PINWORK_FAKE_PORT_LOG="$work/dll-record.txt" \
        "$WINE" ./pinwork-cli.exe status >win.out 2>win.err
    rc=$?
    expect_refusal "inpoutx64.dll" "is not open" "administrator"
    [ ! -s dll-record.txt ] || fail "a register was touched with the driver closed"
    ;;
no-out32)
    install_exe without-out32
    "$WINE" ./pinwork-cli.exe data 0x55 >win.out 2>win.err
    rc=$?
    expect_refusal "inpoutx64.dll" "no function Out32"
    ;;
ports)
    install_exe
    "$WINE" ./pinwork-cli.exe --format csv ports >win.out 2>win.err
    rc=$?
    [ "$rc" = 0 ] || fail "exit status $rc"
    # No kernel columns filled: Windows has no kernel port list.
    # The addresses are the assumed ones, and the BIOS data area is closed to programs.
    printf '%s\n' port,address,source,bios_readable,kernel_device,modes \
        LPT1,888,assumed,0,, LPT2,632,assumed,0,, LPT3,53248,fixed,0,, \
        | cmp -s - win.out \
        || fail "not the conventional ports"
    [ "$(grep -c 'conventional 378h and 278h' win.err)" = 1 ] || fail "no note, or more than one"
    echo "listed as expected, with the note: $(cat win.err)"
    ;;
help)
    install_exe
    "$WINE" ./pinwork-cli.exe --help >win.out 2>win.err
    rc=$?
    "$linux_cli" --help >linux.out 2>linux.err
    [ "$rc" = 0 ] || fail "exit status $rc"
    # The entries that differ, each its label line and the lines under it, are left out of
    # both: --direct-io, --port, --lpt1 and the ports command.
    without_system() {
        awk '/^  [^ ]/ || /^      --/ || /^[^ ]/ || /^$/ { skip = 0 }
             /^      --direct-io / || /^      --lpt1 / || /^  -p, --port / || /^  ports / { skip = 1 }
             !skip { print }' "$1"
    }
    cmp -s <(without_system linux.out) <(without_system win.out) \
        || fail "help differs: $(diff linux.out win.out)"
    grep -A2 '^      --direct-io ' win.out | tr -s ' \n' ' ' | grep -q 'default on Windows' \
        || fail "--direct-io not explained"
    grep -q '/dev/parport' linux.out || fail "the Linux help names no device file"
    if grep -n -e '/dev/parport' -e '/proc/sys' win.out; then
        fail "kernel ports offered on Windows"
    fi
    echo "the same help, but for: $(grep -A2 '^      --direct-io' win.out | tr -s ' \n' ' ')"
    "$WINE" ./pinwork-cli.exe --bench --port LPT9 status >win.out 2>win.err
    rc=$?
    [ "$rc" = 2 ] || fail "bad port: exit status $rc"
    grep -q "'LPT9' is no port" win.err || fail "bad port: $(cat win.err)"
    if grep -n '/dev/parport' win.err; then
        fail "a bad --port offers a device file on Windows"
    fi
    ;;
ctrl-c)
    install_exe
    "$WINE" ./pinwork-cli.exe --bench --trace run.vcd monitor --interval 50 --count 100000 \
        --format csv >win.out 2>win.err &
    pid=$!
    for _ in $(seq 600); do  # until three rows are out (at most a minute)
        [ "$(wc -l <win.out)" -ge 4 ] && break
        sleep 0.1
    done
    kill -INT $pid
    wait $pid
    rc=$?
    [ "$rc" = 0 ] || fail "exit status $rc after Ctrl-C"
    rows=$(($(wc -l <win.out) - 1))
    [ "$rows" -ge 3 ] && [ "$rows" -lt 100000 ] || fail "$rows rows"
    [ "$(tail -c 1 win.out | od -An -c | tr -d ' ')" = '\n' ] || fail "the last row is cut"
    grep -vqE '^[0-9]+\.[0-9]{3},[-0-9.]+,[01],[01],[01],[01],[0-9]+$' <(tail -n +2 win.out) \
        && fail "a row is not whole"
    tail -n 1 run.vcd | grep -qE '^#[0-9]+$' || fail "the trace was not ended: $(tail -n 2 run.vcd)"
    echo "stopped after $rows rows, exit status 0, trace ended at $(tail -n 1 run.vcd)"
    ;;
device)
    install_exe complete
    "$WINE" ./pinwork-cli.exe --port /dev/parport0 status >win.out 2>win.err
    rc=$?
    expect_refusal "/dev/parport0 is a device file of the Linux kernel's parport driver" \
        "give LPT1, LPT2, LPT3 or an address"
    ;;
publish)
    install_exe complete
    "$WINE" ./pinwork-cli.exe monitor --count 3 --publish mqtt://127.0.0.1/lab/b1 >win.out 2>win.err
    rc=$?
    expect_refusal "pinwork-cli: --publish is not available in this build"
    ;;
closed-out)
    install_exe
    "$WINE" ./pinwork-cli.exe --bench --trace run.vcd monitor --interval 0 --count 3 \
        >&- 2>win.err
    rc=$?
    [ "$rc" = 1 ] || fail "exit status $rc, not 1"
    grep -q 'time (s)' run.vcd && fail "the rows went into the trace"
    [ "$(sed -n 2p run.vcd)" = "  pinwork line trace of the parallel port." ] \
        || fail "the trace does not start with its header"
    tail -n 1 run.vcd | grep -qE '^#[0-9]+$' || fail "the trace was not ended"
    "$linux_cli" --bench --trace linux.vcd monitor --interval 0 --count 3 >&- 2>linux.err
    cmp -s linux.err win.err || fail "stderr differs: $(diff linux.err win.err)"
    echo "refused as on Linux: $(cat win.err)"
    ;;
trace-lock)
    install_exe
    "$WINE" ./pinwork-cli.exe --bench --trace run.vcd monitor --interval 50 --count 100000 \
        --format csv >first.out 2>first.err &
    pid=$!
    for _ in $(seq 600); do  # until three rows are out (at most a minute)
        [ "$(wc -l <first.out)" -ge 4 ] && break
        sleep 0.1
    done
    "$WINE" ./pinwork-cli.exe --bench --trace run.vcd data 0x55 >win.out 2>win.err
    rc=$?
    kill -INT $pid
    wait $pid
    first=$?
    expect_refusal "cannot trace to run.vcd" "another program is writing a trace to it"
    [ "$first" = 0 ] || fail "the first run's exit status $first"
    # Emptied under the first run, the file would start with a hole of zero bytes where its
    # header was, the first run writing on at its own offset.
    [ "$(sed -n 2p run.vcd)" = "  pinwork line trace of the parallel port." ] \
        || fail "the first run's trace lost its header: $(head -c 200 run.vcd | od -c | head -n 3)"
    tr -d '\000' <run.vcd | cmp -s - run.vcd || fail "zero bytes in the first run's trace"
    tail -n 1 run.vcd | grep -qE '^#[0-9]+$' || fail "the first trace was not ended"
    echo "the first run's trace kept and ended at $(tail -n 1 run.vcd)"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
