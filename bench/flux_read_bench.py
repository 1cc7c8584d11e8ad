#!/usr/bin/env python3
"""Measures how long the drives take to read a flux image of a 1.44M disk to
its catalogue (open, free space, the whole root directory), and the peak
memory of that reading.

Usage:
    bench/flux_read_bench.py [--no-build] [--build-dir DIR] [--repeats N]

It builds the benchmark program in release mode in build-release/ of this
source tree, makes a 1.44M floppy image with mtools holding 100 files, turns
it with the test kit's encoder into an SCP image of three revolutions and an
HFE image (jitter of 100 ns, the speed drifting by 2 % over a revolution),
and prints for each, one a line: its size, the median and fastest time of a
reading, the flux bytes read a second, whether it read as the plain image,
and the peak memory (maximum resident set) of a process that reads it once,
as /usr/bin/time measures it. It exits 1 when an image read otherwise.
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
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--repeats", type=int, default=15)
    args = parser.parse_args()
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_flux_bench"])
    program = os.path.join(args.build_dir, "bench", "tagscr_flux_bench")
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        plain = os.path.join(folder, "disk.img")
        lt.make_disk_image(plain, {"FILE%03d.DAT" % i: b"x" * (i * 37 + 1) for i in range(100)}, 1440, label="BENCH")
        for name in ("disk.scp", "disk.hfe"):
            image = os.path.join(folder, name)
            subprocess.run([program, "make", plain, image], check=True)
            timed = subprocess.run([program, "read", str(args.repeats), image, plain], check=True,
                                   stdout=subprocess.PIPE, text=True).stdout.strip()
            _, _, peak_kib = lt.run_measured([program, "read", "1", image])
            print(f"{timed}  peak {peak_kib / 1024:.1f} MiB")
            failed = failed or "READS OTHERWISE" in timed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
