#!/usr/bin/env bash
# The bus at the size of an office: a headless server and 40 headless clients, each in a
# network namespace of its own on one bridge, nimbrelctl on one more host. Prints how long
# each line state takes to reach every copy, how long 40 copies starting at once need to
# learn a line that is up, and what a copy costs (scripts/scale.py does the work).
# Usage: sudo scripts/scale.sh [--copies N] [--changes N] [--from ctl|server] [--dump FILE]
# Builds in build-scale/ (RelWithDebInfo, or $NIMBREL_SCALE_BUILD). Needs root; every
# namespace and copy it makes is removed, by name and by process id, also when it fails or
# is interrupted. Nothing leaves the namespaces' own bridge.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "scale.sh needs root to make network namespaces" >&2
  exit 1
fi
build="${NIMBREL_SCALE_BUILD:-build-scale}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --target nimbrel nimbrelctl > /dev/null

prefix="nscale$$"
record="$(mktemp)"
measurer=""
cleanup() {
  # scale.py removes what it made when it ends or is stopped; this is for a run in which
  # it was killed outright: its copies by process id, then its namespaces by name.
  if [ -n "$measurer" ]; then
    kill -TERM "$measurer" 2> /dev/null || true
    wait "$measurer" 2> /dev/null || true
  fi
  while read -r pid; do
    [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null || true
  done < "$record"
  for ns in $(ip netns list | awk '{ print $1 }' | grep "^$prefix" || true); do
    ip netns del "$ns" || true
  done
  rm -f "$record"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# In the background and waited for, so that a signal to this script runs the trap at once
# rather than after the measurement.
python3 scripts/scale.py --nimbrel "$build/app/nimbrel" --nimbrelctl "$build/cli/nimbrelctl" \
  --empty-password "$("$build/cli/nimbrelctl" password encipher '')" \
  --prefix "$prefix" --record "$record" "$@" &
measurer=$!
status=0
wait "$measurer" || status=$?
measurer=""
exit "$status"
