#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/deps.sh [extra-package...]
set -euo pipefail

# systemd: its systemd-analyze, systemd-sysusers and systemd-tmpfiles check the service
# files (a container has none of it running; the tools need no running systemd).
# ppp: pppd and chat, which the pppd line driver's tests run (chat against a simulated
# modem, pppd to check the command line); python3 runs the tests' stand-in for pppd.
# libsystemd-dev: sd-bus, through which the NetworkManager line driver talks D-Bus.
# dbus-daemon, python3-dbusmock: the private system bus and the mock NetworkManager the
# driver's tests run against (they skip without them). network-manager: the real one, which
# a root test runs in a network namespace of its own.
# locales: the locale sources the tests make German, French, Chinese and Latin-1 locales
# from with localedef (format settings from the locale; names that ignore it).
# scdoc: builds the manual pages (docs/man/); without it they are skipped.
# dpkg-dev, binutils, file: scripts/package.sh builds the .deb (dpkg-shlibdeps, strip);
# lintian, desktop-file-utils, appstream: the package test checks the .deb, its desktop
# entry and its AppStream metadata; man-db, bash-completion: it reads the installed
# manual page and loads the installed completion.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev qt6-base-dev libssl-dev libmuparser-dev systemd ppp python3 locales
          libsystemd-dev dbus-daemon python3-dbusmock network-manager scdoc
          dpkg-dev binutils file lintian desktop-file-utils appstream man-db bash-completion "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
