#!/usr/bin/env bash
# Builds Nimbrel and runs it on its embedded defaults, with the bus kept on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target nimbrel
export NIMBREL_BUS="${NIMBREL_BUS:-loopback}"
exec build/app/nimbrel "$@"
