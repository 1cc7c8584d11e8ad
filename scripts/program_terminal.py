#!/usr/bin/env python3
"""A built label program in an 80x25 pseudo terminal, driven screen by screen.

The benchmarks and the long-run tests drive the programs through it:

  ScreenModel        a small model of the terminal (the xterm control
                     sequences that ncurses sends), so a script can wait until
                     a text really stands on the screen, however ncurses chose
                     to draw it;
  ProgramInTerminal  the program started with a command line of its own (drive
                     and printer wiring, or a launcher such as valgrind in
                     front) on the slave side of a new pseudo terminal, its
                     screen, the bytes it writes and when, its CPU time, and
                     its memory and open descriptors read from /proc;
  the steps of a run setup, sort choice, a labelled or skipped disk, an error
                     screen, the exit;
  make_disk_image    floppy images made with mtools.

Run as a script it makes one whole run (setup, labels on mtools images, a
skipped disk, an error screen, exit):

    program_terminal.py whole-run [--labels N] [--patience S] [--printer NAME] -- COMMAND...

and exits with the program's exit status, or 3 when the run did not go as
scripted. The labels go to the printer file NAME (labels.prn) in the run's
folder; a NAME ending in .pdf, .png or .svg is a picture target, drawn by the
program's drawing helper, with the stream kept in NAME.prn.
"""

import argparse
import codecs
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
ENTER = b"\r"
BACKSPACE = b"\x7f"  # what a terminal sends for the BACKSPACE key
SPACE = b" "

# Texts that tell which screen is up.
FIRST_SCREEN = "Press <S> Key for Setup Routine"
BANNER = "DISK TAGSCRIBER"
OWNER_QUESTION = "ENTER YOUR NAME:"
DRIVE_QUESTION = "WHICH DRIVE"
PRINTER_QUESTION = "<I>BM PRINTER"
SORT_QUESTION = "Or Don't sort"
LABEL_OR_EXIT = "label a disk:"
DISK_NAME_PROMPT = "ENTER A NAME FOR THIS DISK:"
ERROR_SCREEN = "ERROR CONDITION"
SPACE_BAR = "Press Space Bar to Continue"
EXIT_SCREEN = "THANKS FOR USING THIS PROGRAM."


class ScreenModel:
    """What an 80x25 xterm would show after the bytes fed to it.

    Enough of the terminal for what ncurses sends with TERM=xterm-256color:
    text with automatic margins, cursor movement, erasing, inserting and
    deleting, scrolling regions and repeated characters. Colours and modes
    are accepted and ignored.
    """

    _TOKEN = re.compile(
        r"\x1b\[([0-?]*)[ -/]*([@-~])"          # control sequence
        r"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"   # operating system command
        r"|\x1b[()*+\-./]."                     # character set choice
        r"|\x1b([^\[\]()*+\-./])"               # other escapes
        r"|([\x00-\x1a\x1c-\x1f\x7f])"          # one control character
        r"|([^\x00-\x1f\x7f]+)",                # printable text
        re.S,
    )
    _LONGEST_PENDING = 256

    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.height, self.width = rows, columns
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self._pending = ""
        self.bells = 0
        self._reset()

    def _reset(self):
        self.cells = [[" "] * self.width for _ in range(self.height)]
        self.row = self.column = 0
        self._wrap_next = False
        self._top, self._bottom = 0, self.height - 1
        self._saved = (0, 0)
        self._last_char = " "

    # --- reading the screen -------------------------------------------------

    def text_rows(self):
        """The rows as text without trailing blanks (index 0 is row 1)."""
        return ["".join(cells).rstrip() for cells in self.cells]

    def row_text(self, row):
        """One row by its 1-based number, without trailing blanks."""
        return "".join(self.cells[row - 1]).rstrip()

    def shows(self, text):
        return any(text in "".join(cells) for cells in self.cells)

    def dump(self):
        return "\n".join(f"{number:2d}|{text}" for number, text in enumerate(self.text_rows(), 1))

    # --- feeding it -----------------------------------------------------------

    def feed(self, data):
        text = self._pending + self._decoder.decode(data)
        position = 0
        while position < len(text):
            match = self._TOKEN.match(text, position)
            if match is None:
                break  # a sequence that the next bytes complete
            position = match.end()
            final, escape, control, printable = match.group(2, 3, 4, 5)
            if printable is not None:
                self._write(printable)
            elif control is not None:
                self._control(control)
            elif final is not None:
                self._sequence(match.group(1), final)
            elif escape is not None:
                self._escape(escape)
        self._pending = text[position:]
        if len(self._pending) > self._LONGEST_PENDING:  # not a sequence after all
            self._pending = self._pending[1:]

    def _write(self, text):
        for character in text:
            if self._wrap_next:
                self._wrap_next = False
                self.column = 0
                self._line_feed()
            self.cells[self.row][self.column] = character
            if self.column == self.width - 1:
                self._wrap_next = True
            else:
                self.column += 1
        self._last_char = text[-1]

    def _line_feed(self):
        if self.row == self._bottom:
            self._scroll_up(1)
        elif self.row < self.height - 1:
            self.row += 1

    def _blank_rows(self, count):
        return [[" "] * self.width for _ in range(count)]

    def _scroll_up(self, count):
        count = min(count, self._bottom - self._top + 1)
        del self.cells[self._top:self._top + count]
        self.cells[self._bottom - count + 1:self._bottom - count + 1] = self._blank_rows(count)

    def _scroll_down(self, count):
        count = min(count, self._bottom - self._top + 1)
        del self.cells[self._bottom - count + 1:self._bottom + 1]
        self.cells[self._top:self._top] = self._blank_rows(count)

    def _control(self, character):
        if character == "\r":
            self.column = 0
        elif character in "\n\x0b\x0c":
            self._line_feed()
        elif character == "\b":
            self.column = max(0, self.column - 1)
        elif character == "\t":
            self.column = min(self.width - 1, (self.column // 8 + 1) * 8)
        elif character == "\x07":
            self.bells += 1
            return
        else:
            return  # shift in and out and the like draw nothing
        self._wrap_next = False

    def _escape(self, character):
        if character == "7":
            self._saved = (self.row, self.column)
        elif character == "8":
            self.row, self.column = self._saved
        elif character == "M":
            if self.row == self._top:
                self._scroll_down(1)
            elif self.row > 0:
                self.row -= 1
        elif character == "D":
            self._line_feed()
        elif character == "E":
            self.column = 0
            self._line_feed()
        elif character == "c":
            self._reset()
        self._wrap_next = False

    def _sequence(self, parameters, final):
        if parameters.startswith(("?", ">", "=", "<")):
            return  # private modes: nothing that moves or draws
        numbers = [int(part) if part.isdigit() else 0 for part in parameters.split(";")]
        first = numbers[0] if numbers[0] > 0 else 1
        line = self.cells[self.row]
        if final in "Hf":
            column = numbers[1] if len(numbers) > 1 and numbers[1] > 0 else 1
            self.row = min(first, self.height) - 1
            self.column = min(column, self.width) - 1
        elif final == "A":
            self.row = max(0, self.row - first)
        elif final == "B":
            self.row = min(self.height - 1, self.row + first)
        elif final == "C":
            self.column = min(self.width - 1, self.column + first)
        elif final == "D":
            self.column = max(0, self.column - first)
        elif final == "E":
            self.row, self.column = min(self.height - 1, self.row + first), 0
        elif final == "F":
            self.row, self.column = max(0, self.row - first), 0
        elif final in "G`":
            self.column = min(first, self.width) - 1
        elif final == "d":
            self.row = min(first, self.height) - 1
        elif final == "K":
            start, end = {0: (self.column, self.width), 1: (0, self.column + 1)}.get(numbers[0], (0, self.width))
            line[start:end] = [" "] * (end - start)
        elif final == "J":
            if numbers[0] == 0:
                line[self.column:] = [" "] * (self.width - self.column)
                self.cells[self.row + 1:] = self._blank_rows(self.height - self.row - 1)
            elif numbers[0] == 1:
                line[:self.column + 1] = [" "] * (self.column + 1)
                self.cells[:self.row] = self._blank_rows(self.row)
            else:
                self.cells = self._blank_rows(self.height)
        elif final == "X":
            end = min(self.width, self.column + first)
            line[self.column:end] = [" "] * (end - self.column)
        elif final == "@":
            line[self.column:self.column] = [" "] * first
            del line[self.width:]
        elif final == "P":
            del line[self.column:self.column + first]
            line.extend([" "] * (self.width - len(line)))
        elif final in "LM":
            if self._top <= self.row <= self._bottom:
                top = self._top
                self._top = self.row
                (self._scroll_down if final == "L" else self._scroll_up)(first)
                self._top = top
        elif final == "S":
            self._scroll_up(first)
        elif final == "T":
            self._scroll_down(first)
        elif final == "r":
            bottom = numbers[1] if len(numbers) > 1 and numbers[1] > 0 else self.height
            self._top, self._bottom = first - 1, min(bottom, self.height) - 1
            self.row = self.column = 0
        elif final == "b":
            self._write(self._last_char * first)
            return
        else:
            return  # colours, modes, reports
        self._wrap_next = False


class Measured(Exception):
    """The program could not be measured or driven (it ended, or never answered)."""


# The peak resident size is that of the program alone: GNU time starts it,
# and the figure is the ru_maxrss of its own child, a copy of a process of
# about 1 MiB. A child of this script would start as a copy of Python, whose
# 14-16 MiB would stand as the peak of any program smaller than that.
GNU_TIME = "/usr/bin/time"


def run_measured(command, env=None):
    """Runs the command; returns (wall seconds, CPU seconds, peak KiB of the
    command itself)."""
    if not os.access(GNU_TIME, os.X_OK):
        raise Measured(f"{GNU_TIME} is not installed (Debian's time)")
    with tempfile.NamedTemporaryFile(prefix="lean_peak_", mode="r", encoding="ascii") as peak:
        started = time.perf_counter()
        process = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", peak.name, *command], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            raise Measured(f"{' '.join(command)} failed: {process.stderr.read().decode(errors='replace').strip()}")
        process.stderr.close()
        peak_kib = int(peak.read().split()[-1])  # after any "Command exited with ..." line
    return wall, usage.ru_utime + usage.ru_stime, peak_kib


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


class ProgramInTerminal:
    """A command (a label program, perhaps behind a launcher) on the slave
    side of an 80x25 pseudo terminal, with a model of its screen."""

    def __init__(self, command, folder, patience_s=5.0, environment=None):
        self.started_at = time.perf_counter()
        self.master, self.process = start_in_pty(command, folder, environment)
        self.output_bytes = 0
        self.screen = ScreenModel()
        self.patience_s = patience_s
        self.last_output_at = self.started_at

    # --- output and keys ------------------------------------------------------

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

    def check_running(self):
        if self.process.poll() is not None:
            raise Measured(f"the program ended with status {self.process.returncode}")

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
            time.sleep(min(timeout_s, 0.01))
            return 0
        self.last_output_at = time.perf_counter()
        self.output_bytes += len(data)
        self.screen.feed(data)
        return len(data)

    def wait_until(self, condition, what, limit_s=None):
        """Reads output until `condition(screen)` holds; returns the
        perf_counter time of the output that made it hold."""
        limit_s = self.patience_s if limit_s is None else limit_s
        end = time.monotonic() + limit_s
        while not condition(self.screen):
            left = end - time.monotonic()
            if left <= 0:
                raise Measured(f"{what} did not show within {limit_s:g} s; the screen:\n{self.screen.dump()}")
            try:
                self._read_some(left)
            except Measured as ended:
                raise Measured(f"{ended} while waiting for {what}; the screen:\n{self.screen.dump()}") from None
        return self.last_output_at

    def wait_for(self, text, limit_s=None):
        return self.wait_until(lambda screen: screen.shows(text), repr(text), limit_s)

    def type_text(self, text):
        self.press(text.encode("ascii"))

    # --- the process as the kernel sees it ----------------------------------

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

    def status_kib(self, field):
        """A memory figure of /proc/PID/status (VmHWM, VmRSS, ...) in KiB."""
        with open(f"/proc/{self.process.pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise Measured(f"/proc/{self.process.pid}/status has no {field}")

    def open_descriptors(self):
        """What each open file descriptor of the program refers to, by number."""
        folder = f"/proc/{self.process.pid}/fd"
        found = {}
        for name in os.listdir(folder):
            try:
                found[int(name)] = os.readlink(os.path.join(folder, name))
            except FileNotFoundError:
                pass  # closed while we looked
        return found

    def wait_for_exit(self, limit_s=None):
        """Reads the last output until the program ends; returns its exit status."""
        end = time.monotonic() + (self.patience_s if limit_s is None else limit_s)
        while self.process.poll() is None:
            if time.monotonic() >= end:
                raise Measured("the program did not end; the screen:\n" + self.screen.dump())
            try:
                self._read_some(0.05)
            except Measured:
                break
        return self.process.wait()

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        os.close(self.master)


# --- the steps of a run -------------------------------------------------------

def run_setup(session, owner, drive, printer_kind):
    """From the first screen through the setup to the sort choice."""
    session.wait_for(FIRST_SCREEN)
    session.press(b"S")
    session.wait_for(OWNER_QUESTION)
    session.type_text(owner + "\r")
    session.wait_for(DRIVE_QUESTION)
    session.type_text(drive + "\r")
    session.wait_for(PRINTER_QUESTION)
    session.type_text(printer_kind + "\r")
    session.wait_for(SORT_QUESTION)


def choose_sort(session, order):
    """From the sort choice to the label-or-exit prompt."""
    session.wait_for(SORT_QUESTION)
    session.type_text(order + "\r")
    session.wait_for(LABEL_OR_EXIT)


def open_disk(session):
    """ENTER at the label-or-exit prompt; returns when the catalogue and the
    disk-name prompt are up."""
    session.press(ENTER)
    session.wait_for(DISK_NAME_PROMPT)


def name_disk(session, name):
    """Answers the disk-name prompt and waits for the label-or-exit prompt
    (after the label, or at once for a skipped disk)."""
    session.type_text(name + "\r")
    session.wait_for(LABEL_OR_EXIT)


def label_disk(session, name):
    open_disk(session)
    name_disk(session, name)


def error_round(session):
    """ENTER with a drive that fails: the error screen, the space bar, and
    back at the label-or-exit prompt."""
    session.press(ENTER)
    session.wait_for(SPACE_BAR)
    if not session.screen.shows(ERROR_SCREEN):
        raise Measured("the space-bar wait came without the error screen:\n" + session.screen.dump())
    session.press(SPACE)
    session.wait_for(LABEL_OR_EXIT)


def leave(session):
    """E at the label-or-exit prompt; returns the program's exit status."""
    session.press(b"E")
    session.wait_for(EXIT_SCREEN)
    return session.wait_for_exit(session.patience_s + 10)


# --- release builds -----------------------------------------------------------

SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_for_release(build_dir, targets):
    """Configures `build_dir` for a release build without the tests and builds
    `targets` there; the build's output is shown only when it fails."""
    configure = ["cmake", "-S", SOURCE_TREE, "-B", build_dir, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", "-DTAGSCR_TESTS=OFF"]
    for command in (configure, ["cmake", "--build", build_dir, "--target", *targets]):
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stdout)
            raise Measured(f"the build failed: {' '.join(command)}")


# --- disk images -------------------------------------------------------------

def mtools_available():
    return shutil.which("mformat") is not None and shutil.which("mcopy") is not None


def make_disk_image(image, files, format_kib=1440, label=None):
    """A FAT floppy image made with mtools holding `files` (DOS name to
    bytes) in its root directory."""
    with tempfile.TemporaryDirectory(prefix="disk_files_") as folder:
        command = ["mformat", "-C", "-i", image, "-f", str(format_kib)]
        if label:
            command += ["-v", label]
        subprocess.run(command + ["::"], check=True, stdout=subprocess.DEVNULL)
        paths = []
        for name, content in files.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(content)
            paths.append(path)
        if paths:
            subprocess.run(["mcopy", "-i", image, "-m", *paths, "::"], check=True,
                           env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def full_root_files(count=224):
    """`count` files of different names, extensions and sizes: a 1.44M root
    directory full to its last entry."""
    return {f"FILE{number:04d}.E{number % 37:02d}": b"x" * (number * 37 % 4000)
            for number in range(count, 0, -1)}


def few_files():
    return {"README.TXT": b"hello", "ZEBRA.BAS": b"x", "APPLE.DOC": b"yy", "EMPTY": b""}


def wire_drive(link, image):
    """Points the drive path at `image` in one step (a new symlink renamed
    over the old), as if another floppy went into the drive; None empties it."""
    if image is None:
        if os.path.lexists(link):
            os.unlink(link)
        return
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.unlink(fresh)
    os.symlink(image, fresh)
    os.replace(fresh, link)


# --- one whole run -------------------------------------------------------------

PICTURE_ENDINGS = (".pdf", ".png", ".svg")


def whole_run(command, labels, patience_s, printer_name="labels.prn"):
    """Setup, `labels` labels alternately on a full 1.44M image and a small
    720K one, a skipped disk, an error screen for an empty drive, the exit.
    Returns the program's exit status."""
    with tempfile.TemporaryDirectory(prefix="whole_run_") as folder:
        full = os.path.join(folder, "full.img")
        small = os.path.join(folder, "small.img")
        make_disk_image(full, full_root_files())
        make_disk_image(small, few_files(), 720, label="SMALL")
        drive = os.path.join(folder, "drive-a")
        printer = os.path.join(folder, printer_name)
        picture = printer_name.endswith(PICTURE_ENDINGS)
        session = ProgramInTerminal(list(command) + ["--drive-a", drive, "--printer", printer], folder, patience_s)
        try:
            run_setup(session, "A TESTER", "a", "E")
            choose_sort(session, "N")
            for number in range(1, labels + 1):
                wire_drive(drive, full if number % 2 else small)
                label_disk(session, f"WHOLE RUN {number}")
            label_disk(session, "XX")
            wire_drive(drive, None)
            error_round(session)
            status = leave(session)
        finally:
            session.close()
        if picture and os.path.getsize(printer) == 0:
            raise Measured(f"the picture {printer_name} is empty")
        with open(printer + ".prn" if picture else printer, "rb") as printed:
            output = printed.read()
        missing = [number for number in range(1, labels + 1) if f"WHOLE RUN {number}\r\n".encode() not in output]
        if missing:
            raise Measured(f"labels {missing} are not in the printer output")
        return status


def main():
    parser = argparse.ArgumentParser(description="One whole scripted run of a label program in a pseudo terminal.")
    parser.add_argument("what", choices=["whole-run"])
    parser.add_argument("--labels", type=int, default=2)
    parser.add_argument("--patience", type=float, default=5.0, help="seconds to wait for each screen")
    parser.add_argument("--printer", default="labels.prn", help="the printer file or picture, in the run's folder")
    parser.add_argument("command", nargs="+", help="the program, perhaps behind a launcher")
    arguments = parser.parse_args()
    if not mtools_available():
        print("program_terminal: mtools is not installed", file=sys.stderr)
        return 77
    # The run starts in a folder of its own: paths given relative to here.
    command = [os.path.abspath(word) if "/" in word and os.path.exists(word) else word
               for word in arguments.command]
    try:
        status = whole_run(command, arguments.labels, arguments.patience, arguments.printer)
    except (Measured, OSError, subprocess.CalledProcessError) as problem:
        print(f"program_terminal: {problem}", file=sys.stderr)
        return 3
    print(f"program_terminal: the run ended with status {status}")
    return status


if __name__ == "__main__":
    sys.exit(main())
