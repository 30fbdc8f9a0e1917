#!/usr/bin/env python3
"""Runs end-to-end cases against the built program as a separate process.

A case file is JSON: "fragments" names pieces of text, "cases" lists cases. A
case gives the bytes of standard input ("stdin", each character one byte, code
points 0 to 255), the expected standard output and standard error as lists of
pieces (a piece "@name" stands for a fragment), and the exit status. In the
expected standard error, {module} stands for the executable's file name and
{offset} for the code offset (eight or more upper-case hex digits); {code:NAME}
stands for a platform's error code given with --code NAME=VALUE.

Optional keys: "stdin_mode" ("bytes", "closed", "directory"), "stdout_mode"
("pipe", "closed", "dev_full", "closed_pipe"), "platforms" (where it runs).
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

TIMEOUT_SECONDS = 30


def expand(pieces, fragments):
    text = ""
    for piece in pieces:
        text += fragments[piece[1:]] if piece.startswith("@") else piece
    return text


def stderr_pattern(expected, module, codes):
    pattern = ""
    for part in re.split(r"(\{[^}]*\})", expected):
        if part == "{module}":
            pattern += re.escape(module)
        elif part == "{offset}":
            pattern += "[0-9A-F]{8,16}"
        elif part.startswith("{code:"):
            pattern += re.escape(codes[part[6:-1]])
        else:
            pattern += re.escape(part)
    return re.compile(pattern, re.DOTALL)


def child_setup(stdin_mode, stdout_mode):
    if stdin_mode != "closed" and stdout_mode != "closed":
        return None  # nothing to do in the child: no preexec_fn, which is unsafe beside threads
    def setup():
        if stdin_mode == "closed":
            os.close(0)
        if stdout_mode == "closed":
            os.close(1)
    return setup


def run_case(case, fragments, command, module, codes, timeout=TIMEOUT_SECONDS):
    """A start that stalls (Wine does, about once in 500) is tried once more."""
    try:
        return run_case_once(case, fragments, command, module, codes, timeout)
    except subprocess.TimeoutExpired:
        try:
            return run_case_once(case, fragments, command, module, codes, timeout)
        except subprocess.TimeoutExpired:
            return [f"no end within {timeout} s, twice"]


def run_case_once(case, fragments, command, module, codes, timeout):
    stdin_mode = case.get("stdin_mode", "bytes")
    stdout_mode = case.get("stdout_mode", "pipe")
    stdin_bytes = case.get("stdin", "").encode("latin-1")

    files_to_close = []
    stdin_arg = subprocess.PIPE
    if stdin_mode == "directory":
        stdin_arg = os.open("/", os.O_RDONLY)
        files_to_close.append(stdin_arg)
    elif stdin_mode == "closed":
        stdin_arg = subprocess.DEVNULL

    stdout_arg = subprocess.PIPE
    if stdout_mode == "dev_full":
        stdout_arg = os.open("/dev/full", os.O_WRONLY)
        files_to_close.append(stdout_arg)
    elif stdout_mode == "closed":
        stdout_arg = subprocess.DEVNULL
    elif stdout_mode == "closed_pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        stdout_arg = write_end
        files_to_close.append(write_end)

    process = subprocess.Popen(command, stdin=stdin_arg, stdout=stdout_arg, stderr=subprocess.PIPE,
                               preexec_fn=child_setup(stdin_mode, stdout_mode))
    for fd in files_to_close:
        os.close(fd)
    try:
        stdout, stderr = process.communicate(stdin_bytes if stdin_arg == subprocess.PIPE else None, timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise
    stdout = stdout or b""

    failures = []
    if "stdout" in case:
        expected = expand(case["stdout"], fragments).encode("latin-1")
        if stdout != expected:
            failures.append(f"standard output differs:\n  expected {expected!r}\n  got      {stdout!r}")
    expected_err = expand(case.get("stderr", []), fragments)
    if not stderr_pattern(expected_err, module, codes).fullmatch(stderr.decode("latin-1")):
        failures.append(f"standard error differs:\n  expected {expected_err!r}\n  got      {stderr!r}")
    if process.returncode != case["status"]:
        failures.append(f"exit status {process.returncode}, expected {case['status']}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--command", required=True, help="the command that starts the program")
    parser.add_argument("--module", required=True, help="the executable's file name in the report")
    parser.add_argument("--platform", default="linux")
    parser.add_argument("--code", action="append", default=[], help="NAME=VALUE, a platform's error code")
    parser.add_argument("--case", action="append", help="run only these cases")
    parser.add_argument("--list", action="store_true", help="print the names of the cases")
    parser.add_argument("--timeout", type=float, default=TIMEOUT_SECONDS, help="seconds a run may take")
    parser.add_argument("--jobs", type=int, default=1,
                        help="cases run at once (for an emulator whose every start is slow)")
    parser.add_argument("case_files", nargs="+")
    args = parser.parse_args()

    codes = dict(item.split("=", 1) for item in args.code)
    command = shlex.split(args.command)
    passed = failed = skipped = 0
    selected = []
    for path in args.case_files:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        fragments = data.get("fragments", {})
        for case in data["cases"]:
            if args.list:
                print(case["name"])
                continue
            if args.case and case["name"] not in args.case:
                continue
            if args.platform not in case.get("platforms", [args.platform]):
                skipped += 1
                continue
            selected.append((case, fragments))

    def run(selection):
        case, fragments = selection
        return run_case(case, fragments, command, args.module, codes, args.timeout)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for (case, _), failures in zip(selected, pool.map(run, selected)):
            if failures:
                failed += 1
                print(f"FAIL {case['name']}")
                for failure in failures:
                    print("  " + failure)
            else:
                passed += 1
                print(f"ok   {case['name']}", flush=True)
    if not args.list:
        print(f"e2e: {passed} passed, {failed} failed, {skipped} skipped")
    if failed:
        return 1
    if passed == 0 and not args.list:
        return 77  # nothing ran here: CTest counts it as skipped
    return 0


if __name__ == "__main__":
    sys.exit(main())
