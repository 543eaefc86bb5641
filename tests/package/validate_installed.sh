#!/usr/bin/env bash
# Installs the build tree into a scratch root and checks what a desktop reads
# from it: the desktop entry, the AppStream metadata, the MIME type, the icon
# sizes and the man pages.
set -euo pipefail
build=$1 root=$2
rm -rf "$root"
cmake --install "$build" --prefix "$root/usr" >/dev/null
share=$root/usr/share
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for f in usr/bin/zelvora usr/bin/zelvora-decode \
         usr/share/applications/example.zelvora.Decoder.desktop \
         usr/share/metainfo/example.zelvora.Decoder.metainfo.xml \
         usr/share/mime/packages/zelvora.xml \
         usr/share/icons/hicolor/scalable/apps/zelvora.svg \
         usr/share/man/man1/zelvora.1 usr/share/man/man1/zelvora-decode.1 \
         usr/share/doc/zelvora/README.md; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/zelvora.png
  [ -f "$png" ] || { fail "no ${size}px icon"; continue; }
  # PNG header: width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon of ${size}px is $dims"
done

desktop-file-validate "$share/applications/example.zelvora.Decoder.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/example.zelvora.Decoder.metainfo.xml" || fail "appstreamcli validate"

# The MIME database built from our definition alone maps *.kss to our type.
update-mime-database "$share/mime" || fail "update-mime-database"
grep -qx 'application/x-zelvora-kiss:\*\.kss' "$share/mime/globs" || fail "*.kss is not application/x-zelvora-kiss"
grep -q '^MimeType=.*application/x-zelvora-kiss;' "$share/applications/example.zelvora.Decoder.desktop" || fail "entry misses the KISS type"
grep -q '^MimeType=.*text/csv;' "$share/applications/example.zelvora.Decoder.desktop" || fail "entry misses text/csv"

for page in zelvora zelvora-decode; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$share/man/man1/$page.1" 2>&1 >/dev/null) || fail "man -l $page.1"
  [ -z "$warnings" ] || fail "man -l $page.1: $warnings"
  MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$share/man/man1/$page.1" 2>/dev/null | grep -q "^NAME" || fail "$page.1 renders no NAME section"
done
exit $failed
