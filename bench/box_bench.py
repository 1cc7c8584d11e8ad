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
  find stream        tagbox find of a pattern with 250,000 matches (S*), its
                     output thrown away: the CPU time and the peak resident
                     memory of the child (getrusage through wait4; target:
                     at most 32 MiB), when its first line came, and the CPU
                     time of the same rows from the sqlite3 shell on the same
                     file (target: tagbox within 1.5 times that)
  export             tagbox export of the whole file as CSV, JSON and HTML
  file size          of the catalogue
  add                tagbox add over 1,000 plain and 100 ImageDisk images
"""
import argparse
import os
import shutil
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


def measured(command):
    """The child's CPU seconds, its peak resident MiB, the seconds until its
    first line and its lines, its output read and thrown away."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE)
    first = None
    lines = 0
    while True:
        block = child.stdout.read1(1 << 16)
        if not block:
            break
        if first is None:
            first = time.perf_counter() - start
        lines += block.count(b"\n")
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % command[0])
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, first or 0, lines


# The query of the store's find on the root entries typed into the sqlite3
# shell (box/sqlite_store.cpp: the keys' table in its order, each entry
# with its disk's tree_scope), and the same with every column of the disk
# on each row, as one would type it to see the disks too.
STORE_FIND = ("SELECT k.disk, k.position, e.name, e.ext, e.size, e.date, e.time, e.attributes FROM entry_keys AS k "
              "CROSS JOIN entries AS e ON e.disk = k.disk AND e.position = k.position CROSS JOIN disks AS d "
              "ON d.number = e.disk WHERE d.tree_scope IS NULL AND k.key GLOB '%s' ORDER BY k.rowid")
JOINED_FIND = ("SELECT d.*, e.* FROM entry_keys AS k CROSS JOIN entries AS e ON e.disk = k.disk "
               "AND e.position = k.position CROSS JOIN disks AS d ON d.number = e.disk "
               "WHERE d.tree_scope IS NULL AND k.key GLOB '%s' ORDER BY k.rowid")


def find_figures(tagbox, catalogue, pattern, glob):
    cpu, rss, first, lines = measured([tagbox, catalogue, "find", pattern])
    print("find stream %-8s %d lines: %.2f s CPU, peak RSS %.1f MiB, first line after %.0f ms"
          % (pattern, lines, cpu, rss, first * 1000))
    for what, sql in (("the store's query", STORE_FIND), ("with the disks", JOINED_FIND)):
        shell_cpu, shell_rss, _, shell_lines = measured(["sqlite3", catalogue, sql % glob])
        print("  sqlite3 shell, %-17s %d rows: %.2f s CPU, peak RSS %.1f MiB; tagbox takes %.2fx its CPU"
              % (what, shell_lines, shell_cpu, shell_rss, cpu / shell_cpu if shell_cpu else 0))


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
    parser.add_argument("--keep", metavar="FILE", help="copy the catalogue made to FILE")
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
        find_figures(tagbox, catalogue, "S*", "S??????????")
        if args.keep:
            shutil.copyfile(catalogue, args.keep)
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
