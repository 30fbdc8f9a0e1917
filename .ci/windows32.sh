#!/usr/bin/env bash
# The home platform's build, build/mingw-i686, on 32-bit Wine, whose x87
# instructions qemu-i386 emulates: the unit tests in one start each (the seeded
# comparisons at a tenth of their counts; the linux-i686 build runs them whole),
# and the end-to-end cases that tell a 32-bit build apart. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/register_qemu_i386.sh
export WINEDEBUG=-all WINEARCH=win32 WINEPREFIX="${NAROZE_WINEPREFIX32:-$HOME/.wine-naroze-ci32}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono or Gecko offer, no menu entries
wine=/usr/lib/wine/wine
server=/usr/lib/wine/wineserver
seconds() { echo $(( $(date +%s) - $1 )); }

start=$(date +%s)
"$server" -k 2>/dev/null || true
"$wine" wineboot --init >/dev/null 2>&1 </dev/null || true
# Emulated, the services the prefix's making leaves running never end by
# themselves, and a wait for the server would last for ever: they are ended.
"$wine" wineboot --shutdown >/dev/null 2>&1 </dev/null || true
timeout 120 "$server" -w || "$server" -k
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT
"$wine" wineboot >/dev/null 2>&1 </dev/null || true  # the services, apart from the tests' pipes
echo "32-bit Wine prefix and server ready in $(seconds "$start") s"

for exe in naroze_unit_tests naroze_soft_extended_test; do
  start=$(date +%s)
  NAROZE_TEST_COUNT_DIVISOR=10 timeout 1200 "$wine" "build/mingw-i686/tests/$exe.exe" --gtest_brief=1 | tail -n 4
  echo "$exe.exe: one start, $(seconds "$start") s"
done

start=$(date +%s)
python3 tests/e2e/run_cases.py --command "$wine build/mingw-i686/naroze.exe" --module naroze.exe \
  --platform windows --timeout 600 \
  --case typical_known_x --case comma_as_decimal_separator --case same_x_with_known_x_divides_by_zero \
  --case same_points_are_an_invalid_operation --case result_beyond_the_double_range \
  --case intermediates_keep_64_bits --case exponent_form_result --case tie_fields_round_half_up_from_17_digits \
  tests/e2e/dialogue_cases.json
python3 tests/e2e/run_batch_cases.py --command "$wine $PWD/build/mingw-i686/naroze-batch.exe" --platform windows \
  --timeout 600 --case the_dialogues_digits tests/e2e/batch_cases.json
echo "end-to-end cases on 32-bit Wine: $(seconds "$start") s"
