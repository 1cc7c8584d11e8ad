#!/usr/bin/env python3
"""Measures how a label program behaves on a real terminal.

Usage:
    bench/terminal_bench.py [PROGRAM] [--idle-seconds S] [--keystrokes N]

PROGRAM defaults to build/programs/tagscr21 of this source tree. The program runs in a pseudo
terminal of 80x25 (TERM=xterm-256color) with a fresh temporary folder as its
working directory. After start-up the script presses ENTER to reach the
sort-choice prompt, then measures:

  idle CPU      share of one core used at the prompt with no keys (target <= 1 %)
  key latency   time from writing a key to the first byte of output that follows,
                median and 95th percentile over letters and BACKSPACEs typed
                alternately (target: 95th percentile <= 20 ms)
  idle output   bytes the program writes to the terminal per second at the
                prompt (target 0)

It prints one line per figure and exits 0 when all are within their targets,
1 when one is not, and 2 when the program could not be measured.
"""

import argparse
import fcntl
import math
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
ENTER = b"\r"
BACKSPACE = b"\x7f"  # what a terminal sends for the BACKSPACE key
TYPED_LETTER = b"a"

IDLE_CPU_TARGET_PERCENT = 1.0
LATENCY_TARGET_MS = 20.0
IDLE_OUTPUT_TARGET = 0.0

START_UP_LIMIT_S = 5.0
QUIET_AFTER_START_S = 0.5
QUIET_AFTER_KEY_S = 0.05
KEY_ANSWER_LIMIT_S = 1.0


class Measured(Exception):
    """The program could not be measured (it ended, or never answered)."""


def start_in_pty(command, folder, environment=None):
    """Starts `command` in `folder` on the slave side of a new 80x25 pseudo
    terminal, as its controlling terminal; returns the master and the process."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    variables = dict(os.environ, TERM="xterm-256color", LINES=str(ROWS), COLUMNS=str(COLUMNS))
    variables.update(environment or {})
    process = subprocess.Popen(
        list(command),
        cwd=folder,
        env=variables,
        stdin=slave,
        stdout=slave,
        stderr=slave,
        start_new_session=True,
        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
    )
    os.close(slave)
    return master, process


class Session:
    """The program on the slave side of a pseudo terminal; we hold the master."""

    def __init__(self, program, folder):
        self.master, self.process = start_in_pty([program], folder)
        self.output_bytes = 0

    def read_for(self, seconds):
        """Reads all output that arrives within `seconds`; returns its length."""
        end = time.monotonic() + seconds
        total = 0
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return total
            total += self._read_some(left)

    def read_until_quiet(self, quiet_s, limit_s):
        """Reads until no output came for `quiet_s` (or `limit_s` passed)."""
        end = time.monotonic() + limit_s
        total = 0
        while time.monotonic() < end:
            got = self._read_some(min(quiet_s, max(0.0, end - time.monotonic())))
            if got == 0:
                break
            total += got
        return total

    def wait_first_byte(self, limit_s):
        """Seconds until the next output byte arrives; None when none does."""
        start = time.perf_counter()
        ready, _, _ = select.select([self.master], [], [], limit_s)
        if not ready:
            return None
        answered = time.perf_counter()
        self._read_some(0)
        return answered - start

    def press(self, key):
        os.write(self.master, key)

    def cpu_seconds(self):
        """User and system time the program has used so far."""
        try:
            with open(f"/proc/{self.process.pid}/stat", encoding="ascii") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except FileNotFoundError as missing:
            raise Measured("the program has ended") from missing
        # fields[0] is the state (field 3); utime and stime are fields 14 and 15
        ticks = int(fields[11]) + int(fields[12])
        return ticks / os.sysconf("SC_CLK_TCK")

    def check_running(self):
        if self.process.poll() is not None:
            raise Measured(f"the program ended with status {self.process.returncode}")

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self.master)

    def _read_some(self, timeout_s):
        ready, _, _ = select.select([self.master], [], [], timeout_s)
        if not ready:
            return 0
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the program closed the terminal
            data = b""
        if not data:
            self.check_running()
            time.sleep(timeout_s)
            return 0
        self.output_bytes += len(data)
        return len(data)


def start_at_sort_prompt(session):
    if session.read_until_quiet(QUIET_AFTER_START_S, START_UP_LIMIT_S) == 0:
        session.check_running()
        raise Measured("the program showed nothing at start-up")
    session.press(ENTER)
    session.read_until_quiet(QUIET_AFTER_START_S, START_UP_LIMIT_S)
    session.check_running()


def measure_idle(session, seconds):
    """Returns (CPU % of one core, output bytes per second) over `seconds`."""
    cpu_before = session.cpu_seconds()
    started = time.monotonic()
    written = session.read_for(seconds)
    elapsed = time.monotonic() - started
    cpu_after = session.cpu_seconds()
    return 100.0 * (cpu_after - cpu_before) / elapsed, written / elapsed


def measure_latency(session, keystrokes):
    """Milliseconds from each key to the first output after it."""
    latencies = []
    for number in range(keystrokes):
        key = TYPED_LETTER if number % 2 == 0 else BACKSPACE
        session.press(key)
        answered = session.wait_first_byte(KEY_ANSWER_LIMIT_S)
        if answered is None:
            session.check_running()
            raise Measured(f"keystroke {number + 1} ({key!r}) changed nothing on the screen")
        latencies.append(answered * 1000.0)
        session.read_until_quiet(QUIET_AFTER_KEY_S, KEY_ANSWER_LIMIT_S)
    return latencies


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def verdict(ok):
    return "ok" if ok else "TOO HIGH"


def report(cpu_percent, latencies, idle_rate):
    median = statistics.median(latencies)
    p95 = percentile(latencies, 0.95)
    checks = [
        cpu_percent <= IDLE_CPU_TARGET_PERCENT,
        p95 <= LATENCY_TARGET_MS,
        idle_rate <= IDLE_OUTPUT_TARGET,
    ]
    print(f"idle CPU: {cpu_percent:.2f} % of one core "
          f"(target <= {IDLE_CPU_TARGET_PERCENT:g} %): {verdict(checks[0])}")
    print(f"key-to-screen latency: median {median:.2f} ms, p95 {p95:.2f} ms over {len(latencies)} keys "
          f"(target p95 <= {LATENCY_TARGET_MS:g} ms): {verdict(checks[1])}")
    print(f"idle output: {idle_rate:.1f} B/s (target {IDLE_OUTPUT_TARGET:g} B/s): {verdict(checks[2])}")
    return all(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    source_tree = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("program", nargs="?", default=os.path.join(source_tree, "build", "programs", "tagscr21"))
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    parser.add_argument("--keystrokes", type=int, default=50)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    if not os.access(program, os.X_OK):
        print(f"terminal_bench: {arguments.program} is not an executable program", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="terminal_bench_") as folder:
        session = Session(program, folder)
        try:
            start_at_sort_prompt(session)
            cpu_percent, idle_rate = measure_idle(session, arguments.idle_seconds)
            latencies = measure_latency(session, arguments.keystrokes)
        except Measured as problem:
            print(f"terminal_bench: {problem}", file=sys.stderr)
            return 2
        finally:
            session.close()
    return 0 if report(cpu_percent, latencies, idle_rate) else 1


if __name__ == "__main__":
    sys.exit(main())
