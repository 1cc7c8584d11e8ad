#!/usr/bin/env python3
"""Measures the box catalogue on a PostgreSQL server beside the SQLite file
(prints, does not judge).

Usage:
    bench/box_server_bench.py [--no-build] [--build-dir DIR] [--stations N]
                              [--disks N] [--entries N]

It builds the station benchmark in release mode in build-release/, starts a
PostgreSQL server of its own (Debian's postgresql: initdb in a temporary
folder, run as the user nobody when started as root, on a Unix socket there
only; stopped at the end), and then, for the server and for an SQLite file
in the same run:

  record a disk   4 station processes at once, each recording 2,500 disks of
                  100 entries through the label programs' recording code (the
                  SHA-256 of a 1.44M image included); the median and p95 of
                  each station (target on the server: median at most 10 ms)
  lost, doubled   the disks, keys and numbers the catalogue holds afterwards
  find            an exact name, a prefix and a leading wildcard over the
                  million entries, the best of five (target: under 100 ms)

and then on the server alone:

  plain word      the store's find of ME40 (a plain word; the best of five,
                  in the station benchmark) beside the hand-made query of the
                  trigram index (LIKE '%ME40%' on the key column, timed by
                  psql) and the same query with the index scans turned off
                  (every key read) (target: within 1.5 times the hand-made)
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


def server_programs():
    base = "/usr/lib/postgresql"
    versions = sorted(os.listdir(base)) if os.path.isdir(base) else []
    for version in reversed(versions):
        folder = os.path.join(base, version, "bin")
        if os.access(os.path.join(folder, "postgres"), os.X_OK):
            return folder
    return None


class PrivateServer:
    """initdb, pg_ctl start and stop, as nobody when run as root."""

    def __init__(self, programs, folder):
        self.programs = programs
        self.root = folder
        self.data = os.path.join(folder, "data")
        self.sockets = os.path.join(folder, "run")
        self.as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        os.chmod(folder, 0o755)
        for path in (self.data, self.sockets):
            os.mkdir(path)
            if os.geteuid() == 0:
                shutil.chown(path, "nobody", "nogroup")

    def run(self, *command):
        subprocess.run(self.as_user + list(command), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def start(self):
        self.run(os.path.join(self.programs, "initdb"), "-D", self.data, "-U", "bench", "-A", "trust", "-E", "UTF8",
                 "--locale=C", "--no-sync")
        options = "-k %s -c listen_addresses= -c max_connections=20" % self.sockets
        self.run(os.path.join(self.programs, "pg_ctl"), "-D", self.data, "-l", os.path.join(self.sockets, "log"),
                 "-o", options, "-w", "start")
        self.run(os.path.join(self.programs, "createdb"), "-h", self.sockets, "-U", "bench", "box")

    def stop(self):
        self.run(os.path.join(self.programs, "pg_ctl"), "-D", self.data, "-m", "fast", "-w", "stop")

    def connection(self):
        return "host=%s dbname=box user=bench" % self.sockets

    def query(self, sql):
        return subprocess.run([os.path.join(self.programs, "psql"), "-X", "-A", "-t", "-h", self.sockets, "-U",
                               "bench", "box", "-c", sql], check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()


def stations_at_once(bench, catalogue, image, stations, disks, entries):
    """Each station's median and p95 milliseconds a disk, and the seconds all took."""
    start = time.perf_counter()
    runs = [subprocess.Popen([bench, "record", catalogue, image, "desk-%d" % n, str(disks), str(entries)],
                             stdout=subprocess.PIPE, text=True) for n in range(stations)]
    figures = []
    for run in runs:
        out, _ = run.communicate()
        if run.returncode != 0:
            raise SystemExit("a station failed on " + catalogue)
        figures.append(tuple(float(x) for x in out.split()))
    return figures, time.perf_counter() - start


def word_figures(programs, server, word):
    """The best of five milliseconds of the hand-made trigram query of WORD,
    and of the same query with the index scans turned off (every key read),
    as psql times them (its own start and connection left out, as the
    station benchmark's finds leave theirs)."""
    query = ("SELECT e.disk, e.position, e.name, e.ext, e.size, e.date, e.time FROM entries AS e "
             "WHERE e.search_key LIKE '%%%s%%' ORDER BY e.disk, e.position" % word)
    psql = [os.path.join(programs, "psql"), "-X", "-q", "-A", "-t", "-h", server.sockets, "-U", "bench", "box",
            "-c", "\\timing on"]
    figures = []
    for setting in ("", "SET enable_bitmapscan = off; SET enable_indexscan = off; "):
        times = []
        for _ in range(5):
            out = subprocess.run(psql + ["-c", setting + query], check=True, stdout=subprocess.PIPE,
                                 text=True).stdout
            times.append(float([line for line in out.split("\n") if line.startswith("Time:")][-1].split()[1]))
        figures.append(min(times))
    indexed = server.query("SELECT count(*) FROM pg_indexes WHERE indexname = 'entries_by_trigrams'") == "1"
    return figures[0], figures[1], indexed


def answer(bench, mode, catalogue):
    return subprocess.run([bench, mode, catalogue], check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-release"))
    parser.add_argument("--stations", type=int, default=4)
    parser.add_argument("--disks", type=int, default=2500, help="a station's")
    parser.add_argument("--entries", type=int, default=100)
    args = parser.parse_args()
    programs = server_programs()
    if programs is None:
        print("PostgreSQL's server is not installed (Debian package postgresql): nothing measured")
        return 1
    if not args.no_build:
        lt.build_for_release(args.build_dir, ["tagscr_box_station_bench"])
    bench = os.path.join(args.build_dir, "bench", "tagscr_box_station_bench")
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)  # the server's user reaches its folder inside
        image = os.path.join(folder, "disk.img")
        with open(image, "wb") as out:
            out.write(os.urandom(1474560))
        os.mkdir(os.path.join(folder, "server"))
        server = PrivateServer(programs, os.path.join(folder, "server"))
        server.start()
        try:
            results = {}
            for name, catalogue in (("PostgreSQL", server.connection()), ("SQLite", os.path.join(folder, "box.db"))):
                figures, seconds = stations_at_once(bench, catalogue, image, args.stations, args.disks, args.entries)
                disks, keys, numbers, entries = (int(x) for x in answer(bench, "count", catalogue)[0].split())
                finds = [line.split() for line in answer(bench, "find", catalogue) if line]
                results[name] = (figures, seconds, (disks, keys, numbers, entries), finds)
            words = word_figures(programs, server, "ME40")
        finally:
            server.stop()
    wanted = args.stations * args.disks
    print("%d stations at once, %d disks of %d entries each (%d disks, %d entries)" %
          (args.stations, args.disks, args.entries, wanted, wanted * args.entries))
    print("%-44s %14s %14s" % ("", "PostgreSQL", "SQLite"))
    for station in range(args.stations):
        cells = ["%5.2f / %5.2f" % results[name][0][station] for name in ("PostgreSQL", "SQLite")]
        print("%-44s %14s %14s" % ("station %d: ms a disk, median / p95" % (station + 1), *cells))
    print("%-44s %14.1f %14.1f" % ("all stations, seconds", results["PostgreSQL"][1], results["SQLite"][1]))
    for index, what in enumerate(("disks kept", "distinct keys", "distinct numbers", "entries kept")):
        print("%-44s %14d %14d" % (what, results["PostgreSQL"][2][index], results["SQLite"][2][index]))
    lost = {name: wanted - results[name][2][1] for name in results}
    doubled = {name: results[name][2][0] - results[name][2][1] for name in results}
    print("%-44s %14s %14s" % ("lost / doubled", "%d / %d" % (lost["PostgreSQL"], doubled["PostgreSQL"]),
                               "%d / %d" % (lost["SQLite"], doubled["SQLite"])))
    for index, what in enumerate(("exact name", "prefix", "leading wildcard", "plain word")):
        pg = results["PostgreSQL"][3][index]
        lite = results["SQLite"][3][index]
        print("%-44s %14s %14s" % ("find %s %s, ms (entries)" % (what, pg[0]), "%.2f (%s)" % (float(pg[1]), pg[2]),
                                   "%.2f (%s)" % (float(lite[1]), lite[2])))
    store = float(results["PostgreSQL"][3][3][1])
    print("plain word ME40 on the server (trigram indexes %s), ms: the store's find %.2f, the hand-made query "
          "%.2f (%.2fx), every key read %.2f" % ("made" if words[2] else "missing", store, words[0], store / words[0],
                                                words[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
