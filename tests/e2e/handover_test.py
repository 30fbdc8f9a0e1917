#!/usr/bin/env python3
"""When the program's output is handed over, seen from outside the process.

  handover_test.py terminal COMMAND...  each line arrives at its line end, before
                                         the program waits for the answer
  handover_test.py pipe COMMAND...      nothing arrives before 128 bytes are
                                         collected, while the program waits
  handover_test.py early_close COMMAND... the reader closes the pipe after the first
                                         block: the failed write is reported (Linux)
  handover_test.py hung_up_terminal COMMAND... the terminal's other end closes after the
                                         first prompt: the next write fails with EIO, and the
                                         report gives its number, not a text of another cause
"""

import os
import pty
import select
import subprocess
import sys
import time
import tty

PROMPT_A_X = b"Podaj wspolrzedna X punktu A: \r\n"
PROMPT_A_Y = b"Podaj wspolrzedna Y punktu A: \r\n"
PROMPT_B_X = b"Podaj wspolrzedna X punktu B: \r\n"
PROMPT_B_Y = b"Podaj wspolrzedna Y punktu B: \r\n"
AXIS = b"Wybierz znana wspolrzedna naroza ramki sekcyjnej mapy <X/Y> \r\n"
PAUSE = b"*Nacisnij Enter, aby wyjsc z programu*\r\n"


def read_available(fd, wait):
    """Everything that arrives on fd within `wait` seconds of quiet."""
    data = b""
    while True:
        ready, _, _ = select.select([fd], [], [], wait)
        if not ready:
            return data
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal is gone once the program has ended
            return data
        if not chunk:
            return data
        data += chunk


def read_until(fd, expected, timeout=20.0):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(expected):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise AssertionError(f"waited for {expected!r}, got {data!r}")
        ready, _, _ = select.select([fd], [], [], remaining)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise AssertionError(f"output ended waiting for {expected!r}, got {data!r}")
            data += chunk
    return data


def terminal(command):
    master, slave = pty.openpty()
    tty.setraw(slave)  # no line discipline: the bytes pass unchanged both ways
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE, close_fds=True)
    os.close(slave)
    steps = [
        (b"", PROMPT_A_X), (b"100\r\n", PROMPT_A_Y), (b"200\r\n", b"\r\n" + PROMPT_B_X),
        (b"300\r\n", PROMPT_B_Y), (b"600\r\n", b"\r\n" + AXIS),         (b"X\r\n", b"\r\nPodaj wspolrzedna X naroza ramki sekcyjnej mapy\r\n"),
    ]
    transcript = b""
    for typed, line in steps:
        os.write(master, typed)
        got = read_until(master, line)
        if got != line:
            raise AssertionError(f"after {typed!r} expected exactly {line!r}, got {got!r}")
        transcript += got
    os.write(master, b"200\r\n")
    transcript += read_until(master, PAUSE)
    if process.poll() is not None:
        raise AssertionError("the program ended before Enter at the final pause")
    os.write(master, b"\r\n")
    status = process.wait(timeout=20)
    os.close(master)
    if status != 0 or process.stderr.read():
        raise AssertionError(f"exit status {status}")
    if b"X= 200.00m\r\nY= 400.00m\r\n" not in transcript:
        raise AssertionError(f"no result lines in {transcript!r}")


def pipe(command):
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = process.stdout.fileno()
    quiet = 0.5
    # 32, 64, then 98 bytes collected: nothing is handed over.
    for typed in (b"", b"100\r\n", b"200\r\n"):
        process.stdin.write(typed)
        process.stdin.flush()
        got = read_available(out, quiet)
        if got:
            raise AssertionError(f"after {typed!r} {len(got)} bytes arrived before 128 were collected: {got!r}")
    # The prompt for B's Y passes 128 bytes: exactly one full block arrives.
    process.stdin.write(b"300\r\n")
    process.stdin.flush()
    got = read_available(out, quiet)
    expected = (PROMPT_A_X + PROMPT_A_Y + b"\r\n" + PROMPT_B_X + PROMPT_B_Y)[:128]
    if got != expected:
        raise AssertionError(f"expected the first 128 bytes, got {len(got)}: {got!r}")
    process.stdin.write(b"600\r\nX\r\n200\r\n\r\n")
    process.stdin.close()
    rest = process.stdout.read()
    if process.wait(timeout=20) != 0 or not rest.endswith(PAUSE):
        raise AssertionError(f"the run did not complete: {rest!r}")


def early_close(command):
    """The reader takes the first block, then closes the pipe: the next block
    cannot be written, and that is reported."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdin.write(b"100\r\n200\r\n300\r\n")
    process.stdin.flush()
    first = read_available(process.stdout.fileno(), 0.5)
    process.stdout.close()
    process.stdin.write(b"600\r\nX\r\n200\r\n\r\n")
    process.stdin.close()
    stderr = process.stderr.read()
    status = process.wait(timeout=20)
    if len(first) != 128 or status != 1 or b"\r\nI/O error 32.\r\n\r\n" not in stderr:
        raise AssertionError(f"got {len(first)} bytes, exit status {status}, report {stderr!r}")


def hung_up_terminal(command):
    master, slave = pty.openpty()
    tty.setraw(slave)
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE, close_fds=True)
    os.close(slave)
    read_until(master, PROMPT_A_X)
    os.close(master)  # as a closed ssh session leaves it
    stderr = process.stderr.read()
    status = process.wait(timeout=20)
    if status != 1 or not stderr.endswith(b"\r\nI/O error 5.\r\n\r\n"):
        raise AssertionError(f"exit status {status}, report {stderr!r}")


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    {"terminal": terminal, "pipe": pipe, "early_close": early_close,
     "hung_up_terminal": hung_up_terminal}[mode](command)
    print(f"handover {mode}: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
