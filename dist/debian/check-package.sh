#!/usr/bin/env bash
# Checks the Debian package of a build as a Debian 12 user would meet it:
#   - builds it (scripts/package.sh --build-dir), runs lintian on it (any error fails),
#     and checks the shipped desktop entry and AppStream metadata with their validators
#     and the layout of the files (private libraries, language file, icons, docs);
#   - as root: installs it with apt-get, runs the installed
#     programs (the window's language file found under /usr/share/nimbrel, nimbrelctl,
#     its manual page and bash completion) and purges it again, also when a check fails.
# Exits 77 (skipped) in a sanitizer build or when a tool is missing, and before installing
# when not root or when a package nimbrel is installed already (it is not replaced).
# Usage: check-package.sh BUILD_DIR [SANITIZE]
set -euo pipefail

build=${1:?usage: check-package.sh BUILD_DIR [SANITIZE]}
sanitize=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)

# A sanitizer build is no package anyone installs, and the plain build checks the same
# files: linting its runtime-laden binaries would only test the sanitizer.
if [ -n "$sanitize" ]; then
  echo "skipped: a sanitizer build ($sanitize) is packaged by no one"
  exit 77
fi

for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli readelf; do
  if ! command -v $tool >/dev/null; then
    echo "skipped: $tool is missing (scripts/deps.sh installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
installed_here=0
cleanup() {
  if [ $installed_here -eq 1 ]; then
    apt-get purge -y -qq nimbrel >"$scratch/purge.log" 2>&1 ||
      { cat "$scratch/purge.log" >&2; echo "FAIL: apt-get purge nimbrel" >&2; }
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

bash "$root/scripts/package.sh" --build-dir "$build" --output "$scratch" --no-deps \
  >"$scratch/package.log" 2>&1 || { cat "$scratch/package.log" >&2; echo "FAIL: package.sh" >&2; exit 1; }
deb=$(tail -n 1 "$scratch/package.log")
[ -f "$deb" ] || { cat "$scratch/package.log" >&2; echo "FAIL: no .deb at '$deb'" >&2; exit 1; }
echo "built $(basename "$deb")"

# lintian: errors fail; warnings are shown for whoever reads the log.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
cat "$scratch/lintian.log"

contents=$scratch/contents
dpkg-deb -x "$deb" "$contents"
field() { dpkg-deb -f "$deb" "$1"; }

desktop=$contents/usr/share/applications/nimbrel.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate: nimbrel.desktop"
metainfo=$(find "$contents/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null | head -n 1)
if [ -z "$metainfo" ]; then
  fail "no AppStream metadata in /usr/share/metainfo"
else
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate: $metainfo"
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$metainfo is not named after its id '$id'"
  launched=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$contents/usr/share/applications/$launched" ] ||
    fail "the metadata launches '$launched', which the package does not hold"
  upstream=$(field Version)
  grep -q "<release version=\"${upstream%-*}\"" "$metainfo" ||
    fail "the metadata has no release entry for ${upstream%-*}"
fi

# The layout a Debian user relies on.
expect_file() {
  [ -f "$contents$1" ] || fail "$1 is not in the package"
}
for file in /usr/bin/nimbrel /usr/bin/nimbrelctl /usr/share/nimbrel/nimbrel.Lang \
            /usr/share/doc/nimbrel/copyright /usr/share/doc/nimbrel/changelog.Debian.gz \
            /usr/lib/systemd/system/nimbrel.service /usr/lib/sysusers.d/nimbrel.conf \
            /usr/lib/tmpfiles.d/nimbrel.conf; do
  expect_file "$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/nimbrel.png
  expect_file "$icon"
  if [ -f "$contents$icon" ] && ! file "$contents$icon" | grep -q "PNG image data, $size x $size"; then
    fail "$icon is not a $size x $size PNG"
  fi
done
stray=$(find "$contents/usr/bin" -type f ! -name nimbrel ! -name nimbrelctl)
[ -z "$stray" ] || fail "data files in /usr/bin: $stray"
for library in libnimbrel_platform.so libnimbrel_user32.so; do
  found=$(find "$contents/usr/lib" -name "$library")
  case $found in
    "$contents"/usr/lib/*nimbrel/"$library") ;;
    *) fail "$library is not in a private folder /usr/lib/.../nimbrel: '$found'" ;;
  esac
done
if find "$contents" -name '*.Lang' | grep -v '^'"$contents"'/usr/share/nimbrel/' | grep -q .; then
  fail "a language file outside /usr/share/nimbrel"
fi
grep -q 'libqt6widgets6' <<<"$(field Depends)" || fail "Depends lacks Qt: $(field Depends)"
for recommended in ppp network-manager fonts-noto-cjk; do
  grep -q "$recommended" <<<"$(field Recommends)" || fail "Recommends lacks $recommended"
done

if [ $failures -ne 0 ]; then
  echo "$failures checks of the package failed" >&2
  exit 1
fi
echo "lintian, desktop-file-validate, appstreamcli and the layout pass"

# Installing it changes this machine: only where that is allowed and means something.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped installing: that needs root"
  exit 77
fi
# Any trace of one (unpacked, or removed with its files left) is the user's, not ours to purge.
status=$(dpkg-query -W -f='${db:Status-Status}' nimbrel 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  echo "skipped installing: a package nimbrel is on this machine already ($status), and is left alone"
  exit 77
fi

installed_here=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
  >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; echo "FAIL: apt-get install" >&2; exit 1; }

# The installed programs, started from a scratch folder with the bus on this machine.
cd "$scratch"
export NIMBREL_BUS=loopback QT_QPA_PLATFORM=offscreen
version=$(/usr/bin/nimbrel --version 2>&1) || fail "nimbrel --version: $version"
grep -q "${upstream%-*}" <<<"$version" || fail "nimbrel --version says '$version', not ${upstream%-*}"
/usr/bin/nimbrelctl --help >"$scratch/help.txt" 2>&1 || fail "nimbrelctl --help: $(cat "$scratch/help.txt")"
grep -q 'nimbrelctl' "$scratch/help.txt" || fail "nimbrelctl --help printed no usage"

# The texts of a Chinese desktop come only from the language file, which the installed
# copy finds under /usr/share/nimbrel: the first state it prints is "断开" (disconnected).
mkdir -p "$scratch/run"
LANG=zh_CN.UTF-8 LC_ALL='' LC_MESSAGES='' /usr/bin/nimbrel --headless \
  --settings "$scratch/run/nimbrel.ini" --phonebook "$scratch/run/rasphone.pbk" \
  --log-dir "$scratch/run/logs" --control-socket "$scratch/run/control" \
  >"$scratch/headless.log" 2>&1 &
headless=$!
for _ in $(seq 100); do
  grep -q 'ready' "$scratch/headless.log" && break
  kill -0 $headless 2>/dev/null || break
  sleep 0.2
done
kill -TERM $headless 2>/dev/null || true
wait $headless || true
grep -q '断开' "$scratch/headless.log" ||
  fail "the installed nimbrel showed no Chinese text: $(cat "$scratch/headless.log")"

# The manual page and the completion come from their own install rules; checked last.
MANPAGER='cat' man nimbrelctl >"$scratch/man.txt" 2>&1 || fail "man nimbrelctl: $(head -n 3 "$scratch/man.txt")"
grep -q 'nimbrelctl' "$scratch/man.txt" || fail "man nimbrelctl printed no page"
# shellcheck disable=SC2016
bash -c 'source /usr/share/bash-completion/completions/nimbrelctl && complete -p nimbrelctl' \
  >"$scratch/complete.txt" 2>&1 || fail "bash completion: $(cat "$scratch/complete.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures checks of the installed package failed" >&2
  exit 1
fi
echo "installed, ran nimbrel (Chinese texts), nimbrelctl, its manual page and completion; purging"
