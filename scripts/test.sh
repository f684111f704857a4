#!/usr/bin/env bash
# Builds Nimbrel and runs every test.
#   scripts/test.sh              plain build in build/
#   NIMBREL_SANITIZE=address scripts/test.sh   AddressSanitizer + UBSan build in build-address/
#   NIMBREL_SANITIZE=thread  scripts/test.sh   ThreadSanitizer build in build-thread/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

sanitize="${NIMBREL_SANITIZE:-}"
build_dir="build${sanitize:+-$sanitize}"

# The bus never leaves this machine while tests run.
export NIMBREL_BUS=loopback
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DNIMBREL_SANITIZE="$sanitize" -DNIMBREL_BENCH=OFF
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
