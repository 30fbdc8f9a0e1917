#!/usr/bin/env python3
"""The batch tool on inputs far larger than its memory, streamed from a generator.

  batch_limits_test.py stream COMMAND...     10 GiB of records: every line answered, constant memory
  batch_limits_test.py long_line COMMAND...  a 1 GiB line between two records: one failed record,
                                             constant memory
  batch_limits_test.py line_limit COMMAND... through a pipe, with a pause before each line end: a line
                                             of exactly 1 MiB answered, one a byte longer failed
  batch_limits_test.py reader_gone COMMAND... the reader of the output goes away after one line (head -1):
                                             the program ends by SIGPIPE, without a message
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time

MIB = 1 << 20
GIB = 1 << 30
PEAK_LIMIT = 16 * MIB


def block_of_records():
    """About 1 MiB of whole records, some of them failing."""
    lines = []
    size = 0
    i = 0
    while size < MIB - 100:
        line = (b"0 0 0 5 X 1\n" if i % 97 == 0 else
                b"5567123.4567 7412345.1234 5568000.0001 7413001.9999 X %d.25\n" % (5567200 + i % 700))
        lines.append(line)
        size += len(line)
        i += 1
    return b"".join(lines), len(lines), sum(1 for line in lines if line.startswith(b"0 0 0 5"))


def paused(chunks):
    """The chunks with a pause after each, so that each arrives as a read of its own."""
    for chunk in chunks:
        yield chunk
        time.sleep(0.2)


def run(command, chunks):
    """Exit status, peak resident memory, output line count and failed lines, with
    the output counted as it streams by."""
    process = subprocess.Popen(["/usr/bin/time", "-f", "peak %M"] + command, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    counts = {"lines": 0, "errors": 0}
    stderr = []

    def count_output():
        tail = b""  # the end of the last chunk, for a word cut between two
        for chunk in iter(lambda: process.stdout.read(MIB), b""):
            counts["lines"] += chunk.count(b"\n")
            joined = tail + chunk
            counts["errors"] += joined.count(b"ERROR") - tail.count(b"ERROR")
            tail = joined[-4:]

    def keep_errors():
        stderr.append(process.stderr.read())

    readers = [threading.Thread(target=count_output), threading.Thread(target=keep_errors)]
    for t in readers:
        t.start()
    for chunk in chunks:
        process.stdin.write(chunk)
    process.stdin.close()
    for t in readers:
        t.join()
    process.wait()
    match = re.search(rb"peak (\d+)\n$", stderr[0])
    return process.returncode, int(match.group(1)) * 1024, counts["lines"], counts["errors"]


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    if mode == "stream":
        block, lines, failing = block_of_records()
        # A build's share of the counts (NAROZE_TEST_COUNT_DIVISOR) is a share of the 10 GiB too.
        repeats = 10 * GIB // int(os.environ.get("NAROZE_TEST_COUNT_DIVISOR", "1")) // len(block)
        status, peak, out_lines, errors = run(command, (block for _ in range(repeats)))
        print(f"{repeats * len(block) / GIB:.2f} GiB, {repeats * lines} records: exit status {status}, "
              f"{out_lines} lines out, {errors} failed, peak resident memory {peak / MIB:.1f} MiB")
        ok = status == 1 and out_lines == repeats * lines and errors == repeats * failing and peak <= PEAK_LIMIT
    elif mode == "long_line":
        record = b"0 0 1 1 X 1\n"
        chunk = b"7" * MIB
        status, peak, out_lines, errors = run(command, [record] + [chunk] * 1024 + [b"\n", record])
        print(f"1 GiB line between two records: exit status {status}, {out_lines} lines out, {errors} failed, "
              f"peak resident memory {peak / MIB:.1f} MiB")
        ok = status == 1 and out_lines == 3 and errors == 1 and peak <= PEAK_LIMIT
    elif mode == "line_limit":
        record = b"0 0 1 1 X 1"
        exact, over = record.ljust(MIB), record.ljust(MIB + 1)
        status, peak, out_lines, errors = run(command, paused([exact, b"\n", over, b"\n", exact, b"\r\n"]))
        print(f"lines of 1 MiB and 1 MiB + 1 through a pipe: exit status {status}, {out_lines} lines out, "
              f"{errors} failed")
        ok = status == 1 and out_lines == 3 and errors == 1
    elif mode == "reader_gone":
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stderr = []

        def write_records():
            try:
                process.stdin.write(block_of_records()[0] * 64)
                process.stdin.close()
            except BrokenPipeError:
                pass  # the program has ended

        threads = [threading.Thread(target=write_records),
                   threading.Thread(target=lambda: stderr.append(process.stderr.read()))]
        for t in threads:
            t.start()
        first = process.stdout.readline()
        process.stdout.close()
        for t in threads:
            t.join()
        errors = stderr[0]
        process.wait()
        print(f"reader gone after {first!r}: exit status {process.returncode}, standard error {errors[:200]!r}")
        ok = process.returncode == -signal.SIGPIPE and b"cannot write" not in errors
    else:
        sys.exit(f"unknown mode {mode}")
    print(f"batch limits {mode}: {1 if ok else 0} passed, {0 if ok else 1} failed")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
