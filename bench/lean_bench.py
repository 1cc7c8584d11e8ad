#!/usr/bin/env python3
"""Measures how lean the programs are at run time, each figure against its
target, in one run.

Usage:
    bench/lean_bench.py [--no-build] [--build-dir DIR] [--repeats N]
                        [--picture-labels N] [--no-picture]

It builds the programs for release in build-release/ of this source tree
(--no-build measures what is in --build-dir) and prints one line a figure:

  start-up          from starting a label program on an 80x25 pseudo
                    terminal to its title banner and first-screen prompt on
                    the screen, median of --repeats starts, as a ratio to
                    starting /bin/true the same way until it has ended
                    (target: at most 3 times)
  libraries         the shared libraries mapped into a label program at its
                    first screen, from /proc/PID/maps (target: at most 8)
  tagview memory    the peak resident size of tagview drawing 100 and 10,000
                    full 5.25-inch labels into one PDF, of tagview alone:
                    started by GNU time (/usr/bin/time, Debian's time), whose
                    own child it is; /bin/true measured so for scale (target:
                    the 10,000 within 2 MiB of the 100)
  PNG time          CPU time (user and system) of tagview a PNG page, over a
                    stream of 50 strip pages; the wall time is shown beside
                    it (target: at most 20 ms a page)
  idle prompts      wakeups, system calls, scheduler CPU and output a second
                    at each waiting prompt of both programs, as
                    bench/idle_bench.py measures them (target 0 wakeups and 0
                    system calls a second); --no-idle leaves them out
  picture target    tagscr21 with --printer labels.pdf labels --picture-labels
                    disks (1,000) of 55 entries in one run; the time from
                    ENTER at the disk-name prompt to the label-or-exit prompt,
                    median of the 30 labels up to label 200 and of the last
                    30, and the peak memory of the program and of its drawing
                    helper at those points (targets: the late labels take at
                    most 1.25 times the time of the early ones, and no process
                    grows by more than 1 MiB between them)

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
import idle_bench  # noqa: E402  (beside this script)
import render_bench  # noqa: E402
from program_terminal import Measured  # noqa: E402

START_UP_RATIO_TARGET = 3.0
LIBRARIES_TARGET = 8
MEMORY_SPREAD_TARGET_MIB = 2.0
PNG_PAGE_TARGET_MS = 20.0
LABEL_TIME_RATIO_TARGET = 1.25
LABEL_MEMORY_GROWTH_TARGET_MIB = 1.0

LABEL_PROGRAMS = ("tagscr21", "tagscrsl")
TARGETS = (*LABEL_PROGRAMS, "tagview", "tagscr-draw")
PNG_LABELS = 300  # six 5.25-inch labels a strip page: 50 pages
EARLY_LABEL = 200
WINDOW = 30
ENTRIES = 55  # a full 5.25-inch label


class Figures:
    def __init__(self):
        self.all_ok = True

    def add(self, text, ok, problem="TOO HIGH"):
        print(f"{text}: {'ok' if ok else problem}", flush=True)
        self.all_ok = self.all_ok and ok


def build(build_dir):
    lt.build_for_release(build_dir, TARGETS)


# --- start-up and libraries -------------------------------------------------

def banner_shown(screen):
    return screen.shows(lt.BANNER) and screen.shows(lt.FIRST_SCREEN)


def mapped_libraries(pid):
    """The shared objects mapped into the process, by file name."""
    names = set()
    with open(f"/proc/{pid}/maps", encoding="ascii", errors="replace") as maps:
        for line in maps:
            fields = line.split()
            if len(fields) >= 6 and ".so" in os.path.basename(fields[5]):
                names.add(os.path.basename(fields[5]))
    return sorted(names)


def start_up(program, repeats):
    """Median milliseconds to the first screen, and the libraries mapped then."""
    times = []
    libraries = []
    for _ in range(repeats):
        with tempfile.TemporaryDirectory(prefix="lean_start_") as folder:
            session = lt.ProgramInTerminal([program], folder)
            try:
                shown = session.wait_until(banner_shown, "the title banner")
                times.append((shown - session.started_at) * 1000.0)
                libraries = mapped_libraries(session.process.pid)
            finally:
                session.close()
    return statistics.median(times), libraries


def true_start(repeats):
    """Median milliseconds from starting /bin/true on a pseudo terminal the
    same way to its end."""
    times = []
    with tempfile.TemporaryDirectory(prefix="lean_true_") as folder:
        for _ in range(repeats):
            session = lt.ProgramInTerminal(["/bin/true"], folder)
            try:
                session.process.wait()
                times.append((time.perf_counter() - session.started_at) * 1000.0)
            finally:
                session.close()
    return statistics.median(times)


def measure_start_up(build_dir, repeats, figures):
    baseline = true_start(repeats)
    print(f"/bin/true on the same pseudo terminal: median {baseline:.2f} ms over {repeats} starts", flush=True)
    for name in LABEL_PROGRAMS:
        median, libraries = start_up(os.path.join(build_dir, "programs", name), repeats)
        ratio = median / baseline
        figures.add(f"{name} start-up to the banner: median {median:.2f} ms, {ratio:.2f} times /bin/true "
                    f"(target at most {START_UP_RATIO_TARGET:g} times)", ratio <= START_UP_RATIO_TARGET)
        figures.add(f"{name} libraries at its first screen: {len(libraries)} ({', '.join(libraries)}) "
                    f"(target at most {LIBRARIES_TARGET})", len(libraries) <= LIBRARIES_TARGET)


# --- tagview --------------------------------------------------------------------

def write_stream(path, labels):
    with open(path, "wb") as stream:
        for number in range(1, labels + 1):
            stream.write(render_bench.label_525(number, "epson"))


def measure_tagview(build_dir, figures):
    tagview = os.path.join(build_dir, "programs", "tagview")
    with tempfile.TemporaryDirectory(prefix="lean_tagview_") as folder:
        peaks = {}
        for labels in (100, 10_000):
            stream = os.path.join(folder, f"{labels}.prn")
            write_stream(stream, labels)
            _, _, peaks[labels] = lt.run_measured([tagview, stream, "-o", os.path.join(folder, f"{labels}.pdf")])
        _, _, true_peak = lt.run_measured(["/bin/true"])
        spread = (peaks[10_000] - peaks[100]) / 1024.0
        figures.add(f"tagview peak memory: {peaks[100] / 1024.0:.1f} MiB for 100 labels, "
                    f"{peaks[10_000] / 1024.0:.1f} MiB for 10,000, /bin/true {true_peak / 1024.0:.1f} MiB measured "
                    f"the same way (target within {MEMORY_SPREAD_TARGET_MIB:g} MiB)",
                    spread <= MEMORY_SPREAD_TARGET_MIB)

        stream = os.path.join(folder, "png.prn")
        write_stream(stream, PNG_LABELS)
        pages = os.path.join(folder, "pages")
        os.mkdir(pages)
        wall, cpu, _ = lt.run_measured([tagview, stream, "-o", os.path.join(pages, "strip.png")])
        count = len(os.listdir(pages))
        figures.add(f"tagview PNG: {cpu * 1000.0 / count:.1f} ms of CPU a page ({wall * 1000.0 / count:.1f} ms wall) "
                    f"over {count} pages of {os.path.getsize(os.path.join(pages, 'strip.png')) // 1024} KiB "
                    f"(target at most {PNG_PAGE_TARGET_MS:g} ms)", cpu * 1000.0 / count <= PNG_PAGE_TARGET_MS)


# --- the picture target ---------------------------------------------------------

def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="ascii") as children:
            return [int(child) for child in children.read().split()]
    except FileNotFoundError:
        return []


def peak_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise Measured(f"/proc/{pid}/status has no VmHWM")


def peaks(session):
    """Peak resident KiB of the program and of each child (the helper)."""
    pid = session.process.pid
    found = {"program": peak_kib(pid)}
    for child in children_of(pid):
        found["helper"] = peak_kib(child)
    return found


def timed_label(session, name):
    """Milliseconds from ENTER at the disk-name prompt to the label-or-exit
    prompt, the label printed."""
    lt.open_disk(session)
    session.type_text(name)
    session.read_until_quiet(0.01, 1.0)
    pressed = time.perf_counter()
    session.press(lt.ENTER)
    done = session.wait_for(lt.LABEL_OR_EXIT)
    return (done - pressed) * 1000.0


def describe_peaks(found):
    return ", ".join(f"{who} {kib / 1024.0:.1f} MiB" for who, kib in sorted(found.items()))


def measure_picture(build_dir, labels, figures):
    program = os.path.join(build_dir, "programs", "tagscr21")
    with tempfile.TemporaryDirectory(prefix="lean_picture_") as folder:
        image = os.path.join(folder, "disk.img")
        lt.make_disk_image(image, lt.full_root_files(ENTRIES), 360)
        session = lt.ProgramInTerminal([program, "--drive-a", image, "--printer", "labels.pdf"], folder, 30.0)
        times = []
        try:
            lt.run_setup(session, "BENCH", "A", "E")
            lt.choose_sort(session, "N")
            for number in range(1, labels + 1):
                times.append(timed_label(session, f"DISK {number:04d}"))
                if number == EARLY_LABEL:
                    early = peaks(session)
            late = peaks(session)
            late_libraries = mapped_libraries(session.process.pid)
            status = lt.leave(session)
        finally:
            session.close()
        pdf_kib = os.path.getsize(os.path.join(folder, "labels.pdf")) // 1024
    if status != 0:
        raise Measured(f"tagscr21 ended with status {status}")
    early_ms = statistics.median(times[EARLY_LABEL - WINDOW:EARLY_LABEL])
    late_ms = statistics.median(times[-WINDOW:])
    ratio = late_ms / early_ms
    figures.add(f"picture target label time: median {early_ms:.1f} ms at labels {EARLY_LABEL - WINDOW + 1}-"
                f"{EARLY_LABEL}, {late_ms:.1f} ms at labels {labels - WINDOW + 1}-{labels}, {ratio:.2f} times "
                f"(target at most {LABEL_TIME_RATIO_TARGET:g} times); the PDF holds {pdf_kib} KiB",
                ratio <= LABEL_TIME_RATIO_TARGET)
    growth = max((late[who] - early.get(who, 0)) / 1024.0 for who in late)
    figures.add(f"picture target peak memory: {describe_peaks(early)} after label {EARLY_LABEL}; "
                f"{describe_peaks(late)} after label {labels} (target growth at most "
                f"{LABEL_MEMORY_GROWTH_TARGET_MIB:g} MiB)", growth <= LABEL_MEMORY_GROWTH_TARGET_MIB)
    figures.add(f"tagscr21 libraries after {labels} picture labels: {len(late_libraries)} "
                f"(target at most {LIBRARIES_TARGET})", len(late_libraries) <= LIBRARIES_TARGET)


def measure_idle_prompts(build_dir, figures, seconds=3.0):
    with tempfile.TemporaryDirectory(prefix="lean_bench_disk_") as disk_folder:
        image = os.path.join(disk_folder, "small.img")
        lt.make_disk_image(image, lt.few_files(), 720)
        for name in ("tagscr21", "tagscrsl"):
            for prompt in idle_bench.measure(os.path.join(build_dir, "programs", name), image, seconds):
                print(prompt.line(name), flush=True)  # the line carries its own verdict
                figures.all_ok = figures.all_ok and prompt.ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--no-build", action="store_true", help="measure the programs already in the build folder")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build-release"))
    parser.add_argument("--repeats", type=int, default=21, help="starts measured for each program")
    parser.add_argument("--picture-labels", type=int, default=1000)
    parser.add_argument("--no-picture", action="store_true", help="leave out the picture-target run")
    parser.add_argument("--no-idle", action="store_true", help="leave out the idle prompts")
    arguments = parser.parse_args()
    if arguments.picture_labels < EARLY_LABEL + WINDOW:
        parser.error(f"--picture-labels must be at least {EARLY_LABEL + WINDOW}")
    build_dir = os.path.abspath(arguments.build_dir)
    if not lt.mtools_available():
        print("lean_bench: mtools is not installed", file=sys.stderr)
        return 2
    figures = Figures()
    try:
        if not arguments.no_build:
            build(build_dir)
        measure_start_up(build_dir, arguments.repeats, figures)
        measure_tagview(build_dir, figures)
        if not arguments.no_idle:
            measure_idle_prompts(build_dir, figures)
        if not arguments.no_picture:
            measure_picture(build_dir, arguments.picture_labels, figures)
    except (Measured, OSError, subprocess.CalledProcessError) as problem:
        print(f"lean_bench: {problem}", file=sys.stderr)
        return 2
    return 0 if figures.all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
