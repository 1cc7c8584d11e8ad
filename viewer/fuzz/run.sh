#!/bin/sh
# Builds the printer stream fuzz target with clang, writes its seed streams
# and fuzzes for a fixed time. Exits non-zero when the fuzzer finds a crash.
#   viewer/fuzz/run.sh [SECONDS]      (default 60)
set -eu

seconds=${1:-60}
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAGSCR_FUZZ=ON -DTAGSCR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tagview_fuzz_stream tagview_fuzz_corpus

work=$build/viewer/fuzz
corpus=$work/corpus
artifacts=$work/artifacts
mkdir -p "$corpus" "$artifacts"
"$work/tagview_fuzz_corpus" "$corpus"

exec "$work/tagview_fuzz_stream" -max_total_time="$seconds" -max_len=16384 -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$corpus"
