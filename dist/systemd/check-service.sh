#!/usr/bin/env bash
# Checks the system service as a package ships it: installs the build into a scratch root
# with prefix /usr, then
#   - verifies the installed unit with systemd-analyze, inside that root, so the program
#     ExecStart names must be where the install put it; any complaint about the unit
#     fails, warnings included (systemd ignores a misspelt key with a warning only);
#   - as root: applies the sysusers and tmpfiles entries to the scratch root and checks
#     the user, the group and the folders they make.
# Needs no running systemd. Exits 77 (skipped) when systemd-analyze is missing.
# Usage: check-service.sh BUILD_DIR [CMAKE]
set -euo pipefail

build=${1:?usage: check-service.sh BUILD_DIR [CMAKE]}
cmake=${2:-cmake}

if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: systemd-analyze is missing (Debian package systemd; scripts/deps.sh installs it)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install into the scratch root"; }

units=$root/usr/lib/systemd/system
unit=$units/nimbrel.service
[ -f "$unit" ] || fail "no unit installed at /usr/lib/systemd/system/nimbrel.service"

# The targets the unit is ordered against must exist inside the root too; the host's own
# units serve (ours are never overwritten).
[ -d /usr/lib/systemd/system ] || fail "the host has no /usr/lib/systemd/system"
cp -an /usr/lib/systemd/system/. "$units/"

set +e
output=$(systemd-analyze verify --root="$root" --man=no nimbrel.service 2>&1)
status=$?
set -e
[ -n "$output" ] && echo "$output"
[ $status -eq 0 ] || fail "systemd-analyze verify exited with $status"
# Complaints about the host's units are not ours; every line about ours is.
if grep -q 'nimbrel' <<<"$output"; then
  fail "systemd-analyze verify complained about the unit"
fi
echo "unit verified: $(grep '^ExecStart=' "$unit")"

if [ "$(id -u)" -ne 0 ]; then
  echo "sysusers and tmpfiles not applied: that needs root"
  exit 0
fi
for tool in systemd-sysusers systemd-tmpfiles; do
  command -v "$tool" >/dev/null || fail "$tool is missing beside systemd-analyze"
done

mkdir -p "$root/etc"
systemd-sysusers --root="$root" "$root/usr/lib/sysusers.d/nimbrel.conf" ||
  fail "systemd-sysusers refused the sysusers entry"
uid=$(awk -F: '$1 == "nimbrel" { print $3 }' "$root/etc/passwd")
gid=$(awk -F: '$1 == "nimbrel" { print $3 }' "$root/etc/group")
[ -n "$uid" ] || fail "no user nimbrel made"
[ -n "$gid" ] || fail "no group nimbrel made"
[ "$(awk -F: '$1 == "nimbrel" { print $4 }' "$root/etc/passwd")" = "$gid" ] ||
  fail "the user nimbrel is not in the group nimbrel"

systemd-tmpfiles --create --root="$root" "$root/usr/lib/tmpfiles.d/nimbrel.conf" ||
  fail "systemd-tmpfiles refused the tmpfiles entry"
for folder in /run/nimbrel /var/lib/nimbrel /var/lib/nimbrel/logs; do
  [ -d "$root$folder" ] || fail "$folder not made"
  found=$(stat -c '%a %u %g' "$root$folder")
  [ "$found" = "750 $uid $gid" ] || fail "$folder is '$found', not '750 $uid $gid'"
done
echo "sysusers and tmpfiles applied: user and group nimbrel ($uid:$gid), folders 0750"
