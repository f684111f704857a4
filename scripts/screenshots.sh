#!/usr/bin/env bash
# Takes the documentation's pictures of the main window (docs/window-*.png, docs/page-*.png)
# and of the ui layer's components (docs/components.png) on a private Xvfb display, so that the rounded window shows as on a desktop. The window
# runs with its bus inside the process; nothing leaves the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh xvfb fonts-wqy-microhei
# NIMBREL_BUILD_DIR names another build folder (one with its own configuration).
build="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target nimbrel_screenshots ui_gallery

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
NIMBREL_BUS=loopback DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/nimbrel_screenshots" docs
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/ui/ui_gallery" 1.5 docs/components.png
