#!/usr/bin/env bash
# Formats each manual page as man shows it, 80 columns wide, and fails on
# any groff warning (-ww), on a line wider than the terminal, on scdoc
# markup left in the text and on a missing section.
# Usage: man_format_test.sh PAGE.1.gz...
# Exits 0 when every page is clean, 1 when one is not, 77 when man, groff
# or col is missing.
set -euo pipefail
for tool in man groff col zcat; do
    if ! command -v "$tool" >/dev/null; then
        echo "man_format_test: $tool is not installed; skipped"
        exit 77
    fi
done
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
failed=0

fault() {
    echo "man_format_test: $page: $*"
    page_failed=1
    failed=1
}

for page in "$@"; do
    name=$(basename "$page" .1.gz)
    page_failed=0
    zcat "$page" | groff -t -ww -z -man -Tutf8 2>"$work/groff.err" || fault "groff failed"
    [ -s "$work/groff.err" ] && fault "groff -ww warns: $(cat "$work/groff.err")"
    MANWIDTH=80 man --warnings=w -l "$page" 2>"$work/man.err" | col -b >"$work/text" || fault "man -l failed"
    [ -s "$work/man.err" ] && fault "man -l warns: $(cat "$work/man.err")"

    while IFS= read -r line; do
        [ ${#line} -le 80 ] || fault "a line of ${#line} columns: $line"
    done <"$work/text"
    for section in "${sections[@]}"; do
        grep -qx "$section" "$work/text" || fault "no $section section"
    done
    grep -qE "^ +$name - " "$work/text" || fault "the NAME section does not name $name"
    # *bold* or _underlined_ that scdoc did not take as such.
    if grep -nE '(^|[^[:alnum:]])[*_][[:alnum:]][^[:space:]*_]*[*_]($|[^[:alnum:]])' "$work/text"; then
        fault "scdoc markup left in the text"
    fi
    [ "$page_failed" -eq 1 ] || echo "$name: $(wc -l <"$work/text") lines, clean, no groff warnings"
done
exit "$failed"
