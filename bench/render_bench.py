#!/usr/bin/env python3
"""Measures how long tagview takes to draw a long printer stream, and how much
memory it needs.

Usage:
    bench/render_bench.py [TAGVIEW] [--labels N] [--kind epson|ibm] [--stock NAME]

TAGVIEW defaults to build/programs/tagview of this source tree. The script
writes a stream of N full 5.25-inch labels (default 1,000; 55 names each, the
layout tagscr21 prints) to a temporary folder, renders it to one PDF and
reports:

  render time   wall-clock seconds for the whole run (target < 2 s)
  peak memory   the largest resident set of tagview, started by GNU time
                (/usr/bin/time, Debian's time) so that the figure is its own
                (target < 64 MiB)

It prints one line per figure and exits 0 when both are within their
targets, 1 when one is not, and 2 when tagview could not be run.
"""

import argparse
import os
import sys
import tempfile

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE_TREE, "scripts"))
import program_terminal as lt  # noqa: E402

TARGET_SECONDS = 2.0
TARGET_MIB = 64.0

ESC = b"\x1b"
CRLF = b"\r\n"


def label_525(number, kind):
    """One label of 55 names as tagscr21 sends it, on either command set."""
    ibm = kind == "ibm"
    rule = b"-" * 63 + CRLF
    out = ESC + b"x1" + ESC + b"E" + ESC + b"G" + ESC + b"0" + b"DISK %04d" % number + CRLF
    if ibm:
        out += ESC + b"F" + ESC + b"A\x05" + ESC + b"2" + ESC + b"S0\x0f" + rule + ESC + b"2"
    else:
        out += ESC + b"F" + ESC + b"A\x05" + ESC + b"S\x00\x0f" + rule
    for entry in range(1, 56):
        out += b"F%03d    TXT  " % entry
        if entry % 5 == 0:
            out += CRLF
    out += rule
    if ibm:
        out += b"03-15-1988 362496  Bytes free Library of J. SMITH" + CRLF + CRLF * 4
        out += ESC + b"x0" + ESC + b"F" + ESC + b"H" + ESC + b"2" + ESC + b"T\x12" + CRLF + b"\x18" + CRLF
    else:
        out += b"03-15-1988   362496 Bytes Free    Library of J. SMITH" + CRLF + CRLF
        out += ESC + b"@" + CRLF + CRLF
    return out


def default_tagview():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return os.path.join(root, "build", "programs", "tagview")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tagview", nargs="?", default=default_tagview())
    parser.add_argument("--labels", type=int, default=1000)
    parser.add_argument("--kind", choices=("epson", "ibm"), default="epson")
    parser.add_argument("--stock", default="continuous")
    args = parser.parse_args()

    if not os.access(args.tagview, os.X_OK):
        print(f"render_bench: no tagview at {args.tagview} (build it first)", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="render-bench-") as folder:
        stream_path = os.path.join(folder, "labels.prn")
        with open(stream_path, "wb") as stream:
            for number in range(1, args.labels + 1):
                stream.write(label_525(number, args.kind))
        output = os.path.join(folder, "labels.pdf")
        command = [args.tagview, "--kind", args.kind, "--stock", args.stock, stream_path, "-o", output]
        try:
            seconds, _, peak_kib = lt.run_measured(command)
        except lt.Measured as failure:
            print(f"render_bench: {failure}", file=sys.stderr)
            return 2
        peak_mib = peak_kib / 1024.0
        stream_kib = os.path.getsize(stream_path) / 1024.0
        pdf_kib = os.path.getsize(output) / 1024.0

    print(f"stream        {args.labels} labels, {stream_kib:.0f} KiB ({args.kind}, {args.stock})")
    print(f"output        {pdf_kib:.0f} KiB of PDF")
    print(f"render time   {seconds:.2f} s (target < {TARGET_SECONDS:.0f} s)")
    print(f"peak memory   {peak_mib:.1f} MiB (target < {TARGET_MIB:.0f} MiB)")
    return 0 if seconds < TARGET_SECONDS and peak_mib < TARGET_MIB else 1


if __name__ == "__main__":
    sys.exit(main())
