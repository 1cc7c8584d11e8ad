#!/usr/bin/env python3
"""Measures how long a label run takes to read one disk (open, free space,
the whole root directory) from a plain image and from archived ones.

Usage:
    bench/image_read_bench.py [--no-build] [--build-dir DIR] [--repeats N]

It builds the benchmark program in release mode in build-release/ of this
source tree, makes a 1.44M floppy image with mtools holding 100 files, turns
it into ImageDisk, TeleDisk and CopyQM images with LibDsk's dsktrans (and a
gzipped ImageDisk one), and prints, one a line, the median and 95th
percentile time of a reading:

  plain image, the drives' own reader   what a plain image is read with
  plain image, LibDsk's raw driver      the same image through LibDsk, in
                                        this process, for the comparison
  NAME, LibDsk in a child               each archived image, as the drives
                                        read it

and whether each reading gave the listing and bytes free of the plain image.
It exits 1 when one did not.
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


def run(*command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)


def make_images(folder):
    plain = os.path.join(folder, "disk.img")
    lt.make_disk_image(plain, {"FILE%03d.DAT" % i: b"x" * (i * 37 + 1) for i in range(100)}, 1440, label="BENCH")
    archived = []
    for kind, name in (("imd", "disk.imd"), ("tele", "disk.td0"), ("copyqm", "disk.cqm")):
        path = os.path.join(folder, name)
        run("dsktrans", "-itype", "raw", "-otype", kind, plain, path, stderr=subprocess.DEVNULL)
        archived.append(path)
    with open(os.path.join(folder, "disk.imd.gz"), "wb") as out:
        subprocess.run(["gzip", "-c", "-n", os.path.join(folder, "disk.imd")], check=True, stdout=out)
    archived.append(os.path.join(folder, "disk.imd.gz"))
    return plain, archived


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--repeats", type=int, default=200)
    args = parser.parse_args()
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_image_bench"])
    program = os.path.join(args.build_dir, "bench", "tagscr_image_bench")
    with tempfile.TemporaryDirectory() as folder:
        plain, archived = make_images(folder)
        result = subprocess.run([program, str(args.repeats), plain, *archived], check=True,
                                stdout=subprocess.PIPE, text=True)
    sys.stdout.write(result.stdout)
    return 1 if "READS OTHERWISE" in result.stdout else 0


if __name__ == "__main__":
    sys.exit(main())
