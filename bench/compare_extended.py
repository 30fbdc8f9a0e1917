#!/usr/bin/env python3
"""What the software extended type costs against the x87 unit: runs the benchmark
of the release build (x87) and of the soft-extended build and prints the ratios.

  bench/compare_extended.py [build/release/bench/naroze_bench] [build/soft-extended/bench/naroze_bench]
"""
import json
import subprocess
import sys

FILTER = "numberValue|formatFixedField|interpolateCorner"


def times(binary):
    out = subprocess.run([binary, f"--benchmark_filter={FILTER}", "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    return {b["run_name"]: b["cpu_time"] for b in json.loads(out)["benchmarks"] if b["aggregate_name"] == "median"}


def main():
    hardware = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/naroze_bench"
    software = sys.argv[2] if len(sys.argv) > 2 else "build/soft-extended/bench/naroze_bench"
    x87, soft = times(hardware), times(software)
    print(f"{'benchmark':<20}{'x87 ns':>10}{'soft ns':>10}{'soft/x87':>10}")
    for name in x87:
        print(f"{name:<20}{x87[name]:>10.1f}{soft[name]:>10.1f}{soft[name] / x87[name]:>10.2f}")


if __name__ == "__main__":
    main()
