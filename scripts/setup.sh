#!/usr/bin/env bash
# Installs what pinwork needs on Debian 12, when it is missing.
#
#   scripts/setup.sh          what building and running need
#   scripts/setup.sh --test   that, and what the tests need as well
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev
  qt6-qpa-plugins                     # the display platforms
  scdoc                               # the man pages, made at build time from docs/man
  dpkg-dev                            # cpack -G DEB: the package's dependencies (dpkg-shlibdeps)
  libmosquitto-dev                    # --publish: rows to an MQTT broker
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  sigrok-cli                          # independent SPI decode of the line trace in the tests
  python3-pyvisa python3-pyvisa-py lxi-tools   # real SCPI clients of the SCPI server's tests
  qemu-system-x86 busybox-static cpio # the emulated PC that tries the real-port backends
  g++-mingw-w64-x86-64 wine64         # pinwork-cli built for Windows, and its tests under Wine
  desktop-file-utils                  # desktop-file-validate on the package's menu entry
  xvfb x11-utils                      # the menu entry's Exec lines run on a virtual display
  lintian                             # the package checked as Debian checks packages
  man-db                              # man --warnings and lexgrog over the man pages
  bash-completion                     # loading pinwork-cli's completion in the package check
  jq                                  # the benchmark figures side by side (bench-ratios.sh)
  mosquitto mosquitto-clients openssl # a private MQTT broker, its subscriber, TLS certificates
  python3                             # a port that never answers, for --publish's time-out
  libqt6svg6                          # the SVG icon plug-in: the window icon's PNGs checked
                                      # against their SVG, and rendered (render-icon.sh)
  xvfb dbus-daemon dbus-bin at-spi2-core python3-pyatspi
                                      # a screen reader's view over AT-SPI (tests/a11y/)
)
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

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
  if ! command -v sudo >/dev/null 2>&1; then
    # No root and no sudo: say what is missing and how root installs it, in one line.
    echo "pinwork: missing packages: ${missing[*]}; install them as root with:" \
      "su -c 'apt-get install ${missing[*]}'" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "pinwork: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
