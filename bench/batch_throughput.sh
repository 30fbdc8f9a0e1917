#!/usr/bin/env bash
# Records per second of naroze-batch beside mawk and Python doing the same
# computation, on one generated file of 1,000,000 records, in one run.
#   bench/batch_throughput.sh [build/release/naroze-batch] [records]
set -euo pipefail
batch=${1:-build/release/naroze-batch}
records=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$(dirname "$0")/survey_records.py" "$records" >"$work/records.txt"

# The peers: the same formula, in the same order, printed with two decimals.
awk_program='$5 == "X" { printf "%.2f %.2f\n", $6, ($6 - $1) * (($4 - $2) / ($3 - $1)) + $2; next }
             { printf "%.2f %.2f\n", ($6 - $2) * (($3 - $1) / ($4 - $2)) + $1, $6 }'
python_program='import sys
w = sys.stdout.write
for line in sys.stdin:
    xa, ya, xb, yb, axis, k = line.split()
    xa, ya, xb, yb, k = float(xa), float(ya), float(xb), float(yb), float(k)
    if axis == "X":
        w("%.2f %.2f\n" % (k, (k - xa) * ((yb - ya) / (xb - xa)) + ya))
    else:
        w("%.2f %.2f\n" % ((k - ya) * ((xb - xa) / (yb - ya)) + xa, k))'

# Rounds in turn, so that a slower or faster spell of the machine falls on all
# three alike; each program's best round counts.
run_once() {
    local start end
    start=$(date +%s.%N)
    "$@" <"$work/records.txt" >"$work/out.txt"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
best() { sort -g | head -n 1; }
: >"$work/batch.t"; : >"$work/mawk.t"; : >"$work/python.t"
for _ in 1 2 3 4 5; do
    run_once "$batch" >>"$work/batch.t"
    run_once mawk "$awk_program" >>"$work/mawk.t"
    run_once /usr/bin/python3 -c "$python_program" >>"$work/python.t"
done
t_batch=$(best <"$work/batch.t")
t_mawk=$(best <"$work/mawk.t")
t_python=$(best <"$work/python.t")
printf '%-14s %10s %16s %16s\n' program seconds records/s 'naroze-batch is'
for row in "naroze-batch $t_batch" "mawk $t_mawk" "python3 $t_python"; do
    set -- $row
    awk -v n="$records" -v name="$1" -v t="$2" -v tb="$t_batch" \
        'BEGIN { printf "%-14s %10.3f %16.0f %15.2fx\n", name, t, n / t, t / tb }'
done
