#!/usr/bin/env python3
"""Measures a run of labels through a CUPS raw queue against the same run
into a printer file.

Usage:
    bench/cups_bench.py [--build-dir DIR] [--labels N]

It starts a CUPS scheduler of its own (Debian's cupsd, in a temporary folder
with its own configuration and spool, listening on a Unix socket there, so no
printing service of the machine is touched), makes a raw queue with
`lpadmin -p RAWQ -v keepfile:FOLDER -m raw -E` whose backend keeps each job it
gets as a file, and runs tagscr21 from DIR/programs (default: build/ of this
source tree) in an 80x25 pseudo terminal twice, with drive A wired to a 360K
floppy image of 40 files: once with `--printer file.prn`, once with
`--printer cups:RAWQ`. Each run labels N disks (default 100).

Figures, one a line:

  label to prompt    from ENTER on the disk name to the label-or-exit prompt
                     back on the screen, median and 95th percentile over the
                     labels, for the file and for the queue (target for the
                     queue: p95 < 100 ms, so labelling feels as with a file)
  whole run          wall-clock seconds from the first label's ENTER to the
                     last label's prompt, both runs
  jobs               how many jobs the backend kept, and how long after the
                     last label the last one was there (target: N jobs)
  bytes              whether the queue's jobs, one after the other, are the
                     printer file byte for byte (target: identical)
  CPU                user and system seconds the program used, both runs
  peak memory        VmHWM of the program at the end, both runs (target for
                     the queue: < 16 MiB, as for the programs on a file)

It exits 0 when every target is met, 1 when one is not, and 2 when the run
could not be made (no cupsd, lpadmin, mtools or built program).
"""

import argparse
import os
import shutil
import signal
import socket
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

LABEL_TARGET_MS = 100.0
MEMORY_TARGET_MIB = 16.0
CUPSD = "/usr/sbin/cupsd"
CUPS_PROGRAMS = "/usr/lib/cups"

KEEPFILE_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then echo 'file keepfile "Unknown" "Jobs kept in files"'; exit 0; fi
folder=${DEVICE_URI#keepfile:}
name=$(printf 'job-%06d' "$1")
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$folder/.$name" || exit 1
mv "$folder/.$name" "$folder/$name"
"""


class Scheduler:
    """cupsd in `root`, listening on root/cups.sock only."""

    def __init__(self, root):
        self.root = root
        self.socket = os.path.join(root, "cups.sock")
        for folder in ("server", "bin/backend", "spool/tmp", "cache", "state", "log", "jobs"):
            os.makedirs(os.path.join(root, folder))
        os.chmod(root, 0o755)  # the scheduler's helpers must get through
        for part in ("daemon", "filter"):
            os.symlink(os.path.join(CUPS_PROGRAMS, part), os.path.join(root, "bin", part))
        backend = os.path.join(root, "bin", "backend", "keepfile")
        with open(backend, "w", encoding="ascii") as out:
            out.write(KEEPFILE_BACKEND)
        os.chmod(backend, 0o700)
        path = lambda *parts: os.path.join(root, *parts)  # noqa: E731
        self._write("cups-files.conf", "\n".join([
            f"ServerRoot {path('server')}", f"ServerBin {path('bin')}", f"RequestRoot {path('spool')}",
            f"TempDir {path('spool', 'tmp')}", f"CacheDir {path('cache')}", f"StateDir {path('state')}",
            f"AccessLog {path('log', 'access_log')}", f"ErrorLog {path('log', 'error_log')}",
            f"PageLog {path('log', 'page_log')}", f"Printcap {path('state', 'printcap')}", "FileDevice Yes", ""]))
        self._write("cupsd.conf", "\n".join([
            "LogLevel warn", f"Listen {self.socket}", "Browsing No", "WebInterface No", "DefaultAuthType None",
            "<Location />", "  Order allow,deny", "  Allow all", "</Location>",
            "<Policy default>", "  <Limit All>", "    Order allow,deny", "    Allow all", "  </Limit>",
            "</Policy>", ""]))
        self.process = subprocess.Popen(
            [CUPSD, "-f", "-c", path("server", "cupsd.conf"), "-s", path("server", "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._wait_until_listening()

    def _write(self, name, text):
        target = os.path.join(self.root, "server", name)
        with open(target, "w", encoding="ascii") as out:
            out.write(text)
        os.chmod(target, 0o600)

    def _wait_until_listening(self):
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Measured("cupsd ended at its start")
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                try:
                    probe.connect(self.socket)
                    return
                except OSError:
                    time.sleep(0.02)
        raise Measured("cupsd does not listen after 15 s")

    def environment(self):
        return {"CUPS_SERVER": self.socket}

    def add_raw_queue(self, name):
        folder = os.path.join(self.root, "jobs", name)
        os.makedirs(folder)
        subprocess.run(["lpadmin", "-p", name, "-v", "keepfile:" + folder, "-m", "raw", "-E"], check=True,
                       env=dict(os.environ, **self.environment()), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return folder

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


def kept_jobs(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("job-"))


def label_run(program, folder, image, printer, labels, environment=None, after_labels=lambda: None):
    """Labels `labels` disks, calls `after_labels` at the last prompt and
    leaves; the times of each label (seconds), the whole run's, and the
    program's CPU seconds and peak memory in KiB."""
    with open(os.path.join(folder, "DSET"), "wb") as settings:
        settings.write(b'"J SMITH","a","E"\r\n')
    session = lt.ProgramInTerminal([program, "--drive-a", image, "--printer", printer], folder,
                                   patience_s=10.0, environment=environment)
    try:
        session.wait_for(lt.FIRST_SCREEN)
        session.press(lt.ENTER)
        lt.choose_sort(session, "D")
        times = []
        started = time.perf_counter()
        for number in range(1, labels + 1):
            lt.open_disk(session)
            session.type_text(f"DISK {number:04d}\r")
            pressed = time.perf_counter()
            session.wait_for(lt.LABEL_OR_EXIT)
            times.append(time.perf_counter() - pressed)
        whole = time.perf_counter() - started
        after_labels()
        cpu = session.cpu_seconds()
        peak = session.status_kib("VmHWM")
        status = lt.leave(session)
        if status != 0:
            raise Measured(f"{printer}: the program ended with status {status}")
        return times, whole, cpu, peak
    finally:
        session.close()


def percentile_95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build"))
    parser.add_argument("--labels", type=int, default=100)
    args = parser.parse_args()

    program = os.path.join(args.build_dir, "programs", "tagscr21")
    missing = [what for what, there in (
        ("cupsd (Debian package cups)", os.access(CUPSD, os.X_OK)),
        ("lpadmin (Debian package cups-client)", shutil.which("lpadmin") is not None),
        ("mtools", lt.mtools_available()),
        (program + " (build it first)", os.access(program, os.X_OK))) if not there]
    if missing:
        print("cups_bench: missing " + ", ".join(missing), file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="cups-bench-") as root:
        image = os.path.join(root, "disk.img")
        lt.make_disk_image(image, {f"FILE{number:02d}.TXT": b"x" * number for number in range(1, 41)}, 360)
        scheduler = Scheduler(os.path.join(root, "cups"))
        try:
            jobs_folder = scheduler.add_raw_queue("RAWQ")
            file_folder = os.path.join(root, "file-run")
            queue_folder = os.path.join(root, "queue-run")
            os.makedirs(file_folder)
            os.makedirs(queue_folder)
            file_times, file_whole, file_cpu, file_peak = label_run(
                program, file_folder, image, "file.prn", args.labels)
            arrival = {}

            def wait_for_jobs():
                last_prompt = time.monotonic()
                while len(kept_jobs(jobs_folder)) < args.labels and time.monotonic() < last_prompt + 30:
                    time.sleep(0.002)
                arrival["after"] = time.monotonic() - last_prompt

            queue_times, queue_whole, queue_cpu, queue_peak = label_run(
                program, queue_folder, image, "cups:RAWQ", args.labels, scheduler.environment(), wait_for_jobs)
            jobs_after = arrival["after"]
            jobs = kept_jobs(jobs_folder)
            queued = b"".join(open(os.path.join(jobs_folder, name), "rb").read() for name in jobs)
            with open(os.path.join(file_folder, "file.prn"), "rb") as printed:
                from_file = printed.read()
        except (Measured, subprocess.CalledProcessError) as failure:
            print(f"cups_bench: {failure}", file=sys.stderr)
            return 2
        finally:
            scheduler.stop()

    ms = lambda seconds: seconds * 1000  # noqa: E731
    queue_p95 = ms(percentile_95(queue_times))
    verdicts = []

    def report(figure, text, ok=True, wrong=""):
        verdicts.append(ok)
        print(f"{figure:<17} {text}  {'ok' if ok else wrong}")

    report("label to prompt", f"file {ms(statistics.median(file_times)):.1f} / {ms(percentile_95(file_times)):.1f} ms, "
           f"queue {ms(statistics.median(queue_times)):.1f} / {queue_p95:.1f} ms (median / p95)",
           queue_p95 < LABEL_TARGET_MS, f"queue p95 not under {LABEL_TARGET_MS:.0f} ms")
    report("whole run", f"{args.labels} labels: file {file_whole:.2f} s, queue {queue_whole:.2f} s")
    report("jobs", f"{len(jobs)} of {args.labels}, the last {ms(jobs_after):.0f} ms after the last label",
           len(jobs) == args.labels, "jobs missing")
    report("bytes", f"{len(queued)} through the queue, {len(from_file)} in the file",
           queued == from_file, "the queue's jobs differ from the file")
    report("CPU", f"file {file_cpu:.2f} s, queue {queue_cpu:.2f} s")
    report("peak memory", f"file {file_peak / 1024:.1f} MiB, queue {queue_peak / 1024:.1f} MiB",
           queue_peak / 1024 < MEMORY_TARGET_MIB, f"queue not under {MEMORY_TARGET_MIB:.0f} MiB")
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
