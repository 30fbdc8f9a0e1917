#!/usr/bin/env python3
"""Very long lines, streamed from a generator into the program's standard input.

  limits_test.py answer COMMAND...        a 1 GiB answer line: peak resident memory at most
                                          1.1 times the line plus 1 MiB
  limits_test.py skip COMMAND...          a 10 GiB line discarded after a number: constant memory
  limits_test.py out_of_memory COMMAND... an answer line larger than the memory allowed: the report
                                          EOutOfMemory and exit status 1
"""

import os
import re
import resource
import subprocess
import sys

MIB = 1 << 20
GIB = 1 << 30
CHUNK = b"a" * MIB


def run(command, head, line_bytes, tail, limit=None):
    """Exit status, standard error and peak resident memory in bytes. GNU time
    measures the memory: a child forked from this script would count the
    script's own memory before its exec."""
    def setup():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(["/usr/bin/time", "-f", "peak %M"] + command, stdin=subprocess.PIPE,
                                   stdout=null, stderr=subprocess.PIPE, preexec_fn=setup)
        try:
            process.stdin.write(head)
            for _ in range(line_bytes // MIB):
                process.stdin.write(CHUNK)
            process.stdin.write(tail)
            process.stdin.close()
        except BrokenPipeError:
            pass
        stderr = process.stderr.read()
        process.wait()
    match = re.search(rb"(?:Command exited with non-zero status \d+\n)?peak (\d+)\n$", stderr)
    return process.returncode, stderr[:match.start()], int(match.group(1)) * 1024


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    points = b"100\r\n200\r\n300\r\n600\r\n"
    if mode == "answer":
        status, stderr, peak = run(command, points, GIB, b"\r\n200\r\n\r\n")
        limit = int(1.1 * GIB) + MIB
        print(f"1 GiB answer line: exit status {status}, peak resident memory {peak / MIB:.1f} MiB "
              f"(limit {limit / MIB:.1f} MiB)")
        ok = status == 0 and not stderr and peak <= limit
    elif mode == "skip":
        status, stderr, peak = run(command, b"100 ", 10 * GIB, b"\r\n" + points[5:] + b"X\r\n200\r\n\r\n")
        print(f"10 GiB line discarded: exit status {status}, peak resident memory {peak / MIB:.1f} MiB")
        ok = status == 0 and not stderr and peak <= 4 * MIB
    elif mode == "out_of_memory":
        status, stderr, peak = run(command, points, 512 * MIB, b"\r\n200\r\n\r\n", limit=256 * MIB)
        print(f"512 MiB answer line with 256 MiB of address space: exit status {status}, report {stderr!r}")
        ok = status == 1 and re.fullmatch(
            rb"Exception EOutOfMemory in module \S+ at [0-9A-F]{8,16}\.\r\nOut of memory\.\r\n\r\n", stderr)
    else:
        sys.exit(f"unknown mode {mode}")
    print(f"limits {mode}: {1 if ok else 0} passed, {0 if ok else 1} failed")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
