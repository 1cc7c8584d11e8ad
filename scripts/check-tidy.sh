#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the programs' sources
# (the tests, fuzz tools and benchmarks are left out) in the build folder
# given (default build/); any warning fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' | grep -Ev '^(tests|fuzz|bench|viewer/fuzz)/')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${sources[@]/#/$root/}" >"$log" 2>&1 || status=$?
if grep -E '(warning|error): ' "$log" | grep -v '^Error while processing' >/dev/null || [ $status -ne 0 ]; then
    sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A3 '(warning|error): '
    echo "tidy: the checks of .clang-tidy found the above" >&2
    exit 1
fi
echo "tidy: ${#sources[@]} sources without a finding"
