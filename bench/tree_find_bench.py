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
             five, as the store hands them on
  file size  of the catalogue, and a disk's share of it
  tagbox     `tagbox CATALOG find` of the same four, from its start to its
             whole answer written to /dev/null, the best of five (target:
             each under 150 ms)

The full size takes some minutes; --disks 100 is a quick look.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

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
        lt.build_for_release(args.build_dir, ["tagscr_tree_find_bench", "tagbox"])
    bench = os.path.join(args.build_dir, "bench", "tagscr_tree_find_bench")
    tagbox = os.path.join(args.build_dir, "programs", "tagbox")
    with tempfile.TemporaryDirectory() as folder:
        catalogue = os.path.join(folder, "box.db")
        done = subprocess.run([bench, catalogue, str(args.disks)], check=True, stdout=subprocess.PIPE, text=True)
        sys.stdout.write(done.stdout)
        exact = next(line.split()[3] for line in done.stdout.splitlines() if line.startswith("find exact name"))
        for pattern in (exact, "INSTALL99*", "*.EXE", "ME40"):
            times = []
            for _ in range(5):
                start = time.perf_counter()
                with open(os.devnull, "wb") as nowhere:
                    subprocess.run([tagbox, catalogue, "find", pattern], stdout=nowhere, check=True)
                times.append((time.perf_counter() - start) * 1000)
            best = min(times)
            print(f"tagbox find {pattern:<12} {best:8.1f} ms to /dev/null ({'within' if best < 150 else 'above'} 150 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
