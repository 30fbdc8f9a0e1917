#!/usr/bin/env python3
"""Runs the end-to-end cases of a record program (naroze-batch, naroze-sheets) against the built program.

A case file is JSON with a list "cases". A case gives the command-line arguments
("args"), files to create in an empty working folder ("files", name to text),
the bytes of standard input ("stdin"), the expected standard output and standard
error, and the exit status. Each character of a text is one byte (code points 0
to 255); the expected texts are written with LF line ends, which stand for the
platform's (CR LF on Windows), and {version} for the project's version. Optional keys: "platforms" (where it runs),
"stdout_mode" ("pipe", "dev_full").

  run_batch_cases.py --command CMD [--platform linux|windows] [--case NAME]... FILE
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_version():
    """The one place the version is kept: the top CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(naroze VERSION ([0-9.]+)", f.read()).group(1)


def run_case(case, command, platform, timeout=TIMEOUT_SECONDS):
    line_end = "\r\n" if platform == "windows" else "\n"
    with tempfile.TemporaryDirectory() as folder:
        for name, text in case.get("files", {}).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text.encode("latin-1"))
        stdin_bytes = case.get("stdin", "").encode("latin-1")
        stdout_mode = case.get("stdout_mode", "pipe")
        stdout = open("/dev/full", "wb") if stdout_mode == "dev_full" else None
        argv = shlex.split(command) + case.get("args", [])
        for attempt in range(2):  # a start that stalls is tried once more
            try:
                process = subprocess.run(argv, input=stdin_bytes, cwd=folder, timeout=timeout,
                                         stdout=stdout if stdout else subprocess.PIPE, stderr=subprocess.PIPE)
                break
            except subprocess.TimeoutExpired:
                if attempt == 1:
                    return ["timed out twice"]
        if stdout:
            stdout.close()
    problems = []
    expected_stdout = case["stdout"].replace("{version}", project_version()).replace("\n", line_end).encode("latin-1")
    expected_stderr = case["stderr"].replace("\n", line_end).encode("latin-1")
    if stdout is None and process.stdout != expected_stdout:
        problems.append(f"standard output {process.stdout!r}, expected {expected_stdout!r}")
    if process.stderr != expected_stderr:
        problems.append(f"standard error {process.stderr!r}, expected {expected_stderr!r}")
    if process.returncode != case["status"]:
        problems.append(f"exit status {process.returncode}, expected {case['status']}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--command", required=True)
    parser.add_argument("--platform", default="linux")
    parser.add_argument("--case", action="append")
    parser.add_argument("--timeout", type=float, default=TIMEOUT_SECONDS)
    parser.add_argument("file")
    args = parser.parse_args()
    with open(args.file) as f:
        cases = json.load(f)["cases"]
    if args.case:
        cases = [c for c in cases if c["name"] in args.case]
        if not cases:
            sys.exit(f"no case named {args.case}")
    passed = failed = skipped = 0
    for case in cases:
        if args.platform not in case.get("platforms", [args.platform]):
            print(f"skip {case['name']} (not on {args.platform})")
            skipped += 1
            continue
        problems = run_case(case, args.command, args.platform, args.timeout)
        if problems:
            failed += 1
            print(f"FAIL {case['name']}")
            for p in problems:
                print(f"  {p}")
        else:
            passed += 1
            print(f"ok   {case['name']}")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    if failed:
        sys.exit(1)
    if skipped and not passed:
        sys.exit(77)


if __name__ == "__main__":
    main()
