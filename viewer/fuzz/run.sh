#!/bin/sh
# Builds the fuzz targets of the printer stream decoder and of the label
# template reader with clang, writes their seeds and fuzzes for a fixed
# time, split between the two: the stream decoder takes the larger half.
# Exits non-zero when a fuzzer finds a crash.
#   viewer/fuzz/run.sh [SECONDS]      (default 60, for both together)
set -eu

seconds=${1:-60}
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
template_seconds=$((seconds / 2))
stream_seconds=$((seconds - template_seconds))
[ "$template_seconds" -gt 0 ] || template_seconds=1

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAGSCR_FUZZ=ON -DTAGSCR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tagview_fuzz_stream tagview_fuzz_corpus tagview_fuzz_templates

work=$build/viewer/fuzz
artifacts=$work/artifacts
mkdir -p "$artifacts"

echo "== the printer stream decoder"
corpus=$work/corpus
mkdir -p "$corpus"
"$work/tagview_fuzz_corpus" "$corpus"
"$work/tagview_fuzz_stream" -max_total_time="$stream_seconds" -max_len=16384 -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$corpus"

echo "== the label template reader"
# The tests' templates, a few written here (a zero byte puts paper sizes
# after the templates), and the smaller files of glabels-data where it is
# installed, read where they are.
templates=$work/template-corpus
mkdir -p "$templates"
cp "$root/tests/data/label_templates.xml" "$templates/tests.xml"
printf '<Glabels-templates><Template brand="Roll" part="Tape" size="roll" width="62mm"><Label-continuous id="0" width="29mm" min_height="20mm" max_height="1m" default_height="90mm"/></Template></Glabels-templates>' \
  >"$templates/tape"
printf '<Glabels-templates><Template brand="Own" part="Page" size="Card" _description="x"><Label-rectangle id="0" width="2in" height="1in" round="5pt"><Markup-margin size="9"/><Layout nx="3" ny="10" x0="0.25in" y0="0.5in" dx="2.75in" dy="1in"/><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template><Template brand="Own" part="Copy" equiv="Page"/></Glabels-templates>\000<Glabels-paper-sizes><Paper-size id="Card" width="8.5in" height="11in"/></Glabels-paper-sizes>' \
  >"$templates/paper-sizes"
system=/usr/share/libglabels-3.0/templates
if [ -d "$system" ]; then
  find "$system" -name '*.xml' -size -16k -exec cp {} "$templates/" \;
fi
exec "$work/tagview_fuzz_templates" -max_total_time="$template_seconds" -max_len=16384 \
  -artifact_prefix="$artifacts/template-" -dict="$here/templates.dict" -print_final_stats=1 "$templates"
