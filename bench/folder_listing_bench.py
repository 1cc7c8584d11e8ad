#!/usr/bin/env python3
"""Measures how long a label program takes to list a huge host folder wired
as a drive.

Usage:
    bench/folder_listing_bench.py [--no-build] [--build-dir DIR] [--program NAME]
                                  [--files N]... [--repeats N] [--patience S]

It builds the programs in release mode in build-release/ of this source tree
(--no-build uses what is there), fills a temporary folder with N empty files
of long names (default: 20,000, 50,000 and 1,000,000 files), and runs the
program in an 80x25 pseudo terminal (TERM=xterm-256color) with drive A wired
to that folder (sort order D). The names are "file00001.txt",
"file00002.txt", ...: ten of them share the basis of their 8.3 name
(FILE0000.TXT for the first ten), and all bases begin alike, the case in
which numeric tails are hardest to give out.

Figure, one line for each folder size:

  catalogue   from ENTER at the label-or-exit prompt to the catalogue on the
              screen (its summary line and the disk-name prompt), the listing
              of the folder included; median and longest over --repeats disks
              (target for 50,000 files: longest < 500 ms)
  peak memory VmHWM of /proc/PID/status after the last disk

A disk that does not list within --patience seconds is reported as such. The
script exits 0 when every size with a target meets it, 1 when one does not,
and 2 when the program could not be built or measured.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE_TREE, "scripts"))
import program_terminal as lt  # noqa: E402
from acceptance_bench import NAME_PROMPT_LAST_ROW, PROGRAMS, SUMMARY_TEXT, build  # noqa: E402
from program_terminal import Measured  # noqa: E402

DEFAULT_SIZES = (20_000, 50_000, 1_000_000)
TARGETS_MS = {50_000: 500.0}


def long_name(number):
    return f"file{number:05d}.txt"


def fill_folder(folder, count):
    """`count` empty files; returns the seconds it took."""
    started = time.monotonic()
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
    for number in range(1, count + 1):
        os.close(os.open(os.path.join(folder, long_name(number)), flags, 0o644))
    return time.monotonic() - started


def catalogue_shown(screen):
    return (screen.shows(SUMMARY_TEXT) or NAME_PROMPT_LAST_ROW in screen.row_text(23)) and \
        screen.shows(lt.DISK_NAME_PROMPT)


def catalogue_times(program, drive_folder, repeats, patience_s):
    """Milliseconds from ENTER to the catalogue, one a disk, and the peak
    memory of the run in MiB."""
    with tempfile.TemporaryDirectory(prefix="folder_bench_run_") as folder:
        command = [program, "--drive-a", drive_folder, "--printer", os.path.join(folder, "labels.prn")]
        session = lt.ProgramInTerminal(command, folder, patience_s)
        try:
            lt.run_setup(session, "BENCH", "A", "E")
            lt.choose_sort(session, "D")
            times = []
            for number in range(repeats):
                if number > 0:
                    lt.name_disk(session, "XX")
                session.read_until_quiet(0.05, 1.0)
                pressed = time.perf_counter()
                session.press(lt.ENTER)
                arrived = session.wait_until(catalogue_shown, "the catalogue")
                times.append((arrived - pressed) * 1000.0)
            lt.name_disk(session, "XX")
            peak_mib = session.status_kib("VmHWM") / 1024.0
            status = lt.leave(session)
        finally:
            session.close()
    if status != 0:
        raise Measured(f"the program ended with status {status}")
    return times, peak_mib


def measure(program, count, arguments):
    """One line for `count` files and whether it meets its target."""
    with tempfile.TemporaryDirectory(prefix="folder_bench_drive_") as drive_folder:
        filled_s = fill_folder(drive_folder, count)
        try:
            times, peak_mib = catalogue_times(program, drive_folder, arguments.repeats, arguments.patience)
        except Measured as problem:
            first_line = str(problem).splitlines()[0]
            return f"{count:>9,} files: not listed ({first_line})", count not in TARGETS_MS
    median, longest = statistics.median(times), max(times)
    line = (f"{count:>9,} files: ENTER to the catalogue median {median:.1f} ms, longest {longest:.1f} ms "
            f"over {len(times)} disks, peak memory {peak_mib:.1f} MiB (folder filled in {filled_s:.1f} s)")
    target = TARGETS_MS.get(count)
    if target is None:
        return line, True
    ok = longest < target
    return f"{line}; target < {target:g} ms: {'ok' if ok else 'TOO SLOW'}", ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--no-build", action="store_true", help="measure the program already in the build folder")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build-release"))
    parser.add_argument("--program", choices=PROGRAMS, default="tagscr21")
    parser.add_argument("--files", type=int, action="append", help="folder sizes to measure")
    parser.add_argument("--repeats", type=int, default=5, help="disks listed for each size")
    parser.add_argument("--patience", type=float, default=60.0, help="seconds to wait for each screen")
    arguments = parser.parse_args()
    build_dir = os.path.abspath(arguments.build_dir)
    try:
        if not arguments.no_build:
            build(build_dir)
    except Measured as problem:
        print(f"folder_listing_bench: {problem}", file=sys.stderr)
        return 2
    program = os.path.join(build_dir, "programs", arguments.program)
    if not os.access(program, os.X_OK):
        print(f"folder_listing_bench: {program} is not built", file=sys.stderr)
        return 2
    all_ok = True
    for count in arguments.files or DEFAULT_SIZES:
        line, ok = measure(program, count, arguments)
        print(f"{arguments.program} {line}", flush=True)
        all_ok = all_ok and ok
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
