"""The project's programs, run as child processes: records on standard input,
one answer line each on standard output."""

import collections
import os
import platform
import queue
import stat
import subprocess
import sys
import threading

from .texts import program_message, tr

SHEETS = "naroze-sheets"
BATCH = "naroze-batch"
_CHUNK = 1 << 16


class ProgramError(Exception):
    """A program that could not be started, or that ended without its answers."""


class Canceled(Exception):
    """The user canceled while a program ran; the program has been ended."""


class TooMany(Exception):
    """A listing longer than its limit; the program has been ended."""


def bundled(name):
    """The path of the program carried in the plugin for this platform, or
    (None, why) where none is carried."""
    here = os.path.dirname(os.path.abspath(__file__))
    machine = platform.machine().lower()
    if machine in ("x86_64", "amd64"):
        if sys.platform.startswith("win"):
            return os.path.join(here, "bin", "windows-x86_64", name + ".exe"), None
        if sys.platform.startswith("linux"):
            return os.path.join(here, "bin", "linux-x86_64", name), None
    return None, tr("no_bundled_program").format(system=sys.platform, machine=machine or "?")


def resolve(name, configured):
    """The program to run: the one named in the provider's settings, run as it is,
    else the bundled one, made runnable."""
    if configured:
        return configured
    path, why = bundled(name)
    if path is None:
        raise ProgramError(tr("program_cannot_run").format(program=name, path=tr("none"), why=why))
    _make_runnable(path)
    return path


def _make_runnable(path):
    # Extracting a zip, as QGIS does on "Install from ZIP", drops the files' modes;
    # only the plugin's own programs are given theirs back.
    if os.name == "posix" and os.path.isfile(path) and not os.access(path, os.X_OK):
        try:
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        except OSError:
            pass  # the start below says why it cannot run


def _start(name, path, arguments, stdin):
    flags = getattr(subprocess, "CREATE_NO_WINDOW", 0)  # no console window on Windows
    try:
        return subprocess.Popen([path] + list(arguments), stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, creationflags=flags)
    except OSError as error:
        why = error.strerror or str(error)
        raise ProgramError(tr("program_cannot_run").format(program=name, path=path, why=why)) from None


def _read_lines(process, feedback, step, progress, threads, limit=None):
    """The program's output lines, with the cancel checked every `step` lines;
    the process is ended on a cancel or past `limit` lines, and waited for and its
    threads joined in any case. Raises Canceled or TooMany."""
    lines = []
    canceled = too_many = False
    try:
        for raw in process.stdout:
            lines.append(raw.decode("latin-1").rstrip("\r\n"))
            if limit is not None and len(lines) > limit:
                too_many = True
                break
            if len(lines) % step == 0 and feedback is not None:
                if feedback.isCanceled():
                    canceled = True
                    break
                if progress is not None:
                    progress(len(lines))
    finally:
        if canceled or (feedback is not None and feedback.isCanceled()):
            canceled = True
        if canceled or too_many:
            process.kill()
        process.wait()
        for thread in threads:
            thread.join()
        process.stdout.close()
        process.stderr.close()
    if canceled:
        raise Canceled()
    if too_many:
        raise TooMany()
    return lines


def run(name, path, arguments, lines, feedback=None, progress_span=(0.0, 100.0)):
    """Runs the program with the records `lines` (text lines without their line
    ends) and returns its answer lines, one for each record. Raises ProgramError
    when it cannot be started or gives no answer to every record, Canceled when
    the feedback is canceled."""
    process = _start(name, path, arguments, subprocess.PIPE)

    data = "".join(line + "\n" for line in lines).encode("ascii")
    errors = []

    def write():
        try:
            for start in range(0, len(data), _CHUNK):
                process.stdin.write(data[start:start + _CHUNK])
            process.stdin.close()
        except (BrokenPipeError, OSError, ValueError):
            pass  # the program ended early, or was ended: its status tells

    def drain():
        errors.append(process.stderr.read())

    threads = [threading.Thread(target=write, daemon=True), threading.Thread(target=drain, daemon=True)]
    for thread in threads:
        thread.start()
    first, last = progress_span
    step = max(1, len(lines) // 100)

    def progress(count):
        feedback.setProgress(first + (last - first) * count / max(1, len(lines)))

    answers = _read_lines(process, feedback, step, progress, threads)
    _check_answered(name, path, process.returncode, errors, len(answers), len(lines))
    return answers


def _check_answered(name, path, status, errors, answers, records):
    """Raises ProgramError for a program that failed or ended without an answer
    to every record (the items still pending are then among the unanswered)."""
    if status not in (0, 1) or answers != records:
        why = tr("program_ended").format(status=status, answers=answers, records=records)
        message = b"".join(errors).decode("latin-1").strip()
        if message and status not in (0, 1):
            why += ": " + program_message(message)
        raise ProgramError(tr("program_failed").format(program=name, path=path, why=why))


def stream(name, path, arguments, items, answered, feedback=None, keyed=False):
    """Runs the program on records as they come. `items` yields (records,
    context): a list of record lines (without their line ends) and what their
    answers are for; `answered(context, answers)` gets each item's answers, in
    the items' order, as soon as they have all come. Only the items whose answers
    are on their way are held. Raises ProgramError when the program cannot be
    started or gives no answer to every record, Canceled on a cancel.

    `keyed`: a record may have any number of answer rows (cross --wkt --pieces),
    each item's records and rows begin with the item's own key and a tab; an
    item's rows are its own once a row of a later item, or the end, has come."""
    process = _start(name, path, arguments, subprocess.PIPE)
    lines = queue.Queue()
    errors = []

    def read():
        for raw in process.stdout:
            lines.put(raw)
        lines.put(None)

    threads = [threading.Thread(target=read, daemon=True),
               threading.Thread(target=lambda: errors.append(process.stderr.read()), daemon=True)]
    for thread in threads:
        thread.start()
    pending = collections.deque()  # (context, how many records)
    got = []  # the answers so far of the first pending item
    counts = {"records": 0, "answers": 0, "ended": False, "unknown": False}

    def deliver():
        while pending and not keyed and len(got) == pending[0][1]:
            context, _ = pending.popleft()
            answers = list(got)
            got.clear()
            answered(context, answers)

    def take(wait):
        deliver()
        while pending and not counts["ended"]:
            try:
                raw = lines.get(timeout=0.1) if wait else lines.get_nowait()
            except queue.Empty:
                if not wait:
                    return
                if feedback is not None and feedback.isCanceled():
                    raise Canceled()
                continue
            if raw is None:
                counts["ended"] = True
                return
            line = raw.decode("latin-1").rstrip("\r\n")
            if keyed:
                take_row(line)
            else:
                got.append(line)
                counts["answers"] += 1
                deliver()

    def take_row(line):
        key = line.split("\t", 1)[0]
        while pending and pending[0][0][0] != key:
            flush()
        if not pending:
            counts["unknown"] = True
            return
        got.append(line)

    def flush():
        (_, context), _ = pending.popleft()
        answers = list(got)
        got.clear()
        counts["answers"] += 1
        answered(context, answers)

    buffer = []
    buffered = 0
    writable = True
    try:
        for records, context in items:
            if feedback is not None and feedback.isCanceled():
                raise Canceled()
            pending.append((context, len(records)))
            counts["records"] += 1 if keyed else len(records)
            for record in records:
                buffer.append(record)
                buffered += len(record) + 1
            if buffered >= _CHUNK:
                writable = writable and _write(process, buffer)
                buffer, buffered = [], 0
                take(False)
        if writable:
            _write(process, buffer)
        try:
            process.stdin.close()
        except OSError:
            pass  # the program ended early: its status tells
        take(True)
        while keyed and pending:  # the end has come: the last items' rows are whole
            flush()
    except BaseException:
        process.kill()
        raise
    finally:
        process.wait()
        for thread in threads:
            thread.join()
        process.stdout.close()
        process.stderr.close()
    _check_answered(name, path, process.returncode, errors,
                    -1 if counts["unknown"] else counts["answers"], counts["records"])


def _write(process, records):
    """False once the program no longer reads its input."""
    try:
        process.stdin.write("".join(record + "\n" for record in records).encode("ascii"))
        process.stdin.flush()
        return True
    except (BrokenPipeError, OSError, ValueError):
        return False


def run_listing(name, path, arguments, feedback=None, limit=None):
    """Runs a command that takes no records (naroze-sheets cover) and returns its
    lines; raises TooMany past `limit` lines."""
    process = _start(name, path, arguments, subprocess.DEVNULL)
    errors = []
    drain = threading.Thread(target=lambda: errors.append(process.stderr.read()), daemon=True)
    drain.start()
    lines = _read_lines(process, feedback, 1000, None, [drain], limit)
    if process.returncode != 0:
        message = b"".join(errors).decode("latin-1").strip()
        why = program_message(message) or tr("program_status").format(status=process.returncode)
        raise ProgramError(tr("program_failed").format(program=name, path=path, why=why))
    return lines
