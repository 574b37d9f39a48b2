#!/bin/busybox sh
# The guest's init: sets up the device and kernel file systems, runs the scenario named on
# the kernel command line (pinwork_scenario=NAME) and powers the machine off. Everything it
# prints that starts with PINWORK- is read by run_qemu_tests.sh on the host.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t securityfs security /sys/kernel/security 2>/dev/null
# Kernel messages (a refused registration, for instance) would break into the check lines.
echo 1 >/proc/sys/kernel/printk

scenario=""
for word in $(cat /proc/cmdline); do
    case "$word" in pinwork_scenario=*) scenario="${word#pinwork_scenario=}" ;; esac
done

. /checks.sh
echo "PINWORK-BEGIN $scenario"
case "$scenario" in
    one-port) scenario_one_port ;;
    two-ports) scenario_two_ports ;;
    no-port) scenario_no_port ;;
    faults) scenario_faults ;;
    pcie-port) scenario_pcie_port ;;
    bench) scenario_bench ;;
    *) echo "PINWORK-CHECK FAIL scenario: unknown scenario '$scenario'" ;;
esac
echo "PINWORK-END $scenario"
sync
poweroff -f
