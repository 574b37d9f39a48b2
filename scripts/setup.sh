#!/usr/bin/env bash
# Installs what building and testing pinwork needs on Debian 12, when it is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sigrok-cli                          # independent SPI decode of the line trace in the tests
  qemu-system-x86 busybox-static cpio # the emulated PC that tries the real-port backends
  g++-mingw-w64-x86-64 wine64         # pinwork-cli built for Windows, and its tests under Wine
  jq                                  # the benchmark figures side by side (bench-ratios.sh)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "pinwork: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
