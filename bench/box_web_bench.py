#!/usr/bin/env python3
"""Measures the box catalogue's HTML page and tagbox serve under load, on a
large box (prints, does not judge).

Usage:
    bench/box_web_bench.py [--no-build] [--build-dir DIR] [--disks N]
                           [--entries N] [--seconds S] [--clients N]
                           [--only export|load]

The load needs wrk, Debian's HTTP benchmark (apt-get install wrk).

It builds tagbox and the filling program in release mode in build-release/,
fills a catalogue of 10,000 disks of 100 entries (1,000,000 entries), each
with the two labels tagscr21 prints for it, in a temporary folder, and then:

  export    tagbox export --format html of the whole file: its time (best of
            three), its size a disk (target: at most 15 KB a disk of 100
            entries) and its peak memory, beside the same of a box of 100
            disks (flat: the two alike); and sqlite3 -html of the same rows
            (each entry with its disk's number and name, in the page's
            order), the page's size and time against it (target: at most
            1.2 times)
  load      tagbox serve on a free loopback port, and wrk with 8 clients at
            once for 10 s on each of /, /?q=GAME, /?q=*.EXE, /?q=*.E17, the
            last two sorted by size and by name, /?q=GAME&page=40, /dups
            and /disk/N (N drawn at random for each request): the median and
            99th percentile of the answers (target: p99 under 50 ms) and the
            requests a second
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import program_terminal as lt  # noqa: E402

# The rows of the page's listings, as sqlite3 writes them for comparison.
SAME_ROWS = ("SELECT d.number, d.disk_name, e.position, e.name, e.ext, e.size, e.date, e.time, e.attributes "
             "FROM disks d JOIN entries e ON e.disk = d.number ORDER BY d.number, e.position")


def fill(bench, folder, name, disks, entries):
    image = os.path.join(folder, "disk.img")
    if not os.path.exists(image):
        subprocess.run(["mformat", "-C", "-f", "1440", "-v", "BENCH", "-i", image, "::"], check=True)
    catalogue = os.path.join(folder, name)
    subprocess.run([bench, catalogue, image, str(disks), str(entries)], check=True, stdout=subprocess.DEVNULL)
    return catalogue


def timed_to_file(command, out_path):
    """Seconds of the best of three runs, and the peak memory (KiB) of the last."""
    best = None
    peak = 0
    for _ in range(3):
        with open(out_path, "wb") as out:
            start = time.perf_counter()
            done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=out, stderr=subprocess.PIPE,
                                  text=True, check=True)
            seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
        peak = int(done.stderr.strip().splitlines()[-1])
    return best, peak


def export_figures(tagbox, catalogue, small, folder, disks):
    page = os.path.join(folder, "box.html")
    seconds, peak = timed_to_file([tagbox, catalogue, "export", "--format", "html"], page)
    size = os.path.getsize(page)
    small_page = os.path.join(folder, "small.html")
    _, small_peak = timed_to_file([tagbox, small, "export", "--format", "html"], small_page)
    small_size = os.path.getsize(small_page)
    # The CSV holds nothing a disk either: its peak is the store's own.
    csv_seconds, csv_peak = timed_to_file([tagbox, catalogue, "export", "--format", "csv"],
                                          os.path.join(folder, "box.csv"))
    rows = os.path.join(folder, "rows.html")
    sqlite_seconds, sqlite_peak = timed_to_file(["sqlite3", "-html", catalogue, SAME_ROWS], rows)
    sqlite_size = os.path.getsize(rows)
    print("export --format html, %d disks   %6.2f s  %7.1f MiB  (%.1f KB a disk)  peak %.1f MiB" %
          (disks, seconds, size / 2**20, size / disks / 1000, peak / 1024))
    print("export --format html, 100 disks    %13s  %7.1f MiB  (%.1f KB a disk)  peak %.1f MiB" %
          ("", small_size / 2**20, small_size / 100 / 1000, small_peak / 1024))
    print("export --format csv, %d disks    %6.2f s                                  peak %.1f MiB" %
          (disks, csv_seconds, csv_peak / 1024))
    print("sqlite3 -html of the same rows      %6.2f s  %7.1f MiB                    peak %.1f MiB" %
          (sqlite_seconds, sqlite_size / 2**20, sqlite_peak / 1024))
    print("page against sqlite3 -html          time %.2f times, size %.2f times" %
          (seconds / sqlite_seconds, size / sqlite_size))


def wrk_milliseconds(text, said):
    figure = re.match(r"([0-9.]+)(us|ms|s|m)$", text)
    if not figure:
        raise SystemExit("wrk gave a latency of %r:\n%s" % (text, said))
    value, unit = figure.groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}[unit]


def load_figures(tagbox, catalogue, folder, disks, seconds, clients):
    server = subprocess.Popen([tagbox, catalogue, "serve", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              text=True)
    try:
        line = server.stdout.readline()
        address = re.search(r"(http://127\.0\.0\.1:[0-9]+)/", line)
        if not address:
            raise SystemExit("tagbox serve said: " + line)
        random_disk = os.path.join(folder, "random_disk.lua")
        with open(random_disk, "w") as script:
            script.write("math.randomseed(7)\nrequest = function()\n"
                         "  return wrk.format(\"GET\", \"/disk/\" .. math.random(1, %d))\nend\n" % disks)
        print("%d clients at once for %d s each:  %10s %10s %12s" % (clients, seconds, "p50", "p99", "requests/s"))
        for path, script in (("/", None), ("/?q=GAME", None), ("/?q=*.EXE", None), ("/?q=*.E17", None),
                             ("/?q=GAME&page=40", None), ("/?q=GAME&sort=size", None),
                             ("/?q=*.E17&sort=name", None), ("/dups", None), ("/disk/N", random_disk)):
            command = ["wrk", "-t", str(clients), "-c", str(clients), "-d", "%ds" % seconds, "--latency",
                       "--timeout", "10s"]
            if script:
                command += ["-s", script]
            url = address.group(1) + (path if script is None else "/")
            said = subprocess.run(command + [url], check=True, stdout=subprocess.PIPE, text=True).stdout
            p50 = wrk_milliseconds(re.search(r"^\s+50%\s+(\S+)", said, re.M).group(1), said)
            p99 = wrk_milliseconds(re.search(r"^\s+99%\s+(\S+)", said, re.M).group(1), said)
            rate = float(re.search(r"Requests/sec:\s+([0-9.]+)", said).group(1))
            faults = re.search(r"Non-2xx or 3xx responses: ([0-9]+)", said)
            print("  %-30s %8.2f ms %7.2f ms %12.0f%s" % (path, p50, p99, rate,
                                                         "  (%s not 200)" % faults.group(1) if faults else ""))
    finally:
        server.terminate()
        server.wait(10)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--disks", type=int, default=10000)
    parser.add_argument("--entries", type=int, default=100)
    parser.add_argument("--seconds", type=int, default=10, help="of wrk on each page")
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--only", choices=("export", "load"))
    args = parser.parse_args()
    if args.only != "export" and shutil.which("wrk") is None:
        print("wrk is not installed (apt-get install wrk): nothing measured")
        return 1
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_box_bench", "tagbox"])
    bench = os.path.join(args.build_dir, "bench", "tagscr_box_bench")
    tagbox = os.path.join(args.build_dir, "programs", "tagbox")
    with tempfile.TemporaryDirectory() as folder:
        catalogue = fill(bench, folder, "box.db", args.disks, args.entries)
        print("a box of %d disks of %d entries, each with its labels" % (args.disks, args.entries))
        if args.only != "load":
            small = fill(bench, folder, "small.db", 100, args.entries)
            export_figures(tagbox, catalogue, small, folder, args.disks)
        if args.only != "export":
            load_figures(tagbox, catalogue, folder, args.disks, args.seconds, args.clients)
    return 0


if __name__ == "__main__":
    sys.exit(main())
