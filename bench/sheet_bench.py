#!/usr/bin/env python3
"""Measures how the label sheets and the live picture keep their pace, each
figure against its target, in one run.

Usage:
    bench/sheet_bench.py [--no-build] [--build-dir DIR] [--sheet-labels N]
                         [--program-labels N] [--live-rounds N]
                         [--print-labels N]

It builds the programs for release in build-release/ of this source tree
(--no-build measures what is in --build-dir) and prints one line a figure:

  sheet picture     the drawing helper filling Letter sheets of 5.25-inch
                    labels into a PDF (tagscr-draw --sheets --stock
                    letter-525 - -o sheets.pdf, as a label program with
                    --printer sheets.pdf --stock letter-525 starts it), fed
                    --sheet-labels labels (300) in the frames of the drawing
                    protocol; the time from a label's last frame to its
                    answer, median of labels 6-35 against labels 271-300
                    (target: the late ones at most 1.25 times the early ones)
  live picture      tagscr21 in an 80x25 pseudo terminal labelling
                    --program-labels disks (60) of 55 entries, from ENTER at
                    the disk-name prompt to the label-or-exit prompt, median
                    of the labels after the tenth, with --printer labels.pdf
                    against --printer LPT1.PRN: in --live-rounds rounds (5),
                    each with both programs open and their labels taken in
                    turn, the median of the rounds' ratios (target: at most
                    2 times)
  sheets to CUPS    the peak resident size of tagview --print cups-pdf:RAWQ
                    alone (started by GNU time, as bench/lean_bench.py does)
                    for 100 and for --print-labels labels (2,000), on a raw
                    queue of a private cupsd that keeps each job as a file
                    (bench/cups_bench.py's); one job a sheet (target: the
                    large stream within 2 MiB of the small one)

Each line ends in "ok" or in what is wrong. The script exits 0 when every
figure meets its target, 1 when one does not, and 2 when the programs could
not be built or measured.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE_TREE, "scripts"))
import program_terminal as lt  # noqa: E402
import cups_bench  # noqa: E402  (beside this script)
import lean_bench  # noqa: E402
import render_bench  # noqa: E402
from program_terminal import Measured  # noqa: E402

SHEET_RATIO_TARGET = 1.25
LIVE_RATIO_TARGET = 2.0
PRINT_SPREAD_TARGET_MIB = 2.0
EARLY = range(6, 36)  # labels, counted from 1
LATE = len(EARLY)  # the last labels
ENTRIES = 55
TARGETS = ("tagscr21", "tagview", "tagscr-draw")


def answer_of(helper):
    """The helper's answer to a label: "ok", or what went wrong."""
    while True:
        line = helper.stdout.readline().decode(errors="replace").strip()
        if not line:
            raise Measured("tagscr-draw ended without an answer")
        if line.startswith(("busy", "sheet ", "note ", "hand ")):
            continue
        return line


def measure_sheet_picture(build_dir, labels, figures):
    helper_program = os.path.join(build_dir, "programs", "tagscr-draw")
    times = []
    with tempfile.TemporaryDirectory(prefix="sheet_bench_") as folder:
        helper = subprocess.Popen([helper_program, "--kind", "auto", "--sheets", "--stock", "letter-525", "-", "-o",
                                   "sheets.pdf"], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for number in range(1, labels + 1):
                label = render_bench.label_525(number, "ibm")
                helper.stdin.write(b"D %d\n" % len(label) + label)
                helper.stdin.flush()
                started = time.perf_counter()
                helper.stdin.write(b"E\n")
                helper.stdin.flush()
                answer = answer_of(helper)
                times.append((time.perf_counter() - started) * 1000.0)
                if answer != "ok":
                    raise Measured(f"tagscr-draw answered label {number} with: {answer}")
        finally:
            helper.stdin.close()
            helper.wait(timeout=30)
    early = statistics.median(times[EARLY.start - 1:EARLY.stop - 1])
    late = statistics.median(times[-LATE:])
    ratio = late / early
    figures.add(f"sheet picture label time: median {early:.1f} ms at labels {EARLY.start}-{EARLY.stop - 1}, "
                f"{late:.1f} ms at labels {labels - LATE + 1}-{labels}, {ratio:.2f} times "
                f"(target at most {SHEET_RATIO_TARGET:g} times)", ratio <= SHEET_RATIO_TARGET)


PRINTERS = ("LPT1.PRN", "labels.pdf")


def live_round(program, folder, image, labels, first):
    """One round: a tagscr21 for each printer, open side by side, their
    labels taken in turn (`first` leads), so that what else the machine does
    falls on both alike; the median milliseconds of each after the tenth."""
    order = (first, *[printer for printer in PRINTERS if printer != first])
    sessions = {}
    times = {printer: [] for printer in PRINTERS}
    try:
        for printer in order:
            run_folder = os.path.join(folder, printer)
            os.makedirs(run_folder)
            sessions[printer] = lt.ProgramInTerminal([program, "--drive-a", image, "--printer", printer], run_folder,
                                                     30.0)
            lt.run_setup(sessions[printer], "BENCH", "A", "E")
            lt.choose_sort(sessions[printer], "N")
        for number in range(1, labels + 1):
            for printer in order:
                times[printer].append(lean_bench.timed_label(sessions[printer], f"DISK {number:04d}"))
        for printer in order:
            status = lt.leave(sessions[printer])
            if status != 0:
                raise Measured(f"tagscr21 --printer {printer} ended with status {status}")
    finally:
        for session in sessions.values():
            session.close()
    return {printer: statistics.median(times[printer][10:]) for printer in PRINTERS}


def measure_live_picture(build_dir, labels, rounds, figures):
    program = os.path.join(build_dir, "programs", "tagscr21")
    results = []
    with tempfile.TemporaryDirectory(prefix="sheet_bench_live_") as folder:
        image = os.path.join(folder, "disk.img")
        lt.make_disk_image(image, lt.full_root_files(ENTRIES), 360)
        for number in range(rounds):
            round_folder = os.path.join(folder, f"round{number}")
            os.makedirs(round_folder)
            results.append(live_round(program, round_folder, image, labels, PRINTERS[number % 2]))
    ratios = sorted(result["labels.pdf"] / result["LPT1.PRN"] for result in results)
    ratio = statistics.median(ratios)
    picture = statistics.median(result["labels.pdf"] for result in results)
    printer_file = statistics.median(result["LPT1.PRN"] for result in results)
    figures.add(f"live picture label time: median {picture:.1f} ms to labels.pdf, {printer_file:.1f} ms to "
                f"LPT1.PRN, {ratio:.2f} times, the median of {rounds} rounds ({ratios[0]:.2f} to {ratios[-1]:.2f}) "
                f"(target at most {LIVE_RATIO_TARGET:g} times)", ratio <= LIVE_RATIO_TARGET)


def measure_print(build_dir, labels, figures):
    tagview = os.path.join(build_dir, "programs", "tagview")
    if not os.access(cups_bench.CUPSD, os.X_OK) or shutil.which("lpadmin") is None:
        figures.add("sheets to CUPS: not measured", False, "NO cupsd OR lpadmin (Debian cups, cups-client)")
        return
    with tempfile.TemporaryDirectory(prefix="sheet_bench_cups_") as root:
        scheduler = cups_bench.Scheduler(os.path.join(root, "cups"))
        try:
            jobs = scheduler.add_raw_queue("RAWQ")
            environment = dict(os.environ, **scheduler.environment())
            peaks = {}
            for count in (100, labels):
                stream = os.path.join(root, f"{count}.prn")
                lean_bench.write_stream(stream, count)
                wall, _, peak = lt.run_measured([tagview, stream, "--print", "cups-pdf:RAWQ"], environment)
                peaks[count] = (peak, wall)
            sheets = len(cups_bench.kept_jobs(jobs))
        finally:
            scheduler.stop()
    spread = (peaks[labels][0] - peaks[100][0]) / 1024.0
    figures.add(f"sheets to CUPS peak memory: {peaks[100][0] / 1024.0:.1f} MiB for 100 labels, "
                f"{peaks[labels][0] / 1024.0:.1f} MiB for {labels:,} ({peaks[labels][1]:.1f} s, {sheets} jobs in "
                f"all) (target within {PRINT_SPREAD_TARGET_MIB:g} MiB)", spread <= PRINT_SPREAD_TARGET_MIB)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build-release"))
    parser.add_argument("--sheet-labels", type=int, default=300)
    parser.add_argument("--program-labels", type=int, default=60)
    parser.add_argument("--print-labels", type=int, default=2000)
    parser.add_argument("--live-rounds", type=int, default=5)
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)  # the helper runs in a folder of its own
    figures = lean_bench.Figures()
    try:
        if not args.no_build:
            lt.build_for_release(args.build_dir, TARGETS)
        measure_sheet_picture(args.build_dir, args.sheet_labels, figures)
        measure_live_picture(args.build_dir, args.program_labels, args.live_rounds, figures)
        measure_print(args.build_dir, args.print_labels, figures)
    except (Measured, OSError) as failure:
        print(f"sheet_bench: {failure}", file=sys.stderr)
        return 2
    return 0 if figures.all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
