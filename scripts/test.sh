#!/usr/bin/env bash
# Builds everything and runs every test: the unit and in-process tests, the
# runs of the built programs in tmux, and the fuzzer for a short time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
