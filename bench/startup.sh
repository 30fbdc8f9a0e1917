#!/usr/bin/env bash
# The cost of one complete typical dialogue against a static C program that does
# nothing: instructions counted by callgrind, and peak resident memory.
#   bench/startup.sh [path/to/naroze]     (default build/release/naroze)
set -euo pipefail
naroze=${1:-build/release/naroze}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int main(void){return 0;}\n' > "$work/empty.c"
cc -O2 -static "$work/empty.c" -o "$work/empty"
printf '100\r\n200\r\n300\r\n600\r\nX\r\n200\r\n\r\n' > "$work/typical.in"

instructions() {  # the total of callgrind's instruction count for a command
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2>&1 >/dev/null \
    | sed -n 's/.*I[[:space:]]*refs:[[:space:]]*//p' | tr -d ,
}

# Both run in this environment: the C library reads it at start, at a cost of its own.
empty_ir=$(instructions "$work/empty")
naroze_ir=$(instructions "$naroze" < "$work/typical.in")
empty_kib=$(/usr/bin/time -f %M "$work/empty" 2>&1 >/dev/null | tail -1)
naroze_kib=$(/usr/bin/time -f %M "$naroze" < "$work/typical.in" 2>&1 >/dev/null | tail -1)

echo "instructions: empty program $empty_ir, naroze typical dialogue $naroze_ir," \
     "ratio $(python3 -c "print(f'{$naroze_ir / $empty_ir:.3f}')")"
echo "peak resident memory: empty program $empty_kib KiB, naroze $naroze_kib KiB"
