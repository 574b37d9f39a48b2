# The scenarios, run by the guest's init (busybox sh). Each check prints one line,
# "PINWORK-CHECK PASS name" or "PINWORK-CHECK FAIL name: why"; the output of every command
# is shown indented beneath it. run_qemu_tests.sh on the host lists the checks each
# scenario must pass.

CLI=/bin/pinwork-cli
PROBE=/bin/pinwork-qemu-probe
LP_GROUP=7
# A user (uid 1000) outside group lp, and the same user in it.
AS_USER="$PROBE as-user 1000 1000"
AS_LP_MEMBER="$PROBE as-user 1000 1000,$LP_GROUP"

pass() { echo "PINWORK-CHECK PASS $1"; }
fail() { echo "PINWORK-CHECK FAIL $1: $2"; }

# run COMMAND...: runs it with a time limit, keeps its output in $out and status in $rc.
run() {
    echo "  \$ $*"
    out=$(timeout -s KILL 20 "$@" 2>&1)
    rc=$?
    [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/  | /'
    return 0
}

# expect NAME ok|refused PATTERN...: the last command ended as wanted (ok: status 0;
# refused: status 1, pinwork-cli's port fault, never a signal or the time limit) and its
# output matches every extended regular expression given.
expect() {
    name=$1 want=$2
    shift 2
    if [ "$rc" -ge 124 ]; then
        fail "$name" "crashed, hung or did not run (exit status $rc)"
        return
    fi
    case "$want" in
        ok) [ "$rc" -eq 0 ] || { fail "$name" "exit status $rc, wanted 0"; return; } ;;
        refused) [ "$rc" -eq 1 ] || { fail "$name" "exit status $rc, wanted 1"; return; } ;;
    esac
    for pattern in "$@"; do
        printf '%s\n' "$out" | grep -Eq -- "$pattern" ||
            { fail "$name" "no line matches: $pattern"; return; }
    done
    pass "$name"
}

# probe_checks ARG...: the probe prints its own check lines; a crash is one more failure.
probe_checks() {
    echo "  \$ pinwork-qemu-probe $*"
    timeout -s KILL 20 $PROBE "$@"
    status=$?
    [ "$status" -ge 124 ] && fail "probe-$1" "crashed, hung or did not run (exit status $status)"
    return 0
}

load_modules() {
    for module in "$@"; do
        insmod /lib/modules/$module.ko || fail "insmod-$module" "the module did not load"
    done
}

scenario_one_port() {
    load_modules parport parport_pc ppdev
    run $PROBE bios
    expect bios-lpt1 ok '^LPT1 378h '
    expect bios-lpt2-empty ok 'LPT2 0h$'
    run cat /proc/sys/dev/parport/parport0/base-addr
    expect proc-base-addr ok '^888[[:space:]]+0$'
    run $CLI ports
    expect ports-lpt1 ok '^LPT1 +378h'
    expect ports-lpt2-missing ok '^LPT2 +missing'
    expect ports-kernel ok '^LPT1 +378h .*kernel port /dev/parport0$' \
        '^LPT3 +D000h .*no kernel port at this address$' '^/dev/parport0 +378h \(888\) +[A-Z]'
    run $CLI --port /dev/parport0 status
    expect device-file-port ok '^Status register at 379h: 0xD8'
    # The port answers through ppdev; no converters are wired to the emulated port, so the
    # loopback sweep must fail.
    # Through ppdev the kernel answers control reads from its own copy: that row is no check.
    run $CLI --port /dev/parport0 selftest --no-loopback
    expect selftest-port ok '^  status lines +pass' \
        '^  control register  not checked: the kernel answers from its own copy$' \
        '^  data register +pass  7 patterns read back as written$' '^Result: pass$'
    run $CLI --direct-io --port 0x378 selftest --no-loopback
    expect selftest-direct ok '^  status lines +pass' \
        '^  control register +pass  4 patterns read back as written$' \
        '^  data register +pass  7 patterns read back as written$' '^Result: pass$'
    run $CLI --verbose selftest
    expect selftest-no-converters refused '^  DAC -> ADC +FAIL' '^Result: FAIL$' \
        'exclusive access granted \(PPEXCL\)' 'port claimed \(PPCLAIM\)'

    probe_checks registers ppdev 0x378
    probe_checks registers direct 0x378
    probe_checks cross 0x378

    run $CLI data 0x5A
    expect cli-data-written ok 'wrote 0x5A'
    run $PROBE peek 0x378
    expect cli-data ok '^data 0x5A '
    run $CLI --direct-io data 0xA5
    run $PROBE peek 0x378
    expect cli-direct-data ok '^data 0xA5 '
    run $CLI status
    expect cli-status ok '^Status register at 379h: 0xD8'
    run $CLI control init select-in
    expect cli-control-written ok 'wrote 0x0C'
    run $PROBE peek 0x378
    expect cli-control ok '\(lines 0x0C\)$'
    run $CLI --port LPT3 status
    expect lpt3-no-kernel-port refused \
        'the kernel has no parallel port at D000h; it has 378h \(/dev/parport0\)'

    # The backends' own cases for a real port, which skip where there is none.
    if [ -x /bin/backend_tests ]; then
        run env PINWORK_TEST_PPDEV_BASE=0x378 /bin/backend_tests \
            --gtest_filter='PpdevRealPort.*:DirectPort.RefusesWithoutCapSysRawio*'
        expect backend-real-ppdev ok '^\[       OK \] PpdevRealPort\.' '^\[  PASSED  \]'
        expect backend-real-direct ok '^\[       OK \] DirectPort\.RefusesWithoutCapSysRawio'
        case "$out" in *SKIPPED*) fail backend-real-skipped "a real-port case skipped" ;; esac
    fi
}

# Linux numbers the ports in the order it finds them, which here is not the BIOS order:
# LPT1 (378h) is parport1 and LPT2 (278h) parport0.
scenario_two_ports() {
    load_modules parport parport_pc ppdev
    run $PROBE bios
    expect bios-lpt1 ok '^LPT1 378h '
    expect bios-lpt2 ok 'LPT2 278h$'
    run cat /proc/sys/dev/parport/parport0/base-addr /proc/sys/dev/parport/parport1/base-addr
    expect proc-numbering ok '^632[[:space:]]' '^888[[:space:]]'
    run $CLI ports
    expect ports-both ok '^LPT1 +378h' '^LPT2 +278h'

    # Without root the BIOS data area cannot be read, so the user names ports by address.
    # Only one device at a time is open to the lp group: the port that works for a member
    # of lp, and the device the other port's refusal names, show which node each port uses.
    chgrp $LP_GROUP /dev/parport0 /dev/parport1
    chmod 0660 /dev/parport1
    chmod 0600 /dev/parport0
    run $AS_LP_MEMBER $CLI --port 0x378 status
    expect lpt1-parport1 ok '^Status register at 379h: 0xD8'
    run $AS_LP_MEMBER $CLI --port 0x278 status
    expect lpt2-not-parport1 refused 'permission denied opening /dev/parport0'
    chmod 0600 /dev/parport1
    chmod 0660 /dev/parport0
    run $AS_LP_MEMBER $CLI --port 0x278 status
    expect lpt2-parport0 ok '^Status register at 279h: 0xD8'
    run $AS_LP_MEMBER $CLI --port 0x378 status
    expect lpt1-not-parport0 refused 'permission denied opening /dev/parport1'

    # The bytes land in the right registers.
    run $CLI --port LPT1 data 0x11
    run $CLI --port LPT2 data 0x22
    run $PROBE peek 0x378
    expect cli-lpt1-reaches-378 ok '^data 0x11 '
    run $PROBE peek 0x278
    expect cli-lpt2-reaches-278 ok '^data 0x22 '
    # A device file names the kernel's port, whatever the BIOS calls it.
    run $CLI --port /dev/parport1 data 0x33
    run $PROBE peek 0x378
    expect device-parport1-reaches-378 ok '^data 0x33 '
}

scenario_no_port() {
    run $CLI --port LPT3 status
    expect no-driver-message refused 'LPT at D000h: no parallel-port driver is loaded'
    load_modules parport parport_pc ppdev
    run $PROBE bios
    expect bios-lpt1-empty ok '^LPT1 0h LPT2 0h$'
    run ls /proc/sys/dev/parport
    expect no-parport0 ok '^default$'
    run ls /dev/parport0
    expect no-parport0-node refused 'No such file'
    run $CLI ports
    expect ports-none-found ok '^LPT1 +missing' '^LPT2 +missing' '^LPT3 +D000h'
    expect ports-d000-no-kernel-port ok '^LPT3 +D000h .*no kernel port at this address$' \
        '^Kernel ports .*: none found$'
    run $CLI --port LPT1 status
    expect lpt1-refused refused "Selected port doesn't exist"
    run $CLI --port LPT2 status
    expect lpt2-refused refused "Selected port doesn't exist"
    run $CLI --port LPT3 status
    expect lpt3-no-kernel-port refused \
        "LPT at D000h: the kernel has no parallel port at D000h; its driver has found none"
}

scenario_faults() {
    load_modules parport parport_pc
    run $CLI status
    expect no-ppdev-message refused '/dev/parport0 is missing: the ppdev driver is not loaded'
    load_modules ppdev
    chown 0:$LP_GROUP /dev/parport0
    chmod 0660 /dev/parport0
    run stat -c '%A %u %g' /dev/parport0
    expect parport0-root-lp-0660 ok '^crw-rw---- 0 7$'

    # Without root the BIOS data area cannot be read; the user names the port by address here.
    run $AS_USER $CLI --port 0x378 status
    expect permission-message refused \
        'LPT at 378h: permission denied opening /dev/parport0\. Add your user to group lp'
    run $AS_LP_MEMBER $CLI --port 0x378 status
    expect group-member-allowed ok '^Status register at 379h: 0xD8'
    run $AS_USER $CLI ports
    expect bios-as-user-message ok 'cannot open /dev/mem: Permission denied' \
        "taken from the kernel's parallel-port list" '^LPT1 +378h' '^LPT2 +missing'
    # So a member of group lp reaches LPT1 by its name, without root.
    run $AS_LP_MEMBER $CLI --port LPT1 status
    expect lpt1-by-name-as-user ok '^Status register at 379h: 0xD8'

    $PROBE hold 0x378 >/tmp/hold.out 2>&1 &
    holder=$!
    for _ in $(seq 20); do
        grep -q holding /tmp/hold.out && break
        sleep 0.5
    done
    run cat /tmp/hold.out
    expect holder-claimed ok '^holding 0x378$'
    run $CLI status
    expect busy-message refused 'LPT at 378h: /dev/parport0 is busy: another driver or program'
    run $AS_LP_MEMBER $CLI --port 0x378 status
    expect busy-message-user refused '/dev/parport0 is busy'
    kill $holder
    wait $holder
    run $CLI status
    expect busy-released ok '^Status register at 379h: 0xD8'
    # The printer driver registers itself on every port as it loads, which is enough to
    # refuse the exclusive claim.
    load_modules lp
    run $CLI status
    expect lp-busy-message refused 'LPT at 378h: /dev/parport0 is busy'
    rmmod lp
    run $CLI status
    expect lp-released ok '^Status register at 379h: 0xD8'

    run $AS_LP_MEMBER $CLI --port 0x378 --direct-io status
    expect direct-privilege-message refused \
        'LPT at 378h: direct I/O refused: it needs root or the capability CAP_SYS_RAWIO'

    # Lockdown can be raised, never lowered, while the kernel runs: these go last.
    echo integrity >/sys/kernel/security/lockdown
    run cat /sys/kernel/security/lockdown
    # The BIOS data area is closed too under lockdown: the port is named by its address.
    run $CLI --port 0x378 --direct-io status
    expect lockdown-privilege-message refused 'direct I/O refused: the kernel is in lockdown'
    run $CLI ports
    expect lockdown-bios-message ok 'kernel lockdown is on' \
        "taken from the kernel's parallel-port list" '^LPT1 +378h'
}

# A port at a base address the BIOS does not probe, as a PCIe card's is (D010h): the BIOS
# data area records no port, the kernel's driver is told where it is (io=), and a user in
# group lp, who may not read /dev/mem, reaches it by the kernel's list.
scenario_pcie_port() {
    load_modules parport
    insmod /lib/modules/parport_pc.ko io=0xd010 irq=none ||
        fail insmod-parport_pc "the module did not load with io=0xd010"
    load_modules ppdev
    run cat /proc/sys/dev/parport/parport0/base-addr
    expect pcie-proc-base-addr ok '^53264[[:space:]]'
    run $PROBE bios
    expect pcie-bios-records-none ok '^LPT1 0h LPT2 0h$'
    chown 0:$LP_GROUP /dev/parport0
    chmod 0660 /dev/parport0

    run $AS_LP_MEMBER $CLI ports
    expect pcie-ports-as-user ok '^LPT1 +D010h \(53264\) +kernel +kernel port /dev/parport0$' \
        '^LPT2 +missing \(BIOS data area unreadable\) +none$' \
        '^BIOS data area: unreadable \(cannot open /dev/mem: Permission denied' \
        '^/dev/parport0 +D010h \(53264\)'
    run $AS_LP_MEMBER $CLI --format json ports
    expect pcie-ports-json-as-user ok \
        '"port":"LPT1","address":53264,"recorded":true,"source":"kernel","kernel_device":"/dev/parport0"' \
        '"port":"LPT2","address":null,"recorded":false,"source":"none"' '"bios_readable":false'
    run $AS_LP_MEMBER $CLI --port /dev/parport0 selftest --no-loopback
    expect pcie-selftest-device-as-user ok '^Self-test of the port at D010h$' \
        '^  status lines +pass' \
        '^  control register  not checked: the kernel answers from its own copy$' \
        '^  data register +pass  7 patterns read back as written$' '^Result: pass$'
    # LPT1 by its name: the panels' discovery, the same code, gives D010h.
    run $AS_LP_MEMBER $CLI --port LPT1 selftest --no-loopback --format csv
    expect pcie-selftest-lpt1-as-user ok '^status_stable,1,0,0$' '^control_readback,,,0$' \
        '^data_readback,1,0,0$'
    run $CLI --direct-io --port 0xD010 selftest --no-loopback
    expect pcie-selftest-direct ok '^  status lines +pass' \
        '^  control register +pass  4 patterns read back as written$' \
        '^  data register +pass  7 patterns read back as written$' '^Result: pass$'

    # As root the BIOS data area is read, and records no port: the kernel's fills LPT1.
    run $CLI ports
    expect pcie-ports-root ok '^LPT1 +D010h \(53264\) +kernel ' \
        '^LPT2 +missing \(no address recorded\) +bios$' '^BIOS data area: read$'
    # Named at start, the port is LPT2's, and LPT1 is left without one.
    run $CLI --lpt2 /dev/parport0 ports
    expect pcie-lpt2-named ok '^LPT2 +D010h \(53264\) +option ' '^LPT1 +missing'
    run $AS_LP_MEMBER $CLI --lpt1 0xD010 --port LPT1 status
    expect pcie-lpt1-named-status ok '^Status register at D011h: 0x'
}

# Not a check of behaviour: the figures of ppdev_benchmarks (pinwork-cli's ticks through
# ppdev beside a plain loop of the same ioctls), with the ratios worked out from the
# medians of its CSV output.
scenario_bench() {
    load_modules parport parport_pc ppdev
    # What a clock read costs in the guest depends on it (monitor reads the clock per tick).
    run cat /sys/devices/system/clocksource/clocksource0/current_clocksource
    echo "  \$ ppdev_benchmarks"
    timeout -s KILL 600 /bin/ppdev_benchmarks --benchmark_repetitions=25 \
        --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
        --benchmark_report_aggregates_only=true --benchmark_out=/tmp/bench.csv \
        --benchmark_out_format=csv 2>&1 | sed 's/^/  | /'
    [ -s /tmp/bench.csv ] || { fail ppdev-benchmarks "no figures written"; return; }
    # The context lines, then a header "name,...", then the counters; per_access is seconds
    # per register access.
    awk -F, '
        /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
        !("per_access" in col) { next }
        { gsub(/"/, "", $1) }
        $1 ~ /_median$/ { n = $1; sub(/_median$/, "", n); t[n] = $col["per_access"]
                          io[n] = $col["ioctls_per_access"] }
        END {
            if (!("BM_PlainIoctlLoop" in t) || !("BM_PinworkMonitor/2000" in t)) exit 1
            printf "PINWORK-FIGURE ioctls per register access: %.2f\n", io["BM_PinworkTick"]
            for (n in t) printf "PINWORK-FIGURE %s: %.3f us per access\n", n, t[n] * 1e6
            printf "PINWORK-FIGURE pinwork-cli monitor / plain ioctl loop: %.3fx\n", \
                t["BM_PinworkMonitor/2000"] / t["BM_PlainIoctlLoop"]
            printf "PINWORK-FIGURE engine tick alone / plain ioctl loop: %.3fx\n", \
                t["BM_PinworkTick"] / t["BM_PlainIoctlLoop"]
        }' /tmp/bench.csv && pass ppdev-benchmarks || fail ppdev-benchmarks "no medians in the CSV"
}
