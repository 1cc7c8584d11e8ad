#!/bin/bash
# browser_test.sh SOURCE_FOLDER BUILD_FOLDER TEST_BINARY
# Installs the pinned playwright-core into BUILD_FOLDER (npm ci, never a
# browser download) and runs the browser test of the test binary there; the
# screenshots go into BUILD_FOLDER/screenshots.
set -euo pipefail
source_folder=$1
build_folder=$2
tests=$3
if [[ ! -x /usr/bin/chromium ]] || ! command -v npm > /dev/null; then
    echo "browser_test: needs chromium and npm (install-deps.sh test)"
    exit 77
fi
mkdir -p "$build_folder/screenshots"
cp "$source_folder"/package.json "$source_folder"/package-lock.json "$source_folder"/*.mjs "$build_folder/"
cd "$build_folder"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
TAGSCR_BROWSER_TEST="$build_folder" "$tests" --gtest_filter='BrowserPages.*' --gtest_also_run_disabled_tests
