#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (with the emulated-PC tests and the
# Debian package built and checked), then the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests of the program's threads and stop signals (label
# threads) under ThreadSanitizer, which needs a build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
jobs=${PINWORK_JOBS:-$(nproc)}   # PINWORK_JOBS=N on a shared machine

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
