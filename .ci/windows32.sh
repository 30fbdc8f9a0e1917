#!/usr/bin/env bash
# The home platform's build, build/mingw-i686, on 32-bit Wine, whose x87
# instructions qemu-i386 emulates: the unit tests and the software extended
# type's comparison in one start each (the seeded comparisons at a tenth of
# their counts; the linux-i686 build runs them whole), and the end-to-end cases
# that tell a 32-bit build apart. A start of a program costs one to three
# minutes of emulated Wine loader, so there are as few as can be, two at a
# time: the emulation of one start keeps about one core busy. Needs root
# and wine32:i386. NAROZE_WINE32_DISCARD_PREFIX=1 removes the prefix (1.3 GB)
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/register_qemu_i386.sh
export WINEDEBUG=-all WINEPREFIX="${NAROZE_WINEPREFIX32:-$HOME/.wine-naroze-ci32}"
# No offer to install Mono or Gecko; no debugger: a crash ends the program with a failure status
# (with the debugger, which has no display here, it ended with status 0).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
build="${NAROZE_BUILD32:-build/mingw-i686}"
# 32-bit Wine under qemu fails now and then with a larger environment ("failed
# to map the shared user data"): every start gets only the variables it needs.
wine_env="env -i HOME=$HOME PATH=/usr/bin:/bin WINEPREFIX=$WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d"
wine="$wine_env /usr/lib/wine/wine"
server=/usr/lib/wine/wineserver
seconds() { echo $(( $(date +%s) - $1 )); }
stop_server() { "$server" -k 2>/dev/null || true; }

# The first start makes the prefix (an explicit wineboot --init after that would
# make it twice); empty input ends the dialogue at once, after its first prompt.
# A prefix whose making failed or was cut short fails every later start ("could
# not load kernel32.dll"), so the prompt is checked and a failed prefix is made
# afresh once.
prefix_log=/tmp/naroze-wine32-prefix.log
make_prefix() {
  local status=0
  mkdir -p "$WINEPREFIX"  # where the server keeps its socket
  stop_server
  # Persistent from the start, so that the services which making the prefix
  # starts stay running with their output on /dev/null: a test's start then
  # finds them and they hold none of its pipes. Waiting for them to end would,
  # emulated, last for minutes.
  "$server" -p </dev/null >/dev/null 2>&1
  timeout 900 $wine_env WINEDEBUG=err+all /usr/lib/wine/wine "$build/naroze.exe" </dev/null >"$prefix_log" 2>&1 \
    || status=$?
  [ "$status" != 124 ] && grep -q 'Podaj wspolrzedna X punktu A:' "$prefix_log" && return 0
  echo "making the prefix failed (status $status); the end of its log:"
  tail -n 30 "$prefix_log"
  df -h "$WINEPREFIX"
  return 1
}
start=$(date +%s)
trap 'stop_server; [ "${NAROZE_WINE32_DISCARD_PREFIX:-0}" != 1 ] || rm -rf "$WINEPREFIX"' EXIT
mkdir -p "$WINEPREFIX"
free_mb=$(df -m --output=avail "$WINEPREFIX" | tail -n 1 | tr -d ' ')
if [ ! -e "$WINEPREFIX/system.reg" ] && [ "$free_mb" -lt 1400 ]; then
  echo "only $free_mb MB of disk free; making the prefix takes about 1300 MB" >&2
fi
if ! make_prefix; then
  stop_server
  rm -rf "$WINEPREFIX"
  echo "making the prefix afresh"
  make_prefix
fi
echo "32-bit Wine prefix made and its services running in $(seconds "$start") s"

# A start that stalls (Wine does, about once in 500) is tried once more; a
# start takes minutes, a whole suite's run a few seconds more. Each start has
# its own log and its own clock: two run at once.
unit_tests() {
  local exe=$1 attempt start status
  for attempt in 1 2; do
    start=$(date +%s)
    status=0
    timeout 600 $wine_env NAROZE_TEST_COUNT_DIVISOR=10 /usr/lib/wine/wine "$build/tests/$exe.exe" --gtest_brief=1 \
      >"/tmp/$exe.log" 2>&1 \
      || status=$?
    if [ "$status" = 0 ]; then
      tail -n 3 "/tmp/$exe.log"
      echo "$exe.exe: one start, $(seconds "$start") s"
      return 0
    fi
    tail -n 40 "/tmp/$exe.log"
    [ "$status" = 124 ] || return "$status"
    echo "$exe.exe: no end within 600 s, attempt $attempt"
  done
  return 1
}
unit_tests naroze_unit_tests &
unit_pid=$!
unit_tests naroze_soft_extended_test &
soft_pid=$!
wait "$unit_pid"
wait "$soft_pid"

start=$(date +%s)
python3 tests/e2e/run_cases.py --command "$wine $build/naroze.exe" --module naroze.exe \
  --platform windows --timeout 600 --jobs 2 \
  --case typical_known_x --case comma_as_decimal_separator --case same_x_with_known_x_divides_by_zero \
  --case same_points_are_an_invalid_operation --case result_beyond_the_double_range \
  --case intermediates_keep_64_bits --case exponent_form_result --case tie_fields_round_half_up_from_17_digits \
  tests/e2e/dialogue_cases.json
python3 tests/e2e/run_batch_cases.py --command "$wine $PWD/$build/naroze-batch.exe" --platform windows \
  --timeout 600 --case digits_and_every_failure_kind_in_one_start tests/e2e/batch_cases.json &
batch_pid=$!
python3 tests/e2e/run_batch_cases.py --command "$wine $PWD/$build/naroze-sheets.exe" --platform windows \
  --timeout 600 --case cross_through_a_node_and_along_a_frame_line tests/e2e/sheets_cases.json &
sheets_pid=$!
wait "$batch_pid"
wait "$sheets_pid"
echo "end-to-end cases on 32-bit Wine (8 dialogue starts, 1 batch start, 1 sheets start, two at a time): $(seconds "$start") s"
