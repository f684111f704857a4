#!/usr/bin/env bash
# Checks where the built binaries, and an installed copy, look for shared libraries: every
# element of a RUNPATH (or RPATH) must be an absolute folder or start with $ORIGIN. An
# empty element means the current directory to the loader, and a relative one a folder
# below it: a program started from a folder someone else controls would load their
# libraries. An installed copy must not name the build tree either, keeps the project's
# own libraries in a private folder (.../nimbrel/, where no other program's loader looks)
# and its programs load them from there.
# Exits 77 (skipped) when readelf is missing.
# Usage: check-runpath.sh BUILD_DIR CMAKE BINARY...
set -euo pipefail

build=${1:?usage: check-runpath.sh BUILD_DIR CMAKE BINARY...}
cmake=${2:?usage: check-runpath.sh BUILD_DIR CMAKE BINARY...}
shift 2

if ! command -v readelf >/dev/null; then
  echo "skipped: readelf is missing (Debian package binutils)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The RUNPATH or RPATH of an ELF file, empty when it has none.
runpath() {
  readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p'
}

# Checks one file; $2 (optional) is a folder none of its elements may lie in.
check() {
  local file=$1 forbidden=${2:-} path element
  path=$(runpath "$file")
  [ -n "$path" ] || return 0
  # read drops one trailing empty field, so the ":" added keeps a real one.
  IFS=: read -r -a elements <<<"$path:"
  for element in "${elements[@]}"; do
    case $element in
      '') fail "$file: RUNPATH '$path' holds an empty element (the current directory)" ;;
      /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*)
        if [ -n "$forbidden" ] && [[ $element == "$forbidden"* ]]; then
          fail "$file: RUNPATH '$path' names the build tree"
        fi
        ;;
      *) fail "$file: RUNPATH '$path' holds the relative element '$element'" ;;
    esac
  done
}

[ $# -gt 0 ] || fail "no binaries named"
for file in "$@"; do
  if [ -f "$file" ]; then
    check "$file"
  else
    fail "$file was not built"
  fi
done

# An installed copy: everything cmake --install puts there that the loader reads.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if DESTDIR=$scratch/root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  installed=0
  while IFS= read -r -d '' file; do
    if head -c 4 "$file" | grep -q $'\x7fELF'; then
      check "$file" "$(cd "$build" && pwd -P)"
      installed=$((installed + 1))
    fi
  done < <(find "$scratch/root" -type f -print0)
  [ "$installed" -gt 0 ] || fail "cmake --install installed no binary"

  while IFS= read -r -d '' library; do
    [[ $library == */nimbrel/libnimbrel_* ]] ||
      fail "${library#"$scratch/root"} is not in the private folder .../nimbrel/"
  done < <(find "$scratch/root" -name 'libnimbrel_*.so' -print0)
  # The programs resolve them inside the installed copy ($ORIGIN), wherever it lies.
  programs=0
  while IFS= read -r -d '' program; do
    programs=$((programs + 1))
    while IFS= read -r line; do
      [[ $line == *"=> $scratch/root/"* ]] || fail "${program#"$scratch/root"} loads: $line"
    done < <(env -u LD_LIBRARY_PATH ldd "$program" | grep 'libnimbrel_')
  done < <(find "$scratch/root" -path '*/bin/*' -type f -print0)
  [ "$programs" -ge 2 ] || fail "cmake --install installed $programs programs, not nimbrel and nimbrelctl"
else
  cat "$scratch/install.log" >&2
  fail "cmake --install into a scratch root"
fi

[ "$failures" -eq 0 ] || exit 1
echo "every RUNPATH holds absolute or \$ORIGIN folders only"
