#!/bin/sh
# Builds the image-reader fuzz target with clang, writes its seed images and
# fuzzes for a fixed time. Exits non-zero when the fuzzer finds a crash.
#   fuzz/run.sh [SECONDS]      (default 60)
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
cmake --build "$build" --target tagscr_fuzz_image tagscr_fuzz_corpus

corpus=$build/fuzz/corpus
artifacts=$build/fuzz/artifacts
mkdir -p "$corpus" "$artifacts"
"$build/fuzz/tagscr_fuzz_corpus" "$corpus"

exec "$build/fuzz/tagscr_fuzz_image" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$corpus"
