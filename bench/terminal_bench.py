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
import math
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from program_terminal import BACKSPACE, ENTER, Measured, ProgramInTerminal  # noqa: E402

TYPED_LETTER = b"a"

IDLE_CPU_TARGET_PERCENT = 1.0
LATENCY_TARGET_MS = 20.0
IDLE_OUTPUT_TARGET = 0.0

START_UP_LIMIT_S = 5.0
QUIET_AFTER_START_S = 0.5
QUIET_AFTER_KEY_S = 0.05
KEY_ANSWER_LIMIT_S = 1.0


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
        session = ProgramInTerminal([program], folder)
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
