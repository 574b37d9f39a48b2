#!/usr/bin/env bash
# Sets up, builds and starts pinwork on the simulated bench. Extra arguments go to pinwork.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target pinwork pinwork-cli
exec build/default/bin/pinwork --bench "$@"
