#!/usr/bin/env bash
# Builds Nimbrel and runs it on its embedded defaults, with the bus kept on this machine.
# A first run prepares build/app/nimbrel.ini for the server role on the simulated line of
# the default phone book, so Connect works at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target nimbrel nimbrel_demo_settings
build/app/nimbrel_demo_settings build/app/nimbrel.ini
export NIMBREL_BUS="${NIMBREL_BUS:-loopback}"
exec build/app/nimbrel "$@"
