#!/usr/bin/env python3
"""naroze-sheets on lines longer than the common line limit, through a pipe.

  sheets_long_lines_test.py long_line SHEETS MODEL  a ring of 300,000 vertices in 17 digits (survey-like steps,
                                                repeated vertices, vertices on nodes, its first one on a
                                                node) through cross --scale 1:1000 --vertex-numbers: the
                                                exact model's answer (MODEL is naroze_sheets_model), at
                                                most 256 MB of peak resident memory
  sheets_long_lines_test.py line_limit SHEETS       cross --scale answers a record of 64 MiB and refuses one a
                                                byte longer, the records after it answered; find and
                                                cross --sheet keep the limit of 1 MiB
"""

import math
import random
import re
import subprocess
import sys

MIB = 1 << 20
PEAK_LIMIT = 256 * 1000 * 1000


def ring(vertices):
    """The record of a ring through `vertices` vertices, the last one the first."""
    r = random.Random(20270102)
    x, y = 5800000.0, 6500000.0  # a node of the 1:1000 frames
    points = []
    for _ in range(vertices - 1):
        points.append((x, y))
        choice = r.randrange(100)
        if choice == 0:  # the same vertex again
            continue
        if choice < 4:  # onto the nearest node
            x, y = 4920000 + 500 * round((x - 4920000) / 500), 6332000 + 800 * round((y - 6332000) / 800)
            continue
        length, angle = r.uniform(40, 400), r.uniform(0, 2 * math.pi)
        dx, dy = length * math.cos(angle), length * math.sin(angle)
        if not 5420000 < x + dx < 6180000:  # kept within zone 6 of the index
            dx = -dx
        if not 6345000 < y + dy < 6655000:
            dy = -dy
        x, y = x + dx, y + dy
    points.append(points[0])
    return " ".join("%.17g %.17g" % point for point in points).encode("ascii")


def run(command, data):
    """Exit status, output, standard error and peak resident memory in bytes (GNU time's)."""
    process = subprocess.run(["/usr/bin/time", "-f", "peak %M"] + command, input=data, capture_output=True)
    match = re.search(rb"(?:Command exited with non-zero status \d+\n)?peak (\d+)\n$", process.stderr)
    return process.returncode, process.stdout, process.stderr[:match.start()], int(match.group(1)) * 1024


def padded(record, size):
    return record + b" " * (size - len(record))


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    if mode == "long_line":
        sheets, model = command
        record = ring(300000)
        expected = subprocess.run([model, "1000", "2"], input=record, capture_output=True, check=True).stdout
        status, out, stderr, peak = run([sheets, "cross", "--scale", "1:1000", "--vertex-numbers"], record + b"\n")
        crossings = out.count(b" ") // 4
        print(f"a ring of 300,000 vertices, {len(record) / MIB:.1f} MiB: exit status {status}, {crossings} crossings, "
              f"{'the model' if out == expected else 'not the model'}'s answer, "
              f"peak resident memory {peak / MIB:.1f} MiB (limit {PEAK_LIMIT / MIB:.1f} MiB)")
        ok = status == 0 and not stderr and out == expected and crossings > 100000 and peak <= PEAK_LIMIT
    elif mode == "line_limit":
        sheets, = command
        segment = b"5816500 6435000 5822000 6441000"
        ok = True
        # (the command, its record, the size it is padded to, the command's line limit)
        for arguments, record, size, limit in ((["cross", "--scale", "1:10000"], segment, 64 * MIB, 64 * MIB),
                                               (["cross", "--scale", "1:10000"], segment, MIB, 64 * MIB),
                                               (["find", "--scale", "1:10000"], b"5816500 6435000", MIB, MIB),
                                               (["cross", "--sheet", "6.179.12.20"], segment, MIB, MIB)):
            # The record padded with blanks to the size, then to a byte more, then
            # alone: each answer is the last one's, or the refusal past the limit.
            status, out, stderr, _ = run([sheets] + arguments, padded(record, size) + b"\n" +
                                         padded(record, size + 1) + b"\r\n" + record + b"\n")
            print(f"{' '.join(arguments)}, records of {size} bytes and a byte more: exit status {status}, "
                  f"output {out[:300]!r}")
            lines = out.split(b"\n")
            alone = lines[-2] if len(lines) == 4 else b"ERROR"
            too_long = b"ERROR Line too long: over %d bytes" % limit
            refused = size + 1 > limit
            ok = ok and lines == [alone, too_long if refused else alone, alone, b""] and \
                not alone.startswith(b"ERROR") and status == (1 if refused else 0) and \
                stderr == (b"naroze-sheets: (standard input):2: " + too_long + b"\n" if refused else b"")
    else:
        sys.exit(f"unknown mode {mode}")
    print(f"sheets long lines {mode}: {1 if ok else 0} passed, {0 if ok else 1} failed")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
