#!/usr/bin/env bash
# Takes the documentation's pictures of the main window (docs/window-*.png, docs/page-*.png),
# of its tray icon and menu (docs/tray-*.png) and of the ui layer's components
# (docs/components.png) on a private Xvfb display, so that the rounded window shows as on a
# desktop. A tint2 panel holding only a notification area stands in for the desktop's tray.
# The window runs with its bus inside the process; nothing leaves the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh xvfb fonts-wqy-microhei tint2
# NIMBREL_BUILD_DIR names another build folder (one with its own configuration).
build="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target nimbrel_screenshots ui_gallery

work="$(mktemp -d)"
# The processes this script started, ended by their ids however it ends.
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Qt shows a tray icon through a StatusNotifierWatcher on the session bus when one answers
# there, and through XEmbed into the display's tray otherwise. The pictures need the XEmbed
# icon docked in the panel: the programs get a session bus address nothing listens on, which
# also keeps libdbus from launching a bus of its own for the display.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

# Xvfb picks a free display itself and names it once it takes connections, so two runs at
# the same time never share one.
Xvfb -displayfd 3 -screen 0 640x400x24 -nolisten tcp 3>"$work/display" &
started+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "screenshots: Xvfb did not start within 10 s" >&2
  exit 1
fi
display=":$(tr -dc 0-9 <"$work/display")"

# A panel along the bottom of the screen with only a notification area at its right end
# (free space, then the tray) and no clock, so the pictures stay the same from run to run.
cat >"$work/tint2rc" <<'EOF'
# Background 1: the panel
rounded = 0
border_width = 0
background_color = #30343b 100
border_color = #000000 0

# Background 2: the notification area
rounded = 3
border_width = 1
background_color = #3c414a 100
border_color = #50565f 100

panel_items = FS
panel_size = 100% 30
panel_margin = 0 0
panel_padding = 6 3 6
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
panel_monitor = all
wm_menu = 0
panel_dock = 0
autohide = 0
strut_policy = follow_size
disable_transparency = 1

systray_padding = 6 3 6
systray_background_id = 2
systray_sort = ascending
systray_icon_size = 16
systray_icon_asb = 100 0 0
systray_monitor = 1
EOF
DISPLAY="$display" tint2 -c "$work/tint2rc" >"$work/tint2.log" 2>&1 &
started+=($!)

# The tool waits for the tray (tint2 takes some 15 s to start without a window manager),
# and says so when none appears or its icon does not dock.
if ! NIMBREL_BUS=loopback DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "$build/app/nimbrel_screenshots" docs --tray; then
  echo "screenshots: the pictures are incomplete; tint2 wrote:" >&2
  cat "$work/tint2.log" >&2
  exit 1
fi
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/ui/ui_gallery" 1.5 docs/components.png
