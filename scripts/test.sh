#!/usr/bin/env bash
# Builds everything and runs every test: the unit and in-process tests, the
# runs of the built programs in tmux, the manual pages, the install and the
# Debian package (checked by lintian), then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for
# a short, fixed time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"

echo "== under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAGSCR_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)"

echo "== fuzzing the disk-image reader, the settings-file reader and the command line"
"$root/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
echo "== fuzzing the printer stream decoder"
"$root/viewer/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
