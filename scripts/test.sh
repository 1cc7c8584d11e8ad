#!/usr/bin/env bash
# Checks the code's format, builds everything with warnings as errors, runs
# clang-tidy, and runs every test: the unit and in-process tests, the
# runs of the built programs in tmux, the manual pages, the install and the
# Debian package (checked by lintian), then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for
# a short, fixed time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
echo "== the code's format"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
echo "== clang-tidy"
"$root/scripts/check-tidy.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"

echo "== under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAGSCR_SANITIZE=ON -DTAGSCR_WERROR=ON >/dev/null
cmake --build "$root/build-asan"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)"

echo "== fuzzing the disk-image readers, the settings file, the command line, the helper's answers and image lists"
"$root/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
echo "== fuzzing the printer stream decoder and the label template reader (the seconds split between them)"
"$root/viewer/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
