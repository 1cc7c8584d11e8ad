#!/usr/bin/env bash
# Configures and builds the programs, the manual pages and the tests in build/,
# every compiler warning an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DTAGSCR_WERROR=ON >/dev/null
cmake --build "$root/build"
