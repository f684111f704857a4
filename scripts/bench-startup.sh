#!/usr/bin/env bash
# Start-up benchmark: the time from launching nimbrel to its window being shown, and its
# resident memory then, beside a bare Qt window program built the same way, in one run.
# Usage: scripts/bench-startup.sh [runs]   (offscreen; the bus stays on this machine)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target nimbrel_startup_bench minimal_window_bench > /dev/null
export QT_QPA_PLATFORM=offscreen NIMBREL_BUS=loopback
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A copy of the program in a folder of its own, so its settings, logs and phone book are
# fresh and the build folder stays untouched.
cp build/app/nimbrel_startup_bench build/app/minimal_window_bench "$work/"

measure() {  # program -> "milliseconds KiB"
  start=$(date +%s.%N)
  "$work/$1" 2>/dev/null | awk -v start="$start" '{ printf "%.2f %d\n", ($(NF-1) - start) * 1000, $NF }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Interleaved, so that both see the same load of the shared machine.
for _ in $(seq "$runs"); do
  measure nimbrel_startup_bench >> "$work/agent.txt"
  measure minimal_window_bench >> "$work/minimal.txt"
done
agent_ms=$(cut -d' ' -f1 "$work/agent.txt" | median)
agent_kib=$(cut -d' ' -f2 "$work/agent.txt" | median)
minimal_ms=$(cut -d' ' -f1 "$work/minimal.txt" | median)
minimal_kib=$(cut -d' ' -f2 "$work/minimal.txt" | median)
printf '%-20s %12s %12s\n' program "shown (ms)" "RSS (KiB)"
printf '%-20s %12s %12s\n' nimbrel "$agent_ms" "$agent_kib"
printf '%-20s %12s %12s\n' "minimal Qt window" "$minimal_ms" "$minimal_kib"
awk -v a="$agent_ms" -v m="$minimal_ms" -v ak="$agent_kib" -v mk="$minimal_kib" \
  'BEGIN { printf "ratio: time %.2fx, memory %.2fx (median of '"$runs"' runs each)\n", a / m, ak / mk }'
