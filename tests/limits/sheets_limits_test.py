#!/usr/bin/env python3
"""The sheets program's longest listing: every 1:500 sheet of a zone's band, some 89 MB.

  sheets_limits_test.py listing COMMAND...     written as it is made: all of it, the first line
                                               first, with constant memory
  sheets_limits_test.py reader_gone COMMAND... the reader goes away after the first line (head -1):
                                               the program ends by SIGPIPE (status 141), without a message
"""

import re
import signal
import subprocess
import sys
import threading

MIB = 1 << 20
PEAK_LIMIT = 16 * MIB
# 1,600 rows of 250 m by 840 columns of 400 m, from the north-west sheet.
LISTING = ["cover", "--scale", "1:500", "5400000", "6332000", "5800000", "6668000"]
LINES = 1600 * 840
FIRST = b"6.175.00.01.1.1 1:500 5799750.00 6332000.00 5800000.00 6332400.00\n"


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    if mode == "listing":
        process = subprocess.Popen(["/usr/bin/time", "-f", "peak %M"] + command + LISTING,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stderr = []
        drain = threading.Thread(target=lambda: stderr.append(process.stderr.read()))
        drain.start()
        first = process.stdout.readline()
        lines = 1 + sum(chunk.count(b"\n") for chunk in iter(lambda: process.stdout.read(MIB), b""))
        drain.join()
        process.wait()
        match = re.search(rb"peak (\d+)\n$", stderr[0])
        peak = int(match.group(1)) * 1024
        print(f"listing of {lines} lines, the first {first!r}: exit status {process.returncode}, "
              f"peak resident memory {peak / MIB:.1f} MiB (limit {PEAK_LIMIT / MIB:.0f} MiB)")
        ok = process.returncode == 0 and stderr[0] == match.group(0) and first == FIRST and lines == LINES \
            and peak <= PEAK_LIMIT
    elif mode == "reader_gone":
        process = subprocess.Popen(command + LISTING, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = process.stdout.readline()
        process.stdout.close()
        errors = process.stderr.read()
        process.wait()
        status = 128 - process.returncode if process.returncode < 0 else process.returncode
        print(f"reader gone after {first!r}: exit status {status}, standard error {errors[:200]!r}")
        ok = first == FIRST and process.returncode == -signal.SIGPIPE and errors == b""
    else:
        sys.exit(f"unknown mode {mode}")
    print(f"sheets limits {mode}: {1 if ok else 0} passed, {0 if ok else 1} failed")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
