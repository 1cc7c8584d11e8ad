#!/usr/bin/env bash
# Builds the programs alone (no tests) in build-run/ and starts tagscr21 with
# drive A wired to the sample disk image. The settings file DSET and the
# printer file LPT1.PRN are kept in build-run/run/. Further arguments go to
# the program (see --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-run
"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAGSCR_TESTS=OFF >/dev/null
cmake --build "$build"
mkdir -p "$build/run"
cd "$build/run"
exec "$build/programs/tagscr21" --drive-a "$build/sample/SAMPLE.IMG" "$@"
