#!/usr/bin/env python3
"""Measures what each label program does while it waits for a key.

Usage:
    bench/idle_bench.py [--no-build] [--build-dir DIR] [--program NAME]...
                        [--seconds S]

It builds the programs in release mode in build-release/ of this source tree
(--no-build uses what is there) and runs each in an 80x25 pseudo terminal
(TERM=xterm-256color), drive A wired to a small mtools image. At each prompt
that waits for the operator (the first screen, the sort choice, the
label-or-exit prompt, the disk-name prompt and the error screen) it lets the
screen settle and then watches the idle program for --seconds:

  wakeups       voluntary and involuntary context switches of the process
                (/proc/PID/status) over the window, a second
                (target 0)
  system calls  counted by `strace -c -f -p PID` over a second window of the
                same length (the tracer's own stops would count as
                wakeups, so the two are not watched at once); where the
                program may not be traced, a process that did not run at all
                (its scheduler time unchanged) made none
  idle CPU      the time the scheduler ran the process, in nanoseconds
                (/proc/PID/schedstat), as a share of one core
  asleep in     the system call the process sleeps in (/proc/PID/syscall)
  output        bytes written to the terminal in the window (target 0)

One line a prompt ends in "ok" or in what is wrong. The script exits 0 when
every prompt has no wakeups, no system calls and no output, 1 when one has,
and 2 when the programs could not be built or measured.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE_TREE, "scripts"))
import program_terminal as lt  # noqa: E402
from acceptance_bench import build  # noqa: E402  (beside this script)
from program_terminal import Measured  # noqa: E402

PROGRAMS = ("tagscr21", "tagscrsl")
SETTLE_S = 0.3
WAKEUP_TARGET = 0.0
SYSTEM_CALL_TARGET = 0.0

# x86-64 numbers of the calls a waiting program may sleep in, and which field
# of /proc/PID/syscall (the number, then the arguments) holds the time limit.
SLEEPING_CALLS = {0: "read", 7: "poll", 23: "select", 35: "nanosleep", 61: "wait4", 230: "clock_nanosleep",
                  232: "epoll_wait", 270: "pselect6", 271: "ppoll", 281: "epoll_pwait"}
TIMEOUT_ARGUMENT = {"poll": 3, "ppoll": 3, "select": 5, "pselect6": 5, "epoll_wait": 4, "epoll_pwait": 4}


class ProcessView:
    """What the kernel says about one process."""

    def __init__(self, pid):
        self.pid = pid

    def _read(self, name):
        try:
            with open(f"/proc/{self.pid}/{name}", encoding="ascii") as file:
                return file.read()
        except FileNotFoundError as gone:
            raise Measured("the program has ended") from gone

    def context_switches(self):
        """(voluntary, involuntary) context switches so far."""
        found = {}
        for line in self._read("status").splitlines():
            key, _, value = line.partition(":")
            if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                found[key] = int(value)
        return found["voluntary_ctxt_switches"], found["nonvoluntary_ctxt_switches"]

    def run_nanoseconds(self):
        """Time the scheduler has run the process, in nanoseconds."""
        return int(self._read("schedstat").split()[0])

    def sleeping_in(self):
        """The system call the process sleeps in, in words."""
        try:
            fields = self._read("syscall").split()
        except PermissionError:
            return "(not readable)"
        if not fields or fields[0] == "running":
            return "(running)"
        if fields[0] == "-1":
            return "(no system call)"
        number = int(fields[0])
        name = SLEEPING_CALLS.get(number, f"system call {number}")
        argument = TIMEOUT_ARGUMENT.get(name)
        if argument is None:
            return name
        timeout = int(fields[argument], 16)
        if name == "poll" or name.startswith("epoll"):
            return f"{name}, {'no time limit' if timeout in (-1, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF) else 'timed'}"
        return f"{name}, {'no time limit' if timeout == 0 else 'timed'}"


def strace_available():
    return shutil.which("strace") is not None


def count_system_calls(pid, seconds):
    """System calls of the process over `seconds`, counted by strace -c;
    None when the process may not be traced."""
    with tempfile.NamedTemporaryFile(prefix="idle_bench_strace_", mode="r") as summary:
        tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", summary.name],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        time.sleep(seconds)
        tracer.send_signal(signal.SIGINT)
        try:
            _, complaint = tracer.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            tracer.kill()
            tracer.communicate()
            return None
        text = summary.read()
    if "attach: ptrace" in complaint or "Operation not permitted" in complaint:
        return None
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])  # % time, seconds, usecs/call, calls, [errors,] total
    return 0  # strace prints no table when it saw no call


class PromptFigures:
    def __init__(self, where, seconds):
        self.where = where
        self.seconds = seconds
        self.wakeups = None
        self.run_ns = None
        self.sleeping_in = None
        self.output_bytes = None
        self.system_calls = None
        self.calls_by = ""

    def line(self, program):
        wakeups = sum(self.wakeups)
        calls = "not measured" if self.system_calls is None else f"{self.system_calls / self.seconds:.1f}/s"
        share = 100.0 * self.run_ns / (self.seconds * 1e9)
        problems = []
        if wakeups / self.seconds > WAKEUP_TARGET:
            problems.append("WAKES UP")
        if self.system_calls is None:
            problems.append("SYSTEM CALLS NOT MEASURED")
        elif self.system_calls / self.seconds > SYSTEM_CALL_TARGET:
            problems.append("MAKES SYSTEM CALLS")
        if self.output_bytes:
            problems.append("WRITES")
        verdict = ", ".join(problems) if problems else "ok"
        return (f"{program} {self.where}: wakeups {wakeups / self.seconds:.1f}/s "
                f"({self.wakeups[0]} voluntary, {self.wakeups[1]} involuntary in {self.seconds:g} s), "
                f"system calls {calls}{self.calls_by}, idle CPU {share:.4f} % ({self.run_ns} ns), "
                f"asleep in {self.sleeping_in}, output {self.output_bytes} B "
                f"(target 0 wakeups/s, 0 system calls/s): {verdict}")

    @property
    def ok(self):
        return (sum(self.wakeups) == 0 and self.system_calls == 0 and not self.output_bytes)


def watch(session, where, seconds):
    """The figures of the program idle at the prompt on the screen now."""
    session.read_until_quiet(SETTLE_S, 5.0)
    view = ProcessView(session.process.pid)
    figures = PromptFigures(where, seconds)
    switches_before = view.context_switches()
    run_before = view.run_nanoseconds()
    figures.output_bytes = session.read_for(seconds)
    switches_after = view.context_switches()
    figures.run_ns = view.run_nanoseconds() - run_before
    figures.wakeups = tuple(after - before for before, after in zip(switches_before, switches_after))
    figures.sleeping_in = view.sleeping_in()
    if strace_available():
        figures.system_calls = count_system_calls(session.process.pid, seconds)
        figures.calls_by = " (strace -c)"
    if figures.system_calls is None and figures.run_ns == 0:
        figures.system_calls = 0  # a process that never ran made no call
        figures.calls_by = " (did not run)"
    session.read_until_quiet(SETTLE_S, 5.0)  # what the tracer's stops may have stirred
    return figures


def measure(program_path, image, seconds):
    """The figures at each prompt of one whole run."""
    prompts = []
    with tempfile.TemporaryDirectory(prefix="idle_bench_") as folder:
        drive = os.path.join(folder, "drive-a")
        lt.wire_drive(drive, image)
        command = [program_path, "--drive-a", drive, "--printer", os.path.join(folder, "labels.prn")]
        session = lt.ProgramInTerminal(command, folder)
        try:
            session.wait_for(lt.FIRST_SCREEN)
            prompts.append(watch(session, "first screen", seconds))
            lt.run_setup(session, "BENCH", "A", "E")
            prompts.append(watch(session, "sort choice", seconds))
            lt.choose_sort(session, "D")
            prompts.append(watch(session, "label-or-exit", seconds))
            lt.open_disk(session)
            prompts.append(watch(session, "disk name", seconds))
            lt.name_disk(session, "XX")
            lt.wire_drive(drive, None)
            session.press(lt.ENTER)
            session.wait_for(lt.SPACE_BAR)
            prompts.append(watch(session, "error screen", seconds))
            session.press(lt.SPACE)
            session.wait_for(lt.LABEL_OR_EXIT)
            status = lt.leave(session)
        finally:
            session.close()
    if status != 0:
        raise Measured(f"{os.path.basename(program_path)} ended with status {status}")
    return prompts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--no-build", action="store_true", help="measure the programs already in the build folder")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE_TREE, "build-release"))
    parser.add_argument("--program", action="append", choices=PROGRAMS, help="measure only this program")
    parser.add_argument("--seconds", type=float, default=3.0, help="how long each prompt is watched")
    arguments = parser.parse_args()
    build_dir = os.path.abspath(arguments.build_dir)
    if not lt.mtools_available():
        print("idle_bench: mtools is not installed", file=sys.stderr)
        return 2
    if not strace_available():
        print("idle_bench: strace is not installed; system calls are counted only for a process that never ran",
              file=sys.stderr)
    all_ok = True
    try:
        if not arguments.no_build:
            build(build_dir)
        with tempfile.TemporaryDirectory(prefix="idle_bench_disk_") as disk_folder:
            image = os.path.join(disk_folder, "small.img")
            lt.make_disk_image(image, lt.few_files(), 720)
            for name in arguments.program or PROGRAMS:
                program = os.path.join(build_dir, "programs", name)
                if not os.access(program, os.X_OK):
                    raise Measured(f"{program} is not an executable program")
                for figures in measure(program, image, arguments.seconds):
                    print(figures.line(name), flush=True)
                    all_ok = all_ok and figures.ok
    except (Measured, OSError, subprocess.CalledProcessError) as problem:
        print(f"idle_bench: {problem}", file=sys.stderr)
        return 2
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
