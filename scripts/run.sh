#!/usr/bin/env bash
# Builds and starts tagscr21 with drive A wired to the sample disk image.
# The settings file DSET and the printer file LPT1.PRN are kept in
# build/run/. Further arguments go to the program (see --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
mkdir -p "$root/build/run"
cd "$root/build/run"
exec "$root/build/programs/tagscr21" --drive-a "$root/build/sample/SAMPLE.IMG" "$@"
