#!/usr/bin/env bash
# Boots an emulated PC under QEMU and runs the real-port checks inside it: the BIOS data area
# through /dev/mem, the ppdev and direct I/O backends against Linux's parport_pc driving
# QEMU's ISA parallel port, and pinwork-cli's messages for every access fault.
#
# The guest is a Debian kernel (downloaded as a package, never installed on this machine),
# the parport, parport_pc, ppdev and lp modules, busybox, pinwork-cli and pinwork-qemu-probe in
# an initramfs. Each scenario is one boot with its own parallel-port wiring; the guest prints
# one PASS or FAIL line per check and this script compares them with the checks expected.
#
# Usage: run_qemu_tests.sh --work DIR --cli PINWORK_CLI --probe PROBE
#                          [--backend-tests BACKEND_TESTS] [--ppdev-benchmarks PROGRAM]
#                          SCENARIO...
# With --backend-tests, the backends' own GoogleTest cases for a real port, which skip on a
# machine without one, run in the one-port guest.
# Scenarios: one-port two-ports no-port faults pcie-port, and bench (not a test: the figures of
# --ppdev-benchmarks on one port, which scripts/qemu-bench.sh asks for). Exit 0 all passed, 1 a failure, 77 skipped
# (the reason is printed) where QEMU or the kernel package cannot be had.
set -euo pipefail

readonly SKIP=77
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly HERE
readonly BOOT_TIMEOUT="${PINWORK_QEMU_BOOT_TIMEOUT:-180}"

# The checks each scenario must pass, by the names the guest prints.
declare -A EXPECTED=(
  [one-port]="bios-lpt1 bios-lpt2-empty proc-base-addr ports-lpt1 ports-lpt2-missing
              ppdev-registers direct-registers data-ppdev-to-direct data-direct-to-ppdev
              control-ppdev-to-direct status-same cli-data-written cli-data cli-direct-data
              cli-status cli-control-written cli-control lpt3-no-kernel-port ports-kernel
              device-file-port selftest-port selftest-direct selftest-no-converters"
  [two-ports]="bios-lpt1 bios-lpt2 proc-numbering ports-both lpt1-parport1
               lpt2-not-parport1 lpt2-parport0 lpt1-not-parport0 cli-lpt1-reaches-378
               cli-lpt2-reaches-278 device-parport1-reaches-378"
  [no-port]="no-driver-message bios-lpt1-empty no-parport0 no-parport0-node ports-none-found
             ports-d000-no-kernel-port
             lpt1-refused lpt2-refused lpt3-no-kernel-port"
  [faults]="no-ppdev-message parport0-root-lp-0660 permission-message group-member-allowed
            bios-as-user-message lpt1-by-name-as-user holder-claimed busy-message busy-message-user busy-released
            lp-busy-message lp-released direct-privilege-message lockdown-privilege-message
            lockdown-bios-message"
  [pcie-port]="pcie-proc-base-addr pcie-bios-records-none pcie-ports-as-user
               pcie-ports-json-as-user pcie-selftest-device-as-user pcie-selftest-lpt1-as-user
               pcie-selftest-direct pcie-ports-root pcie-lpt2-named pcie-lpt1-named-status"
  [bench]="ppdev-benchmarks"
)
# The -parallel options of each scenario's machine, relative to its log directory.
declare -A PARALLEL=(
  [one-port]="-parallel file:lpt.out"
  [two-ports]="-parallel file:lpt-a.out -parallel file:lpt-b.out"
  [no-port]="-parallel none"
  [faults]="-parallel file:lpt.out"
  # A port where a PCIe card's would be: at D010h, which the BIOS does not probe.
  [pcie-port]="-parallel none -chardev file,id=lpt,path=lpt.out
               -device isa-parallel,chardev=lpt,iobase=0xd010,irq=7"
  [bench]="-parallel file:lpt.out"
)

skip() { echo "SKIPPED: $*"; exit "$SKIP"; }
die() { echo "ERROR: $*" >&2; exit 1; }

work="" cli="" probe="" backend_tests="" ppdev_benchmarks="" scenarios=()
while (($#)); do
  case "$1" in
    --work) work="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    --probe) probe="$2"; shift 2 ;;
    --backend-tests) backend_tests="$2"; shift 2 ;;
    --ppdev-benchmarks) ppdev_benchmarks="$2"; shift 2 ;;
    -*) die "unknown option $1" ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
[[ -n "$work" && -x "$cli" && -x "$probe" ]] ||
  die "usage: $0 --work DIR --cli PINWORK_CLI --probe PROBE [--backend-tests PROGRAM] SCENARIO..."
mkdir -p "$work" && work="$(cd "$work" && pwd)"   # each boot runs in its own directory
[[ -z "$backend_tests" || -x "$backend_tests" ]] || die "no test program $backend_tests"
[[ -z "$ppdev_benchmarks" || -x "$ppdev_benchmarks" ]] || die "no program $ppdev_benchmarks"
[[ -z "$backend_tests" ]] || EXPECTED[one-port]+=" backend-real-ppdev backend-real-direct"
((${#scenarios[@]})) || scenarios=(one-port two-ports no-port faults pcie-port)
for s in "${scenarios[@]}"; do [[ -n "${EXPECTED[$s]:-}" ]] || die "unknown scenario $s"; done

[[ "$(uname -m)" == x86_64 ]] ||
  skip "the guest runs this machine's binaries, which must be x86-64; this is $(uname -m)"

# --- tools: installed through apt-get when missing ---------------------------------------
as_root() { if ((EUID == 0)); then "$@"; else sudo -n "$@"; fi; }
need_packages() {
  local missing=() cmd pkg
  while (($#)); do cmd="$1" pkg="$2"; shift 2
    command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  command -v apt-get >/dev/null || skip "missing ${missing[*]} and no apt-get to install them"
  ((EUID == 0)) || sudo -n true 2>/dev/null ||
    skip "missing ${missing[*]}; installing needs root or password-less sudo"
  echo "installing ${missing[*]}"
  as_root apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    { as_root apt-get update >/dev/null 2>&1 &&
      as_root apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1; } ||
    skip "could not install ${missing[*]}"
}
need_packages qemu-system-x86_64 qemu-system-x86 busybox busybox-static cpio cpio \
  dpkg-deb dpkg flock util-linux timeout coreutils gzip gzip

# --- kernel: vmlinuz and the parport modules, cached per kernel version ------------------
# parport, parport_pc and ppdev make the port and /dev/parportN; lp, the printer driver,
# is the other driver that takes a port.
readonly MODULES="parport parport_pc ppdev lp"
exec 9>"$work/kernel.lock"
flock 9   # scenarios may run in parallel; one of them fetches the kernel

current_kernel_package() {
  command -v apt-cache >/dev/null || return 0
  apt-cache depends linux-image-amd64 2>/dev/null |
    grep -o 'linux-image-[0-9][^ ]*-amd64' | sort -V | tail -n 1
}
# Plain .ko files are used as they are; compressed ones are unpacked (busybox insmod takes
# no compressed modules).
unpack_module() {
  local from="$1" to="$2"
  case "$from" in
    *.ko) cp "$from" "$to" ;;
    *.ko.xz) xz -dc "$from" >"$to" ;;
    *.ko.zst) zstd -qdc "$from" >"$to" ;;
    *.ko.gz) gzip -dc "$from" >"$to" ;;
    *) die "unknown module format: $from" ;;
  esac
}
# The kernel proper out of a bzImage packed with xz (Debian's choice), as an ELF file.
extract_vmlinux() {
  local offset
  offset="$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$1" | head -n 1 | cut -d: -f1 || true)"
  [[ -n "$offset" ]] || return 1
  # tail is cut off once xz has its one stream: only xz's own status counts.
  tail -c +"$((offset + 1))" "$1" | xz -dc --single-stream >"$2" 2>/dev/null
  [[ "${PIPESTATUS[1]}" == 0 && "$(head -c 4 "$2")" == $'\x7fELF' ]]
}
# Called where a failure does not stop the script (set -e is off inside ||): every step
# says what it does on failure. A download that fails returns 1 (the test is skipped); a
# package that does not unpack is an error.
fetch_kernel() {
  local pkg="$1" dir="$2" tmp apt_opts=() m found
  rm -rf "$work"/fetch.*   # left by an interrupted run
  tmp="$(mktemp -d "$work/fetch.XXXXXX")" || die "cannot make a directory in $work"
  ((EUID == 0)) && apt_opts=(-o APT::Sandbox::User=root)
  echo "downloading $pkg (not installed)"
  (cd "$tmp" && apt-get download "${apt_opts[@]}" "$pkg" >/dev/null 2>&1) ||
    { rm -rf "$tmp"; return 1; }
  dpkg-deb -x "$tmp"/"$pkg"_*.deb "$tmp/root" || die "cannot unpack $pkg"
  mkdir -p "$tmp/kernel" && cp "$tmp"/root/boot/vmlinuz-* "$tmp/kernel/vmlinuz" ||
    die "$pkg has no /boot/vmlinuz"
  # Unpacked ahead of time the kernel boots about 3 s sooner under emulation: QEMU starts
  # an ELF kernel at its PVH entry, where a bzImage first unpacks itself instruction by
  # instruction.
  if grep -q '^CONFIG_PVH=y' "$tmp"/root/boot/config-* 2>/dev/null; then
    extract_vmlinux "$tmp/kernel/vmlinuz" "$tmp/kernel/vmlinux" || rm -f "$tmp/kernel/vmlinux"
  fi
  for m in $MODULES; do
    found="$(find "$tmp/root/lib/modules" -name "$m.ko*" | head -n 1)"
    [[ -n "$found" ]] || die "$pkg has no $m module"
    unpack_module "$found" "$tmp/kernel/$m.ko" || die "cannot unpack $found"
  done
  # One kernel is kept: those of earlier versions go.
  rm -rf "$work"/kernel/linux-image-*
  mkdir -p "$work/kernel" && mv "$tmp/kernel" "$dir" || die "cannot store the kernel in $dir"
  rm -rf "$tmp"
}

kernel_complete() {
  local m
  [[ -f "$1/vmlinuz" ]] || return 1
  for m in $MODULES; do [[ -f "$1/$m.ko" ]] || return 1; done
}

kernel_pkg="$(current_kernel_package || true)"
if [[ -z "$kernel_pkg" ]] && ! ls -d "$work"/kernel/linux-image-*/ >/dev/null 2>&1 &&
   command -v apt-get >/dev/null && { ((EUID == 0)) || sudo -n true 2>/dev/null; }; then
  # No package lists yet (a fresh container, say).
  as_root apt-get update >/dev/null 2>&1 || true
  kernel_pkg="$(current_kernel_package || true)"
fi
kernel_dir=""
if [[ -n "$kernel_pkg" ]]; then
  kernel_dir="$work/kernel/$kernel_pkg"
  kernel_complete "$kernel_dir" || fetch_kernel "$kernel_pkg" "$kernel_dir" || kernel_dir=""
fi
if [[ -z "$kernel_dir" ]]; then
  # Offline or not Debian: a kernel fetched by an earlier run still does.
  cached="$(ls -d "$work"/kernel/linux-image-*/ 2>/dev/null | sort -V | tail -n 1 || true)"
  [[ -n "$cached" ]] && kernel_complete "$cached" ||
    skip "no Debian kernel to boot: apt-get download" \
      "${kernel_pkg:-linux-image-6.1.0-N-amd64 (none listed by apt-cache)} failed"
  kernel_dir="${cached%/}"
fi
flock -u 9
kernel="$kernel_dir/vmlinuz"
[[ -f "$kernel_dir/vmlinux" ]] && kernel="$kernel_dir/vmlinux"
echo "kernel: $(basename "$kernel_dir") ($(basename "$kernel"))"

# --- initramfs ---------------------------------------------------------------------------
# Copies a program and the shared libraries it loads to the same paths in the guest.
copy_program() {
  local bin="$1" root="$2" name="$3" lib
  install -D -m 0755 "$bin" "$root/bin/$name"
  # Debugging information only slows the guest's unpacking of its initramfs.
  if command -v strip >/dev/null; then strip --strip-debug "$root/bin/$name" 2>/dev/null || true; fi
  while read -r lib; do
    [[ -e "$root$lib" ]] || install -D -m 0755 "$(readlink -f "$lib")" "$root$lib"
  done < <(ldd "$bin" 2>/dev/null | grep -o '/[^ ]*' || true)
}
build_initramfs() {
  local out="$1" root m
  root="$(mktemp -d "$work/root.XXXXXX")"
  chmod 0755 "$root"   # the guest's /: the unprivileged user must get through it too
  mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,lib/modules}
  copy_program "$(command -v busybox)" "$root" busybox
  copy_program "$cli" "$root" pinwork-cli
  copy_program "$probe" "$root" pinwork-qemu-probe
  [[ -z "$backend_tests" ]] || copy_program "$backend_tests" "$root" backend_tests
  [[ -z "$ppdev_benchmarks" ]] || copy_program "$ppdev_benchmarks" "$root" ppdev_benchmarks
  for m in $MODULES; do cp "$kernel_dir/$m.ko" "$root/lib/modules/"; done
  install -m 0755 "$HERE/guest_init.sh" "$root/init"
  install -m 0644 "$HERE/guest_checks.sh" "$root/checks.sh"
  printf 'root:x:0:0:root:/:/bin/sh\nuser:x:1000:1000:user:/tmp:/bin/sh\n' >"$root/etc/passwd"
  printf 'root:x:0:\nlp:x:7:\nuser:x:1000:\n' >"$root/etc/group"
  (cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) | gzip -1 >"$out"
  rm -rf "$root"
}

# --- one boot per scenario ---------------------------------------------------------------
run_scenario() {
  local name="$1" dir="$work/$1" log rc=0
  rm -rf "$dir" && mkdir -p "$dir"
  log="$dir/console.log"
  build_initramfs "$dir/initrd.gz"
  local start=$SECONDS
  # shellcheck disable=SC2086  # the parallel options are words
  (cd "$dir" && timeout -k 10 "$BOOT_TIMEOUT" qemu-system-x86_64 -m 256 -nographic -nic none \
      -no-reboot -kernel "$kernel" -initrd initrd.gz \
      -append "console=ttyS0 panic=-1 quiet pinwork_scenario=$name" \
      ${PARALLEL[$name]} </dev/null >"$log" 2>&1) || rc=$?
  # The serial console ends lines with CR and SeaBIOS clears the screen with escapes.
  sed -e 's/\r$//' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1bc//g' "$log" >"$log.txt"
  echo "== $name: guest output ($((SECONDS - start)) s) =="
  grep -E '^(PINWORK-|  )' "$log.txt" || true
  local failed=0 check
  if ((rc == 124 || rc == 137)); then
    echo "FAIL $name: no power-off within $BOOT_TIMEOUT s"
    failed=1
  fi
  if ! grep -q '^PINWORK-END' "$log.txt"; then
    echo "FAIL $name: the guest did not finish its checks; the end of its console:"
    tail -n 25 "$log.txt"
    failed=1
  fi
  if grep -q '^PINWORK-CHECK FAIL' "$log.txt"; then failed=1; fi
  for check in ${EXPECTED[$name]}; do
    grep -q "^PINWORK-CHECK PASS $check\$" "$log.txt" ||
      { echo "FAIL $name: check $check did not pass"; failed=1; }
  done
  ((failed == 0)) && echo "PASS $name"
  return "$failed"
}

status=0
for s in "${scenarios[@]}"; do run_scenario "$s" || status=1; done
exit "$status"
