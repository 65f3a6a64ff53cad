#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan, and runs each in turn on a
# corpus that starts from seeds written here.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default: 600 s, every target)
# Corpora, logs and findings (crash-*, leak-*, timeout-*) go to build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/scripts/packages-fuzz.txt"
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_zip_entries fuzz_asf_header fuzz_media_probe)

build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSARLINE_BUILD_TESTS=OFF -DTESSARLINE_FUZZ=ON -DTESSARLINE_SANITIZE=address >/dev/null
cmake --build "$build" --target "${targets[@]}"

seeds="$build/seeds"
mkdir -p "$seeds/fuzz_zip_entries" "$seeds/fuzz_asf_header" "$seeds/fuzz_media_probe" "$build/findings"
python3 -W ignore - "$seeds/fuzz_zip_entries" <<'PY'
import sys, zipfile, os
out = sys.argv[1]
def write(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(os.path.join(out, name), "w", method) as z:
        for entry, data in entries:
            z.writestr(entry, data)
write("plain.zip", [("cam1.wmv", b"\x30\x26\xb2\x75" * 64), ("notes.txt", b"n")])
write("stored.zip", [("a.wmv", b"a" * 300), ("b.WMV", b"b")], zipfile.ZIP_STORED)
write("collide.zip", [("d%d/clip.wmv" % i, b"c") for i in range(20)] + [("clip (2).wmv", b"x")])
write("hostile.zip", [("../up.wmv", b"1"), ("a\\b\\c.wmv", b"2"), ("x\xc2\x85y.wmv", b"3"),
                      ("\u20ac" * 83 + ".wmv", b"4"), ("\u20ac" * 83 + ".wmv", b"5"), ("cam/", b"")])
write("zeros.zip", [("zeros.wmv", bytes(1 << 20))])
write("formats.zip", [("cam1.MP4", b"\x00\x00\x00\x18ftypmp42"), ("d/cam2.mkv", b"\x1a\x45\xdf\xa3"),
                      ("../cam3.ts", b"\x47" * 188), ("cam4.m2ts", b"m"), ("cam5.mov.txt", b"t")])
PY
printf 'Nclip.wmv\nclip.wmv\nclip (2).wmv\n.wmv\n\n..\nx\xc2\x85.wmv\n' > "$seeds/fuzz_zip_entries/names"
printf 'Ncam10.MP4\ncam2.mkv\ncam02.mkv\n.ts\nGOPR0001.MP4\na.b/c\n007\n7\n' > "$seeds/fuzz_zip_entries/formats"
if command -v ffmpeg >/dev/null; then
    ffmpeg -v error -y -f lavfi -i testsrc2=s=160x120:r=5 -t 1 -c:v wmv2 \
        "$seeds/fuzz_asf_header/generated.wmv"
fi
# Today's containers, small: H.264 with B-frames in MP4 (a turn in its matrix), HEVC in Matroska,
# MPEG-TS starting late, MPEG-4 in AVI, VP9 in WebM, each with sound where the container takes it.
if command -v ffmpeg >/dev/null; then
    probe="$seeds/fuzz_media_probe"
    src=(-f lavfi -i testsrc2=s=96x64:r=10 -f lavfi -i sine=d=1 -t 1)
    ffmpeg -v error -y "${src[@]}" -c:v libx264 -bf 2 -c:a aac -display_rotation 90 "$probe/b.mp4" ||
        ffmpeg -v error -y "${src[@]}" -c:v libx264 -bf 2 -c:a aac "$probe/b.mp4"
    ffmpeg -v error -y "${src[@]}" -c:v libx265 -c:a libopus "$probe/h.mkv"
    ffmpeg -v error -y "${src[@]}" -c:v libx264 -c:a ac3 -output_ts_offset 31814 "$probe/late.ts"
    ffmpeg -v error -y "${src[@]}" -c:v mpeg4 -bf 2 -c:a pcm_s16le "$probe/m.avi"
    ffmpeg -v error -y "${src[@]}" -c:v libvpx-vp9 -c:a libopus "$probe/v.webm"
    cp "$seeds/fuzz_asf_header/generated.wmv" "$probe/" 2>/dev/null || true
fi
for f in "$root"/../shared/media/today/androidx-media/sample_edit_list.mp4 \
         "$root"/../shared/media/today/androidx-media/sample_h264.ts; do
    if [ -f "$f" ]; then head -c 262144 "$f" > "$seeds/fuzz_media_probe/$(basename "$f")"; fi
done
for f in "$root"/../shared/media/fate-suite/wmv_drm.wmv "$root"/../shared/media/mono-moon/timecode-short-wmv8.wmv; do
    [ -f "$f" ] && head -c 65536 "$f" > "$seeds/fuzz_asf_header/$(basename "$f")"
done

for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== $target for $seconds s"
    nice -n 10 "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=262144 -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$build/findings/$target-" "$corpus" "$seeds/$target" \
        2>&1 | tee "$build/$target.log" | grep -E '^(#[0-9]+ +(pulse|DONE)|==|stat::|SUMMARY|INFO: a corpus)' || true
done
ls -l "$build/findings"
