#!/usr/bin/env python3
"""Measures the find of names over a box of whole trees (prints, does not judge).

Usage:
    bench/tree_find_bench.py [--no-build] [--build-dir DIR] [--disks N]

It builds the benchmark program in release mode in build-release/, then, in
a temporary folder, fills an SQLite catalogue with N disks (10,000 unless
told) of the shape of a full 1.44M disk: its root listing, a tree of 200
files in 12 folders with a SHA-256 each, 10 of the files ZIP archives of 20
members each (about 500 names a disk, 5 million for 10,000), each disk in
one transaction through the label programs' store recorder, and prints:

  fill       the time the catalogue took to fill
  find       an exact name, a prefix, `*.EXE` and a plain word, the best of
             five (target: each under 150 ms)
  file size  of the catalogue, and a disk's share of it

The full size takes some minutes; --disks 100 is a quick look.
"""
import argparse
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import program_terminal as lt  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--disks", type=int, default=10000)
    args = parser.parse_args()
    if args.disks < 1:
        parser.error("--disks takes a number of at least 1")
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_tree_find_bench"])
    bench = os.path.join(args.build_dir, "bench", "tagscr_tree_find_bench")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([bench, os.path.join(folder, "box.db"), str(args.disks)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
