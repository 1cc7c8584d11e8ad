#!/usr/bin/env python3
"""Measures the box catalogue on a large box (prints, does not judge).

Usage:
    bench/box_bench.py [--no-build] [--build-dir DIR] [--disks N] [--entries N]

It builds tagbox and the benchmark program in release mode in build-release/,
then, in a temporary folder:

  record a disk      fills a catalogue of 10,000 disks of 100 entries through
                     the label programs' recording code (the store recorder:
                     SQLite loaded as the label programs load it, the SHA-256
                     of a 1.44M image, one transaction a disk); median and p95
                     (target: at most 5 ms), p99 and the longest
  find               an exact name, a prefix, a leading wildcard and a plain
                     word over the million entries, the best of five
                     (target: under 100 ms)
  export             tagbox export of the whole file as CSV, JSON and HTML
  file size          of the catalogue
  add                tagbox add over 1,000 plain and 100 ImageDisk images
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


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def timed(*command):
    start = time.perf_counter()
    run(*command)
    return time.perf_counter() - start


def make_image(path, files):
    run("mformat", "-C", "-f", "1440", "-v", "BENCH", "-i", path, "::")
    source = path + ".file"
    with open(source, "w") as out:
        out.write("x" * 100)
    for name in files:
        run("mcopy", "-i", path, source, "::" + name)
    os.remove(source)


def add_figures(tagbox, folder):
    plain = os.path.join(folder, "plain")
    archived = os.path.join(folder, "archived")
    os.makedirs(plain)
    os.makedirs(archived)
    seed = os.path.join(folder, "seed.img")
    make_image(seed, ["FILE%d.TXT" % i for i in range(20)])
    with open(seed, "rb") as image:
        seed_bytes = image.read()
    for i in range(1000):
        with open(os.path.join(plain, "disk%d.img" % i), "wb") as out:
            out.write(seed_bytes)
    imd = os.path.join(folder, "seed.imd")
    run("dsktrans", "-otype", "imd", seed, imd)
    with open(imd, "rb") as image:
        imd_bytes = image.read()
    for i in range(100):
        with open(os.path.join(archived, "disk%d.imd" % i), "wb") as out:
            out.write(imd_bytes)
    for name, box, count in (("plain", plain, 1000), ("ImageDisk", archived, 100)):
        catalogue = os.path.join(folder, name + ".db")
        seconds = timed(tagbox, catalogue, "add", box + "/")
        print("add %5d %-9s images  %6.2f s  (%.2f ms an image)" % (count, name, seconds, seconds * 1000 / count))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--disks", type=int, default=10000)
    parser.add_argument("--entries", type=int, default=100)
    args = parser.parse_args()
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_box_bench", "tagbox"])
    bench = os.path.join(args.build_dir, "bench", "tagscr_box_bench")
    tagbox = os.path.join(args.build_dir, "programs", "tagbox")
    with tempfile.TemporaryDirectory() as folder:
        image = os.path.join(folder, "disk.img")
        make_image(image, ["A%d.TXT" % i for i in range(10)])
        catalogue = os.path.join(folder, "box.db")
        subprocess.run([bench, catalogue, image, str(args.disks), str(args.entries)], check=True)
        for form in ("csv", "json", "html"):
            out = os.path.join(folder, "box." + form)
            seconds = timed(tagbox, catalogue, "export", "--format", form, "-o", out)
            print("export %-4s          %6.2f s  (%.1f MiB)" % (form, seconds, os.path.getsize(out) / 2**20))
        size = os.path.getsize(catalogue)
        print("catalogue file       %.1f MiB  (%d bytes an entry)" % (size / 2**20, size // (args.disks * args.entries)))
        add_figures(tagbox, folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
