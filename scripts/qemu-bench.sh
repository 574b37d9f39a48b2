#!/usr/bin/env bash
# Boots the emulated PC (as the QEMU tests do) and measures pinwork-cli's ppdev accesses
# there beside a plain loop of the same ioctls. Prints the guest's benchmark table and the
# figures (PINWORK-FIGURE lines). Needs the default build (cmake --build --preset default).
#
# Usage: scripts/qemu-bench.sh [BUILD_DIR]     (default: build/default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/default}"
for program in pinwork-cli pinwork-qemu-probe ppdev_benchmarks; do
  [[ -x "$build/bin/$program" ]] || { echo "no $build/bin/$program: build first" >&2; exit 1; }
done
exec bash "$root/tests/qemu/run_qemu_tests.sh" --work "$build/qemu" \
  --cli "$build/bin/pinwork-cli" --probe "$build/bin/pinwork-qemu-probe" \
  --ppdev-benchmarks "$build/bin/ppdev_benchmarks" bench
