#!/usr/bin/env python3
"""Measures both label programs, built for release, against their speed and
memory targets in a real (pseudo) terminal.

Usage:
    bench/acceptance_bench.py [--no-build] [--build-dir DIR] [--program NAME]...
                              [--idle-seconds S] [--keystrokes N] [--repeats N]

It builds the programs in release mode in build-release/ of this source tree
(--no-build uses what is there), makes a 1.44M floppy image with mtools whose
root directory holds 224 entries, the most it can, and runs each program in
an 80x25 pseudo terminal (TERM=xterm-256color) with drive A wired to the image
and the printer to a file. What the program draws is followed in a model of
the terminal, so "on the screen" means the text stands in the model.

Figures, one a line for each program:

  start-up           from starting the program to the title banner and the
                     first screen's prompts on the screen; median and 95th
                     percentile over --repeats starts (target: p95 < 50 ms)
  catalogue          from ENTER at the label-or-exit prompt to the catalogue
                     on the screen (sort order D, so the first listing is the
                     catalogue); median and 95th percentile over --repeats
                     disks (target: p95 < 20 ms). For tagscr21 the catalogue
                     is there when its summary line is; tagscrsl lists 128
                     entries of a full root, and its summary line then falls
                     on row 23 under the disk-name prompt, so there it is the
                     prompt's last row, drawn after the whole list
  idle CPU           share of one core used at the disk-name prompt, the
                     catalogue on the screen, with no keys (target <= 1 %)
  key latency        from a key (letters and BACKSPACE in turn) to the first
                     output after it, at the same prompt; median and 95th
                     percentile (target: p95 <= 20 ms)
  idle output        bytes written to the terminal per second while idle
                     (target 0)
  peak memory        VmHWM of /proc/PID/status at the end of the run, after
                     the label of the full disk is printed (target < 16 MiB)

Each line ends in "ok" or in what is wrong. The script exits 0 when every
figure meets its target, 1 when one does not, and 2 when the programs could
not be built or measured.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE_TREE, "scripts"))
import program_terminal as lt  # noqa: E402
from program_terminal import Measured  # noqa: E402
from terminal_bench import (  # noqa: E402
    IDLE_CPU_TARGET_PERCENT,
    IDLE_OUTPUT_TARGET,
    LATENCY_TARGET_MS,
    measure_idle,
    measure_latency,
    percentile,
)

START_UP_TARGET_MS = 50.0
CATALOGUE_TARGET_MS = 20.0
PEAK_MEMORY_TARGET_MIB = 16.0

PROGRAMS = ("tagscr21", "tagscrsl")
ROOT_ENTRIES = 224
SUMMARY_TEXT = " Files on this disk --- "
NAME_PROMPT_LAST_ROW = "<SPACE> reuses last entered name."


def build(build_dir):
    lt.build_for_release(build_dir, PROGRAMS)


class Figures:
    """The figures of one program and whether each meets its target."""

    def __init__(self, program):
        self.program = program
        self.lines = []
        self.all_ok = True

    def add(self, text, ok, problem="TOO HIGH"):
        self.lines.append(f"{self.program} {text}: {'ok' if ok else problem}")
        self.all_ok = self.all_ok and ok


def wiring(image, folder):
    return ["--drive-a", image, "--printer", os.path.join(folder, "labels.prn")]


def start_up_times(program, image, repeats):
    """Milliseconds from starting the program to its first screen."""
    times = []
    for _ in range(repeats):
        with tempfile.TemporaryDirectory(prefix="acceptance_start_") as folder:
            session = lt.ProgramInTerminal([program, *wiring(image, folder)], folder)
            try:
                shown = session.wait_until(
                    lambda screen: screen.shows(lt.BANNER) and screen.shows(lt.FIRST_SCREEN), "the title banner")
                times.append((shown - session.started_at) * 1000.0)
            finally:
                session.close()
    return times


def catalogue_shown(program):
    if program == "tagscrsl":
        return lambda screen: NAME_PROMPT_LAST_ROW in screen.row_text(23)
    return lambda screen: screen.shows(SUMMARY_TEXT) and NAME_PROMPT_LAST_ROW in screen.row_text(23)


def catalogue_times(session, program, repeats):
    """Milliseconds from ENTER at the label-or-exit prompt to the catalogue;
    leaves the program at the disk-name prompt of the last disk."""
    shown = catalogue_shown(program)
    times = []
    for number in range(repeats):
        if number > 0:
            lt.name_disk(session, "XX")  # skip the disk: no label, back to the prompt
        session.read_until_quiet(0.05, 1.0)
        pressed = time.perf_counter()
        session.press(lt.ENTER)
        arrived = session.wait_until(lambda screen: shown(screen) and screen.shows(lt.DISK_NAME_PROMPT),
                                     "the catalogue")
        times.append((arrived - pressed) * 1000.0)
        if not session.screen.shows("FILE0224"):
            raise Measured("the catalogue does not begin with the disk's first entry:\n" + session.screen.dump())
    return times


def spread(values):
    return statistics.median(values), percentile(values, 0.95)


def measure(program_path, image, arguments):
    name = os.path.basename(program_path)
    figures = Figures(name)

    started = start_up_times(program_path, image, arguments.repeats)
    median, p95 = spread(started)
    figures.add(f"start-up to the banner: median {median:.1f} ms, p95 {p95:.1f} ms over {len(started)} starts "
                f"(target p95 < {START_UP_TARGET_MS:g} ms)", p95 < START_UP_TARGET_MS)

    with tempfile.TemporaryDirectory(prefix="acceptance_run_") as folder:
        session = lt.ProgramInTerminal([program_path, *wiring(image, folder)], folder)
        try:
            lt.run_setup(session, "BENCH", "A", "E")
            lt.choose_sort(session, "D")
            listed = catalogue_times(session, name, arguments.repeats)
            cpu_percent, idle_rate = measure_idle(session, arguments.idle_seconds)
            latencies = measure_latency(session, arguments.keystrokes)
            session.read_until_quiet(0.05, 1.0)
            if arguments.keystrokes % 2:
                session.press(lt.BACKSPACE)  # the last letter typed
            lt.name_disk(session, "BENCH DISK")
            session.press(b"E")
            session.wait_for(lt.EXIT_SCREEN)
            peak_mib = session.status_kib("VmHWM") / 1024.0
            status = session.wait_for_exit(15)
        finally:
            session.close()

    median, p95 = spread(listed)
    figures.add(f"ENTER to the catalogue of {ROOT_ENTRIES} root entries: median {median:.1f} ms, p95 {p95:.1f} ms "
                f"over {len(listed)} disks (target p95 < {CATALOGUE_TARGET_MS:g} ms)", p95 < CATALOGUE_TARGET_MS)
    figures.add(f"idle CPU at the disk-name prompt: {cpu_percent:.2f} % of one core over {arguments.idle_seconds:g} s "
                f"(target <= {IDLE_CPU_TARGET_PERCENT:g} %)", cpu_percent <= IDLE_CPU_TARGET_PERCENT)
    median, p95 = spread(latencies)
    figures.add(f"key-to-screen latency: median {median:.2f} ms, p95 {p95:.2f} ms over {len(latencies)} keys "
                f"(target p95 <= {LATENCY_TARGET_MS:g} ms)", p95 <= LATENCY_TARGET_MS)
    figures.add(f"idle output: {idle_rate:.1f} B/s (target {IDLE_OUTPUT_TARGET:g} B/s)",
                idle_rate <= IDLE_OUTPUT_TARGET)
    figures.add(f"peak memory: {peak_mib:.1f} MiB VmHWM (target < {PEAK_MEMORY_TARGET_MIB:g} MiB)",
                peak_mib < PEAK_MEMORY_TARGET_MIB)
    figures.add(f"exit status after E: {status}", status == 0, "NOT 0")
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--no-build", action="store_true", help="measure the programs already in the build folder")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build-release"))
    parser.add_argument("--program", action="append", choices=PROGRAMS, help="measure only this program")
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    parser.add_argument("--keystrokes", type=int, default=50)
    parser.add_argument("--repeats", type=int, default=21, help="starts and catalogues measured")
    arguments = parser.parse_args()
    build_dir = os.path.abspath(arguments.build_dir)
    if not lt.mtools_available():
        print("acceptance_bench: mtools is not installed", file=sys.stderr)
        return 2
    all_ok = True
    try:
        if not arguments.no_build:
            build(build_dir)
        with tempfile.TemporaryDirectory(prefix="acceptance_disk_") as disk_folder:
            image = os.path.join(disk_folder, "full.img")
            lt.make_disk_image(image, lt.full_root_files(ROOT_ENTRIES))
            for name in arguments.program or PROGRAMS:
                program = os.path.join(build_dir, "programs", name)
                if not os.access(program, os.X_OK):
                    raise Measured(f"{program} is not an executable program")
                figures = measure(program, image, arguments)
                for line in figures.lines:
                    print(line, flush=True)
                all_ok = all_ok and figures.all_ok
    except (Measured, OSError, subprocess.CalledProcessError) as problem:
        print(f"acceptance_bench: {problem}", file=sys.stderr)
        return 2
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
