#!/usr/bin/env bash
# Builds the Debian package nimbrel_<version>_<arch>.deb from what cmake --install puts
# under /usr, with the files of dist/debian/ (control template, maintainer scripts,
# copyright, changelog). No debian/rules: the build stays the project's own CMake build,
# built once.
#
#   scripts/package.sh                   Release build in build-package/ (tests and
#                                        benchmarks off), packaged there
#   scripts/package.sh --build-dir DIR   packages the existing build in DIR
#   --output DIR                         where the .deb goes (default: the build folder)
#   --no-deps                            installs nothing (scripts/deps.sh is skipped)
#
# The last line printed is the path of the .deb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
debian=$root/dist/debian

usage() {
  echo "usage: scripts/package.sh [--build-dir DIR] [--output DIR] [--no-deps]" >&2
  exit 2
}

build=""
output=""
deps=1
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --output) [ $# -ge 2 ] || usage; output=$2; shift 2 ;;
    --no-deps) deps=0; shift ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
done

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

[ $deps -eq 0 ] || bash "$root/scripts/deps.sh"

if [ -z "$build" ]; then
  build=$root/build-package
  # Debian's hardening flags (fortified functions, full RELRO); no debug info, which the
  # package strips anyway.
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed -E 's/(^| )-g( |$)/ /'; }
  cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
  cflags="$(flags CPPFLAGS) $(flags CFLAGS)"
  ldflags=$(flags LDFLAGS)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
        -DNIMBREL_SANITIZE= -DNIMBREL_BENCH=OFF -DNIMBREL_TESTS=OFF -DNIMBREL_FUZZ=OFF >&2
  cmake --build "$build" >&2
fi
[ -f "$build/CMakeCache.txt" ] || fail "$build is no CMake build folder"
build=$(cd "$build" && pwd)
output=${output:-$build}
mkdir -p "$output"
output=$(cd "$output" && pwd)

for tool in dpkg-deb dpkg-shlibdeps strip readelf; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

# The Debian revision comes from the changelog's newest entry, which must be for the
# project's version: a package that claims another version than it holds is worse than none.
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$upstream" ] || fail "no project version in $build/CMakeCache.txt"
version=$(sed -n '1s/^nimbrel (\([^)]*\)).*/\1/p' "$debian/changelog")
[ "${version%-*}" = "$upstream" ] ||
  fail "dist/debian/changelog's newest entry is for $version, the project is $upstream"
arch=$(dpkg --print-architecture)

umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps expects the tree under debian/<package> beside a debian/control.
package=$work/debian/nimbrel
mkdir -p "$package"

DESTDIR=$package cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

# Symbols and notes as dh_strip removes them; the build folder keeps its own copies.
elves=()
while IFS= read -r -d '' file; do
  if head -c 4 "$file" | grep -q $'\x7fELF'; then
    elves+=("$file")
    if readelf -h "$file" | grep -q 'Type:.*DYN' && [[ $file == *.so* ]]; then
      strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
      chmod 0644 "$file"
    else
      strip --remove-section=.comment --remove-section=.note "$file"
    fi
  fi
done < <(find "$package" -type f -print0)
[ ${#elves[@]} -gt 0 ] || fail "cmake --install installed no program"

# Manual pages are read compressed; one installed plain is compressed here.
if [ -d "$package/usr/share/man" ]; then
  find "$package/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
fi

docs=$package/usr/share/doc/nimbrel
install -d "$docs"
install -m 0644 "$debian/copyright" "$docs/copyright"
gzip -9nc "$debian/changelog" >"$docs/changelog.Debian.gz"
chmod 0644 "$docs/changelog.Debian.gz"

# Depends from the libraries the binaries load; the private folder's own libraries are
# in the package and need none. dpkg-shlibdeps reads $ORIGIN against the folder that
# holds DEBIAN/, and wants the binaries named below debian/<package>.
printf 'Source: nimbrel\n\nPackage: nimbrel\nArchitecture: any\n' >"$work/debian/control"
install -d "$package/DEBIAN"
private=()
while IFS= read -r folder; do
  private+=("-l$folder")
done < <(find "$package" -name 'libnimbrel_*.so' -printf '%h\n' | sort -u)
depends=$(cd "$work" && dpkg-shlibdeps -O "${private[@]}" "${elves[@]#"$work"/}" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps"; }
# Warnings about symbols the programs do not use are noise; anything else is shown.
grep -v 'dpkg-shlibdeps: warning: .* \(could avoid a useless dependency\|was not linked against\|can.t extract name and version from library name\)' \
  "$work/shlibdeps.log" >&2 || true
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"

for script in postinst prerm postrm; do
  install -m 0755 "$debian/$script" "$package/DEBIAN/$script"
done
(cd "$package" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum) >"$package/DEBIAN/md5sums"
chmod 0644 "$package/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$package" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size/" \
    -e "s/@DEPENDS@/$depends/" "$debian/control.in" >"$package/DEBIAN/control"

deb=$output/nimbrel_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$package" "$deb" >&2
echo "$deb"
