#!/usr/bin/env python3
"""The batch tool against the dialogue program on the same seeded records: every
record through naroze-batch at once, and each through one run of the dialogue.
The two coordinates must be the same text, and a failure the same class.

  batch_vs_dialogue.py BATCH_COMMAND DIALOGUE_COMMAND [RECORDS]
"""

import random
import re
import shlex
import subprocess
import sys

SEED = 0x5EED


def token(r):
    kind = r.randrange(12)
    if kind < 4:  # grid coordinates in metres
        return f"{r.randrange(5500000, 7600000)}.{r.randrange(10 ** 4):04d}"
    if kind == 4:  # ties of the second and third decimal
        return f"{r.randrange(1000)}.{r.randrange(1000):03d}5"[: r.choice([6, 7, 8])]
    if kind == 5:
        return r.choice(["1" * 70, "0", "-0", ".5", "5.", "+5", "1.5e2", "1E-2", "-.e5", "1e308", "1e309", "-1e400", "1e5120",
                         "2e-5120", "12,5", "12a", "+", "INF", "0x10", "1..2"])
    if kind == 6:  # many digits, up to the 64 that count
        return str(r.randrange(10 ** 30)) + "." + str(r.randrange(10 ** 30))
    if kind == 7:
        return f"{r.uniform(-1e6, 1e6):.{r.randrange(12)}f}"
    if kind == 8:
        return f"{r.uniform(-10, 10):.{r.randrange(1, 20)}e}"
    return str(r.randrange(-1000, 1000))


def records(count):
    r = random.Random(SEED)
    out = []
    for _ in range(count):
        xa, ya, xb, yb, known = (token(r) for _ in range(5))
        if r.randrange(8) == 0:
            xb = xa  # a line along the frame line, or one point twice
        if r.randrange(8) == 0:
            yb = ya
        out.append((xa, ya, xb, yb, r.choice("XY"), known))
    return out


def outcome(p):
    """The two coordinates, or the class of the failure; None for a run that gave neither."""
    if p.returncode == 0:
        x = re.search(rb"X= *(\S+)m\r\n", p.stdout)
        y = re.search(rb"Y= *(\S+)m\r\n", p.stdout)
        return f"{x.group(1).decode()} {y.group(1).decode()}" if x and y else None
    # An emulator may write lines of its own before the program's.
    failure = re.search(rb"^Exception (\w+) ", p.stderr, re.M)
    return failure.group(1).decode() if failure else None


def dialogue(command, record):
    xa, ya, xb, yb, axis, known = record
    answers = "\r\n".join([xa, ya, xb, yb, axis, known, ""]) + "\r\n"
    # A run that gives neither answer is tried once more, as an emulator's start
    # fails now and then; twice is the program's own fault, shown in full.
    for _ in range(2):
        p = subprocess.run(shlex.split(command), input=answers.encode(), capture_output=True, timeout=60)
        result = outcome(p)
        if result is not None:
            return result
    return f"no answer (exit {p.returncode}; output {p.stdout[-200:]!r}; errors {p.stderr[-300:]!r})"


def main():
    batch, single = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    recs = records(count)
    text = "".join(" ".join(rec) + "\n" for rec in recs)
    p = subprocess.run(shlex.split(batch), input=text.encode(), capture_output=True, timeout=120)
    lines = p.stdout.decode().splitlines()
    if len(lines) != count:
        sys.exit(f"{len(lines)} output lines for {count} records")
    passed = failed = failures = 0
    for rec, line in zip(recs, lines):
        expected = dialogue(single, rec)
        got = line
        if line.startswith("ERROR "):
            got = re.match(r"ERROR (\w+):", line).group(1)
            failures += 1
        if got == expected:
            passed += 1
        else:
            failed += 1
            if failed <= 10:
                print(f"record {' '.join(rec)}: batch {line!r}, dialogue {expected!r}")
    print(f"batch against dialogue: {count} records, {failures} failures among them")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
