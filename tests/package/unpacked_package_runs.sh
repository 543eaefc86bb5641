#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and runs the unpacked decoder there: its version line, and a decode of
# a sample compared with the golden CSV. The package is built in a scratch
# folder of its own: build/package keeps the one ./scripts/package made.
set -euo pipefail
build=$1 root=$2 version_line=$3 sample=$4 golden=$5
packages=$root-packages
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

rm -rf "$packages" "$root"
(cd "$build" && cpack --config CPackConfig.cmake -B "$packages" >/dev/null)
debs=("$packages"/zelvora_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $packages" >&2; exit 1; }
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the binaries: the C library and, for the window, Qt.
[[ $depends == *libc6* ]] || fail "Depends misses libc6: $depends"
[[ $depends == *libqt6widgets6* ]] || fail "Depends misses libqt6widgets6: $depends"

dpkg-deb -x "$deb" "$root"
decoder=$root/usr/bin/zelvora-decode
[ "$("$decoder" --version)" = "$version_line" ] || fail "version: $("$decoder" --version)"
LC_ALL=C "$decoder" --kiss "$sample" > "$root/decoded.csv" || fail "decode exited $?"
cmp "$root/decoded.csv" "$golden" || fail "the unpacked decoder's CSV differs from $golden"
# Every library the unpacked programs need is found on this system.
for program in zelvora zelvora-decode; do
  missing=$(ldd "$root/usr/bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program: $missing"
done
exit $failed
