#!/usr/bin/env python3
"""A long run of one label program: many disks labelled in one run.

Usage:
    long_run_test.py PROGRAM [--labels N] [--sanitized]

The program runs in an 80x25 pseudo terminal with drive A wired to a symlink
that each disk points at another mtools image (a 1.44M disk whose root holds
224 entries, or a small 720K one) and the printer wired to a file. After the
setup and the sort choice (N) it labels N disks (1,000 by default); on the
way, one disk in 25 is first skipped once with XX and one round in 50 starts
with an empty drive, which brings up the error screen (both already before
the 10th label).

It fails when
  - a screen does not come up as scripted, or the program ends before E;
  - the peak resident memory (VmHWM) after the last label is more than 10 %
    above the peak after the 10th label (memory grows with the disks);
  - the open file descriptors after the last label are not the ones open
    after the 10th (a descriptor leaks per label or per error);
  - the program's exit status after E is not 0;
  - the printer file lacks a disk's name, or holds a skipped one.

--sanitized is for builds with AddressSanitizer: its quarantine and shadow
memory make the resident size say nothing about the program, so the memory
check is left out there and the screens are given more time. The descriptor
check stays, and a leak that the sanitizer finds at the exit makes the exit
status non-zero.

Exits 0 when the run passes, 1 when a check fails, 77 (skipped) when mtools
is not installed.
"""

import argparse
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import program_terminal as lt  # noqa: E402

MEMORY_GROWTH_LIMIT = 0.10
FIRST_MEASURE_AFTER = 10
# Every path of a label round is taken before the first measure, so that the
# code and data they bring in are counted there already.
SKIP_EVERY, FIRST_SKIP = 25, 3
ERROR_EVERY, FIRST_ERROR = 50, 7


def disk_name(number):
    return f"LONG RUN DISK {number:04d}"


def snapshot(session):
    return {
        "peak_kib": session.status_kib("VmHWM"),
        "resident_kib": session.status_kib("VmRSS"),
        "descriptors": session.open_descriptors(),
    }


def describe(point, figures):
    return (f"after {point:>4} labels: peak {figures['peak_kib']} KiB, resident {figures['resident_kib']} KiB, "
            f"{len(figures['descriptors'])} open descriptors")


def long_run(program, labels, sanitized):
    problems = []
    with tempfile.TemporaryDirectory(prefix="long_run_") as folder:
        full = os.path.join(folder, "full.img")
        small = os.path.join(folder, "small.img")
        lt.make_disk_image(full, lt.full_root_files())
        lt.make_disk_image(small, lt.few_files(), 720, label="SMALL")
        drive = os.path.join(folder, "drive-a")
        printer = os.path.join(folder, "labels.prn")
        patience = 30.0 if sanitized else 5.0

        started = time.monotonic()
        session = lt.ProgramInTerminal([program, "--drive-a", drive, "--printer", printer], folder, patience)
        try:
            lt.run_setup(session, "LONG RUN", "A", "E")
            lt.choose_sort(session, "N")
            early = None
            for number in range(1, labels + 1):
                if number % ERROR_EVERY == FIRST_ERROR:
                    lt.wire_drive(drive, None)
                    lt.error_round(session)
                lt.wire_drive(drive, full if number % 2 else small)
                if number % SKIP_EVERY == FIRST_SKIP:
                    lt.label_disk(session, "XX SKIPPED " + str(number))
                lt.label_disk(session, disk_name(number))
                if number == FIRST_MEASURE_AFTER:
                    early = snapshot(session)
            late = snapshot(session)
            status = lt.leave(session)
        finally:
            session.close()
        elapsed = time.monotonic() - started

        print(f"{os.path.basename(program)}: {labels} labels in {elapsed:.1f} s")
        if early is not None:
            print(describe(FIRST_MEASURE_AFTER, early))
        print(describe(labels, late))

        if early is not None and not sanitized:
            limit = early["peak_kib"] * (1 + MEMORY_GROWTH_LIMIT)
            if late["peak_kib"] > limit:
                problems.append(f"peak memory grew from {early['peak_kib']} KiB to {late['peak_kib']} KiB "
                                f"(limit {limit:.0f} KiB)")
        if early is not None and late["descriptors"] != early["descriptors"]:
            problems.append(f"open descriptors changed: {sorted(early['descriptors'].items())} became "
                            f"{sorted(late['descriptors'].items())}")
        if status != 0:
            problems.append(f"the program ended with status {status}")

        with open(printer, "rb") as printed:
            output = printed.read()
        missing = [number for number in range(1, labels + 1) if (disk_name(number) + "\r\n").encode() not in output]
        if missing:
            problems.append(f"{len(missing)} disk names are missing from the printer file, the first {missing[:5]}")
        if b"XX SKIPPED" in output:
            problems.append("a skipped disk was printed")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("program")
    parser.add_argument("--labels", type=int)
    parser.add_argument("--sanitized", action="store_true", help="the program was built with AddressSanitizer")
    arguments = parser.parse_args()
    labels = arguments.labels or 1000
    if labels < FIRST_MEASURE_AFTER:
        parser.error(f"--labels must be at least {FIRST_MEASURE_AFTER}")
    if not lt.mtools_available():
        print("long_run_test: mtools is not installed; skipped")
        return 77
    try:
        problems = long_run(os.path.abspath(arguments.program), labels, arguments.sanitized)
    except lt.Measured as failure:
        problems = [str(failure)]
    for problem in problems:
        print(f"FAILED: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
