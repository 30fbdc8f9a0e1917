#!/usr/bin/env bash
# One crossing of naroze-sheets against one corner record of naroze-batch, and
# naroze-sheets against a Python peer with Shapely doing the same walk, on one
# generated file of survey-like segments (up to 2 km) at 1:1000, in one run;
# a crossing in lines of 100 segments and in one line of 300,000.
#   bench/sheets_throughput.sh [build/release] [segments] [peer segments]
set -euo pipefail
build=${1:-build/release}
segments=${2:-1000000}
peer_segments=${3:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$segments" "$work" <<'PY'
import math, random, sys
n, work = int(sys.argv[1]), sys.argv[2]
r = random.Random(20261217)
with open(f"{work}/segments.txt", "w") as seg, open(f"{work}/records.txt", "w") as rec:
    for i in range(n):
        xa = r.randrange(5700000_000, 5900000_000) / 1000
        ya = r.randrange(6400000_000, 6600000_000) / 1000
        length, angle = r.uniform(1, 2000), r.uniform(0, 2 * math.pi)
        xb, yb = round(xa + length * math.cos(angle), 3), round(ya + length * math.sin(angle), 3)
        if xb == xa:  # the corner record would divide by zero
            xb += 0.001
        seg.write(f"{xa:.3f} {ya:.3f} {xb:.3f} {yb:.3f}\n")
        rec.write(f"{xa:.3f} {ya:.3f} {xb:.3f} {yb:.3f} X {xa + r.randrange(0, 100000) / 100:.2f}\n")
PY
head -n "$peer_segments" "$work/segments.txt" >"$work/peer.txt"
/usr/bin/python3 "$(dirname "$0")/survey_lines.py" "$segments" 101 "$work"

# The peer: for each segment the 1:1000 sheets whose boxes it meets (one Shapely
# box each), ordered along it by the crossing points of their frames, in doubles.
cat >"$work/peer.py" <<'PY'
import math, sys
from shapely.geometry import LineString, box
def sheet_id(row, col, zone):
    r2, c2 = row // 2, col // 2
    nn = (4 - r2 % 5) * 5 + c2 % 5 + 1
    q = (1 if row % 2 else 3) + col % 2
    return f"{zone}.{r2 // 5:03d}.{c2 // 5:02d}.{nn:02d}.{q}"
w = sys.stdout.write
for line in sys.stdin:
    xa, ya, xb, yb = map(float, line.split())
    zone = int(ya // 1000000)
    west = zone * 1000000 + 332000
    seg = LineString([(ya, xa), (yb, xb)])
    r0, r1 = sorted((int((xa - 4920000) // 500), int((xb - 4920000) // 500)))
    c0, c1 = sorted((int((ya - west) // 800), int((yb - west) // 800)))
    pieces = []
    for row in range(r0, r1 + 1):
        for col in range(c0, c1 + 1):
            b = box(west + col * 800, 4920000 + row * 500, west + col * 800 + 800, 4920000 + row * 500 + 500)
            part = seg.intersection(b)
            if part.length > 0:
                start = seg.project(part.interpolate(0, normalized=True))
                pieces.append((start, part, sheet_id(row, col, zone)))
    pieces.sort(key=lambda p: p[0])
    out = [pieces[0][2]] if pieces else []
    for (_, part, _), (_, _, next_id) in zip(pieces, pieces[1:]):
        end = part.coords[-1] if seg.project(part.interpolate(1, normalized=True)) >= seg.project(part.interpolate(0, normalized=True)) else part.coords[0]
        out.append("%.2f %.2f %s" % (end[1], end[0], next_id))
    w(" ".join(out) + "\n")
PY

run_once() {
    local input=$1 start end
    shift
    start=$(date +%s.%N)
    "$@" <"$input" >"$work/out.txt"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
# The processor time (user and system) of a run: lines of many records share their work with a
# second thread, a single long line cannot, so its cost a crossing is told by this, not by the wall clock.
run_cpu() {
    local input=$1
    shift
    /usr/bin/python3 -c '
import resource, subprocess, sys
with open(sys.argv[1], "rb") as records, open(sys.argv[2], "wb") as answers:
    subprocess.run(sys.argv[3:], stdin=records, stdout=answers, check=True)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(usage.ru_utime + usage.ru_stime)' "$input" "$work/out.txt" "$@"
}
best() { sort -g | head -n 1; }
: >"$work/sheets.t"; : >"$work/batch.t"; : >"$work/peer.t"
for _ in 1 2 3; do
    run_once "$work/segments.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/sheets.t"
    run_once "$work/records.txt" "$build/naroze-batch" >>"$work/batch.t"
done
/usr/bin/time -f %M -o "$work/sheets.kb" "$build/naroze-sheets" cross --scale 1:1000 <"$work/segments.txt" >"$work/sheets.out"
head -n $((segments / 10)) "$work/segments.txt" >"$work/tenth.txt"
/usr/bin/time -f %M -o "$work/tenth.kb" "$build/naroze-sheets" cross --scale 1:1000 <"$work/tenth.txt" >/dev/null
crossings=$(awk '{ n += (NF - 1) / 3 } END { print n }' "$work/sheets.out")
run_once "$work/peer.txt" /usr/bin/python3 "$work/peer.py" >>"$work/peer.t"
# Lines of 100 segments whole, beside the same segments one a record.
: >"$work/lines.t"; : >"$work/line_segments.t"
for _ in 1 2 3; do
    run_once "$work/lines.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/lines.t"
    run_once "$work/line_segments.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/line_segments.t"
done
line_crossings=$("$build/naroze-sheets" cross --scale 1:1000 <"$work/lines.txt" | awk '{ n += (NF - 1) / 3 } END { print n }')
piece_crossings=$("$build/naroze-sheets" cross --scale 1:1000 <"$work/line_segments.txt" |
    awk '{ n += (NF - 1) / 3 } END { print n }')
/usr/bin/time -f %M -o "$work/lines.kb" "$build/naroze-sheets" cross --scale 1:1000 <"$work/lines.txt" >/dev/null
t_lines=$(best <"$work/lines.t")
t_line_segments=$(best <"$work/line_segments.t")
awk -v lc="$line_crossings" -v pc="$piece_crossings" -v tl="$t_lines" -v tp="$t_line_segments" \
    -v kb="$(cat "$work/lines.kb")" 'BEGIN {
    printf "lines of 100 segments: %d crossings, %.3f s: %.0f ns a crossing; the same segments one a record: %d crossings, %.3f s: %.0f ns a crossing (goal: a line'"'"'s no dearer); peak %d KiB\n", lc, tl, tl / lc * 1e9, pc, tp, tp / pc * 1e9, kb
}'
# One line of 300,000 segments beside lines of 100 of the same steps, as many segments.
mkdir "$work/long" "$work/hundred"
/usr/bin/python3 "$(dirname "$0")/survey_lines.py" 300000 300001 "$work/long"
/usr/bin/python3 "$(dirname "$0")/survey_lines.py" 300000 101 "$work/hundred"
: >"$work/long.t"; : >"$work/hundred.t"; : >"$work/long.c"; : >"$work/hundred.c"
for _ in 1 2 3 4 5; do
    run_once "$work/long/lines.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/long.t"
    run_once "$work/hundred/lines.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/hundred.t"
    run_cpu "$work/long/lines.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/long.c"
    run_cpu "$work/hundred/lines.txt" "$build/naroze-sheets" cross --scale 1:1000 >>"$work/hundred.c"
done
count_crossings() { "$build/naroze-sheets" cross --scale 1:1000 <"$1" | awk '{ n += (NF - 1) / 3 } END { print n }'; }
/usr/bin/time -f %M -o "$work/long.kb" "$build/naroze-sheets" cross --scale 1:1000 <"$work/long/lines.txt" >/dev/null
/usr/bin/time -f %M -o "$work/hundred.kb" "$build/naroze-sheets" cross --scale 1:1000 <"$work/hundred/lines.txt" >/dev/null
awk -v lc="$(count_crossings "$work/long/lines.txt")" -v hc="$(count_crossings "$work/hundred/lines.txt")" \
    -v tl="$(best <"$work/long.t")" -v th="$(best <"$work/hundred.t")" -v bytes="$(wc -c <"$work/long/lines.txt")" \
    -v kl="$(cat "$work/long.kb")" -v kh="$(cat "$work/hundred.kb")" \
    -v cl="$(best <"$work/long.c")" -v ch="$(best <"$work/hundred.c")" 'BEGIN {
    printf "one line of 300000 segments (%.1f MiB): %d crossings, %.3f s: %.0f ns a crossing (processor %.0f ns), peak %d KiB; 3000 lines of 100 segments: %d crossings, %.3f s: %.0f ns a crossing (processor %.0f ns, two threads), peak %d KiB (goal: the long line no dearer in processor time, within 256 MB)\n", bytes / 1048576, lc, tl, tl / lc * 1e9, cl / lc * 1e9, kl, hc, th, th / hc * 1e9, ch / hc * 1e9, kh
}'
# The same lines as rings in 17 digits, their crossings numbered (as the QGIS plugin asks for them).
for d in long hundred; do
    /usr/bin/python3 - "$work/$d/lines.txt" "$work/$d/rings.txt" <<'PY'
import sys
with open(sys.argv[1]) as lines, open(sys.argv[2], "w") as rings:
    for line in lines:
        v = line.split()
        pts = [(float(v[i]) + 0.123456789012, float(v[i + 1]) + 0.987654321098) for i in range(0, len(v), 2)]
        rings.write(" ".join("%.17g %.17g" % p for p in pts + pts[:1]) + "\n")
PY
done
: >"$work/long_rings.t"; : >"$work/hundred_rings.t"; : >"$work/long_rings.c"; : >"$work/hundred_rings.c"
for _ in 1 2 3 4 5; do
    run_once "$work/long/rings.txt" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers >>"$work/long_rings.t"
    run_once "$work/hundred/rings.txt" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers >>"$work/hundred_rings.t"
    run_cpu "$work/long/rings.txt" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers >>"$work/long_rings.c"
    run_cpu "$work/hundred/rings.txt" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers \
        >>"$work/hundred_rings.c"
done
count_numbered() {
    "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers <"$1" | awk '{ n += (NF - 1) / 4 } END { print n }'
}
/usr/bin/time -f "%M %R" -o "$work/long_rings.kb" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers \
    <"$work/long/rings.txt" >/dev/null
/usr/bin/time -f "%M %R" -o "$work/hundred_rings.kb" "$build/naroze-sheets" cross --scale 1:1000 --vertex-numbers \
    <"$work/hundred/rings.txt" >/dev/null
read -r klr flr <"$work/long_rings.kb"
read -r khr fhr <"$work/hundred_rings.kb"
awk -v lc="$(count_numbered "$work/long/rings.txt")" -v hc="$(count_numbered "$work/hundred/rings.txt")" \
    -v tl="$(best <"$work/long_rings.t")" -v th="$(best <"$work/hundred_rings.t")" -v kl="$klr" -v kh="$khr" \
    -v fl="$flr" -v fh="$fhr" -v cl="$(best <"$work/long_rings.c")" -v ch="$(best <"$work/hundred_rings.c")" 'BEGIN {
    printf "one ring of 300000 vertices in 17 digits, --vertex-numbers: %d crossings, %.0f ns a crossing (processor %.0f ns), peak %d KiB, %d minor faults; 3000 rings of 100: %d crossings, %.0f ns a crossing (processor %.0f ns, two threads), peak %d KiB, %d minor faults\n", lc, tl / lc * 1e9, cl / lc * 1e9, kl, fl, hc, th / hc * 1e9, ch / hc * 1e9, kh, fh
}'
t_sheets=$(best <"$work/sheets.t")
t_batch=$(best <"$work/batch.t")
t_peer=$(best <"$work/peer.t")
# The peer's sheets must be the program's, or the comparison is of different work.
"$build/naroze-sheets" cross --scale 1:1000 <"$work/peer.txt" | awk '{ for (i = 1; i <= NF; i += 3) printf "%s ", $i; print "" }' >"$work/ids.ours"
/usr/bin/python3 "$work/peer.py" <"$work/peer.txt" | awk '{ for (i = 1; i <= NF; i += 3) printf "%s ", $i; print "" }' >"$work/ids.peer"
same=$(paste -d '\n' "$work/ids.ours" "$work/ids.peer" | awk 'NR % 2 { a = $0; next } { n++; s += (a == $0) } END { printf "%d of %d", s, n }')

awk -v n="$segments" -v c="$crossings" -v kb="$(cat "$work/sheets.kb")" -v kbt="$(cat "$work/tenth.kb")" -v ts="$t_sheets" -v tb="$t_batch" -v tp="$t_peer" -v np="$peer_segments" \
    -v same="$same" 'BEGIN {
    printf "naroze-sheets cross: %d segments, %d crossings, %.3f s: %.0f segments/s, %.0f ns a crossing\n", n, c, ts, n / ts, ts / c * 1e9
    printf "naroze-batch:        %d records, %.3f s: %.0f ns a record\n", n, tb, tb / n * 1e9
    printf "a crossing costs %.2f of a batch record (goal: at most 1)\n", (ts / c) / (tb / n)
    printf "Shapely peer:        %d segments, %.3f s: %.0f segments/s (the same sheets for %s)\n", np, tp, np / tp, same
    printf "naroze-sheets is %.0f times the peer (goal: at least 100)\n", (n / ts) / (np / tp)
    printf "peak memory: %d KiB for %d segments, %d KiB for a tenth of them\n", kb, n, kbt, n / 10
}'
