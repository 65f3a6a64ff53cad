#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks it as a desktop would use it: the program, its
# strip images and help, a valid desktop entry for the recordings and .zip with its icon; then starts the
# installed viewer headless and closes it, expecting it to find everything and close in order.
# Usage: install_check.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "$viewer" 2>/dev/null || true; rm -rf "$work"' EXIT
viewer=""
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
for file in bin/tessarline share/applications/tessarline.desktop \
            share/icons/hicolor/scalable/apps/tessarline.svg share/tessarline/help/index.html \
            share/tessarline/btnclick.png share/tessarline/btnnormal.png share/tessarline/btnover.png \
            share/tessarline/display.png share/tessarline/play.png; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
entry="$prefix/share/applications/tessarline.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'MimeType=video/x-ms-wmv;application/vnd.ms-asf;video/mp4;video/quicktime;video/x-matroska;video/webm;video/x-msvideo;video/mp2t;application/zip;' \
    "$entry" || fail "MIME types missing"
# Offered for archives, but ranked below the archive manager a desktop already has.
grep -qx 'InitialPreference=0' "$entry" || fail "the entry would outrank other handlers"
grep -qx 'Exec=tessarline --set %F' "$entry" || fail "the entry does not pass the files as one set"
grep -qx 'Icon=tessarline' "$entry" || fail "the entry names another icon"

# The installed viewer, away from the build tree, with a data folder of its own.
mkdir -p "$work/data"
cp -r "$prefix" "$work/moved"
rm -rf "$prefix"
log="$work/data/Quorvane/Tessarline/viewer.log"
XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen "$work/moved/bin/tessarline" &
viewer=$!
for _ in $(seq 100); do
    [ -s "$log" ] && break
    sleep 0.1
done
[ -s "$log" ] || fail "the installed viewer wrote no log"
sleep 0.5 # past the window's assembly
kill -TERM "$viewer"
wait "$viewer" || fail "the installed viewer did not end cleanly"
viewer=""
tail -n 1 "$log" | tr -d '\r' | grep -q ' Application closed$' ||
    fail "the installed viewer did not close in order: $(tail -n 3 "$log")"
echo "install check: passed"
