#!/usr/bin/env bash
# Runs each label program under valgrind's memcheck through one whole scripted
# run in an 80x25 pseudo terminal: the setup, labels on mtools images (a full
# 1.44M root directory and a small 720K disk), a skipped disk, the error screen
# of an empty drive, and the exit. Fails on any memcheck error and on memory
# definitely or indirectly lost; memory still reachable at the exit is fine
# (ncurses keeps its terminal description and screens on purpose).
#
# Usage: scripts/valgrind-run.sh [PROGRAM...]
#   PROGRAM defaults to build/programs/tagscr21 and build/programs/tagscrsl.
# Exits 0 when every run is clean, 1 when one is not, 77 when valgrind,
# python3 or mtools is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    set -- "$root/build/programs/tagscr21" "$root/build/programs/tagscrsl"
fi
for tool in valgrind python3 mformat mcopy; do
    if ! command -v "$tool" >/dev/null; then
        echo "valgrind-run: $tool is not installed; skipped"
        exit 77
    fi
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
for program in "$@"; do
    name=$(basename "$program")
    log="$logs/$name.log"
    echo "== $name under valgrind"
    status=0
    python3 "$root/scripts/program_terminal.py" whole-run --labels 2 --patience 60 -- \
        valgrind --leak-check=full --show-leak-kinds=definite,indirect \
        --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
        --log-file="$log" "$program" || status=$?
    if [ -f "$log" ]; then
        grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|still reachable' "$log" | sed 's/^==[0-9]*== */  /'
    fi
    if [ "$status" -ne 0 ]; then
        echo "valgrind-run: $name failed (status $status)"
        [ -f "$log" ] && cat "$log"
        failed=1
    fi
done
exit "$failed"
