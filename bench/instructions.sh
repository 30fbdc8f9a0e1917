#!/usr/bin/env bash
# Instructions a record of naroze-batch and a crossing of naroze-sheets, counted
# by callgrind (stable where times are not), for one build or for two side by
# side (say, main's and a change's).
#   bench/instructions.sh [build/release] [another build] [records]
set -euo pipefail
builds=("${1:-build/release}")
[ -n "${2:-}" ] && builds+=("$2")
records=${3:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$(dirname "$0")/survey_records.py" "$records" >"$work/records.txt"
cut -d ' ' -f 1-4 "$work/records.txt" >"$work/segments.txt"
/usr/bin/python3 "$(dirname "$0")/survey_lines.py" "$records" 101 "$work"

count() {  # the instructions of one run, program and arguments after the input
    local input=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$input" 2>&1 >"$work/out.txt" |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
printf '%-28s %18s %18s %18s %18s\n' build 'batch: a record' 'sheets: a crossing' 'lines: a crossing' \
    'their segments'
crossings() { awk '{ n += (NF - 1) / 3 } END { print n }' "$work/out.txt"; }
for build in "${builds[@]}"; do
    batch=$(count "$work/records.txt" "$build/naroze-batch")
    sheets=$(count "$work/segments.txt" "$build/naroze-sheets" cross --scale 1:1000)
    crossed=$(crossings)
    lines=$(count "$work/lines.txt" "$build/naroze-sheets" cross --scale 1:1000)
    line_crossed=$(crossings)
    pieces=$(count "$work/line_segments.txt" "$build/naroze-sheets" cross --scale 1:1000)
    piece_crossed=$(crossings)
    awk -v b="$build" -v i="$batch" -v n="$records" -v s="$sheets" -v c="$crossed" -v l="$lines" \
        -v lc="$line_crossed" -v p="$pieces" -v pc="$piece_crossed" \
        'BEGIN { printf "%-28s %18.0f %18.0f %18.0f %18.0f\n", b, i / n, s / c, l / lc, p / pc }'
done
echo "goals: a record at most 1500; a crossing no dearer than a record; a crossing of a line of 100 segments"
echo "no dearer than one of the same segments, one a record"
