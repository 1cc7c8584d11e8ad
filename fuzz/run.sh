#!/bin/sh
# Builds the fuzz targets of the disk-image reader, of the walk of a disk's
# whole tree, of the flux image readers and the flux decoder, of the
# settings-file reader, of the command line, of the drawing helper's answers,
# of the image list and of the archive member listing with clang, writes
# their seeds and fuzzes
# each for a fixed time. Exits non-zero when a fuzzer finds a crash.
#   fuzz/run.sh [SECONDS]      (default 60, for each target)
set -eu

seconds=${1:-60}
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAGSCR_FUZZ=ON -DTAGSCR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tagscr_fuzz_image tagscr_fuzz_corpus tagscr_fuzz_settings tagscr_fuzz_command_line \
  tagscr_fuzz_drawing_answer tagscr_fuzz_image_list tagscr_fuzz_flux_image tagscr_fuzz_flux_decoder \
  tagscr_fuzz_flux_corpus tagscr_fuzz_archive_members tagscr_fuzz_tree_walk

artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"

echo "== the disk-image reader"
corpus=$build/fuzz/corpus
mkdir -p "$corpus"
"$build/fuzz/tagscr_fuzz_corpus" "$corpus"
# ImageDisk and TeleDisk seeds, made as the imaging tools' files are made:
# a disk from mtools turned into each format by LibDsk's dsktrans.
if command -v dsktrans >/dev/null && command -v mformat >/dev/null; then
  seeds=$(mktemp -d)
  for format in 360 1440; do
    MTOOLS_NO_VFAT=1 mformat -C -i "$seeds/disk.img" -f $format -v SEED ::
    printf 'seed' > "$seeds/README.TXT"
    MTOOLS_NO_VFAT=1 mcopy -i "$seeds/disk.img" "$seeds/README.TXT" ::
    dsktrans -itype raw -otype imd "$seeds/disk.img" "$corpus/seed$format.imd" >/dev/null 2>&1
    dsktrans -itype raw -otype tele "$seeds/disk.img" "$corpus/seed$format.td0" >/dev/null 2>&1
    rm -f "$seeds/disk.img"
  done
  rm -rf "$seeds"
else
  echo "dsktrans or mformat missing: no ImageDisk or TeleDisk seeds" >&2
fi
"$build/fuzz/tagscr_fuzz_image" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$corpus"

echo "== the walk of a disk's whole tree"
# The disk-image seeds, and a disk of nested folders made with mtools.
tree_corpus=$build/fuzz/tree-corpus
mkdir -p "$tree_corpus"
cp "$corpus"/* "$tree_corpus"/ 2>/dev/null || true
if command -v mformat >/dev/null; then
  seeds=$(mktemp -d)
  MTOOLS_NO_VFAT=1 mformat -C -i "$seeds/tree.img" -f 360 -v TREE ::
  printf 'seed' > "$seeds/README.TXT"
  MTOOLS_NO_VFAT=1 mmd -i "$seeds/tree.img" ::GAMES ::GAMES/DOOM ::UTILS
  MTOOLS_NO_VFAT=1 mcopy -i "$seeds/tree.img" "$seeds/README.TXT" ::GAMES/DOOM/DOOM.EXE
  MTOOLS_NO_VFAT=1 mcopy -i "$seeds/tree.img" "$seeds/README.TXT" ::UTILS/README.TXT
  cp "$seeds/tree.img" "$tree_corpus/tree360.img"
  rm -rf "$seeds"
fi
"$build/fuzz/tagscr_fuzz_tree_walk" -max_total_time="$seconds" -artifact_prefix="$artifacts/tree-" \
  -print_final_stats=1 "$tree_corpus"

echo "== the flux image readers"
# Seeds made by the test kit's encoder: one cylinder of a disk as HFE, SCP
# and a KryoFlux stream, and tracks for the decoder.
flux_images=$build/fuzz/flux-image-corpus
flux_tracks=$build/fuzz/flux-decoder-corpus
mkdir -p "$flux_images" "$flux_tracks"
"$build/fuzz/tagscr_fuzz_flux_corpus" "$flux_images" "$flux_tracks"
printf '\001SCP\031\200\001\000\000\001\000\000\000\000\000\000\000' >"$flux_images/scp-header"
printf '\015\004\012\000sck=2.5e7,\012\013\377\015\015\015\015' >"$flux_images/stream-bits"
"$build/fuzz/tagscr_fuzz_flux_image" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=1024 \
  -artifact_prefix="$artifacts/flux-image-" -print_final_stats=1 "$flux_images"

echo "== the flux decoder"
"$build/fuzz/tagscr_fuzz_flux_decoder" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=1024 \
  -artifact_prefix="$artifacts/flux-decoder-" -print_final_stats=1 "$flux_tracks"

echo "== the settings-file reader"
settings=$build/fuzz/settings-corpus
mkdir -p "$settings"
printf '"J SMITH","a","E"\r\n' >"$settings/written"
printf '  ME  , a ,E\n"SALES"x,"b"\032junk' >"$settings/hand-edited"
printf '\001"A","b","E"\r\n                ' >"$settings/past-the-limit"
"$build/fuzz/tagscr_fuzz_settings" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$settings"

echo "== the drawing helper's answers"
# The first byte sets the size of the pieces the answer comes in.
answers=$build/fuzz/drawing-answer-corpus
mkdir -p "$answers"
printf '\000busy\nsheet sheet 1 of letter-35: places 1-9 to sheets.pdf\nok\n' >"$answers/sheets"
printf '\003fault out-of-paper Dots: media-empty\nunsent sheet 2\nfail x\n' >"$answers/faults"
"$build/fuzz/tagscr_fuzz_drawing_answer" -max_total_time="$seconds" -max_len=16384 \
  -artifact_prefix="$artifacts/drawing-answer-" -print_final_stats=1 "$answers"

echo "== the image list"
lists=$build/fuzz/image-list-corpus
mkdir -p "$lists"
printf 'disk1.imd\r\n\n  \nsub/disk2.td0.gz\n/abs/disk3.img' >"$lists/list"
printf '\001disk.img\n' >"$lists/past-the-limit"
"$build/fuzz/tagscr_fuzz_image_list" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$artifacts/image-list-" -print_final_stats=1 "$lists"

echo "== the archive member listing"
# Seeds made by the archivers that are installed (zip, lha, arj, arc, 7z,
# gcab, tar):
# a few small members, one stored archive inside another, a
# self-extracting ZIP.
members=$build/fuzz/archive-members-corpus
mkdir -p "$members"
rm -f "$members"/seed.* "$members/inner.zip" "$members/sfx.exe"
made=$(mktemp -d)
(
  cd "$made"
  printf 'hello\n' >README.TXT
  printf 'A GAME 1.0 - the best one\r\n' >FILE_ID.DIZ
  mkdir DOCS && printf 'the manual, the manual, the manual\n' >DOCS/MANUAL.DOC
  if command -v zip >/dev/null; then
    zip -q -X -r "$members/seed.zip" README.TXT FILE_ID.DIZ DOCS
    zip -q -X IN.ZIP FILE_ID.DIZ && zip -q -X -0 "$members/inner.zip" IN.ZIP README.TXT
    printf 'MZ\220\000' >SFX.EXE && head -c 1000 /dev/zero >>SFX.EXE && cat IN.ZIP >>SFX.EXE && zip -q -A SFX.EXE && cp SFX.EXE "$members/sfx.exe"
  fi
  command -v lha >/dev/null && lha aq "$members/seed.lzh" README.TXT FILE_ID.DIZ DOCS/MANUAL.DOC >/dev/null 2>&1
  command -v arj >/dev/null && arj a -m0 "$members/seed.arj" README.TXT FILE_ID.DIZ >/dev/null 2>&1
  command -v arc >/dev/null && arc a "$members/seed.arc" README.TXT FILE_ID.DIZ DOCS/MANUAL.DOC >/dev/null 2>&1
  command -v 7z >/dev/null && 7z a -bd "$members/seed.7z" README.TXT FILE_ID.DIZ DOCS >/dev/null
  command -v gcab >/dev/null && gcab -c -z "$members/seed.cab" README.TXT FILE_ID.DIZ
  command -v tar >/dev/null && tar -cf "$members/seed.tar" README.TXT DOCS
) || echo "an archiver failed: fewer archive seeds" >&2
rm -rf "$made"
printf '\032\000' >"$members/empty.arc"
"$build/fuzz/tagscr_fuzz_archive_members" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
  -artifact_prefix="$artifacts/archive-members-" -print_final_stats=1 "$members"

echo "== the command line"
# Arguments split at zero bytes, seeded with a wiring.
line_corpus=$build/fuzz/command-line-corpus
mkdir -p "$line_corpus"
printf -- '--drive-a\000disk.img\000--printer=|lp -d LABELS\000--drive-b=/dev/fd0' >"$line_corpus/wiring"
exec "$build/fuzz/tagscr_fuzz_command_line" -max_total_time="$seconds" -artifact_prefix="$artifacts/command-line-" \
  -dict="$here/command_line.dict" -print_final_stats=1 "$line_corpus"
