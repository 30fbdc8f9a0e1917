#!/usr/bin/env bash
# The README's two commands, as written, in a bare Debian 12 (debootstrap's
# minbase) with a fresh clone of this repository: the first with the typical
# session typed in, the second running every test. Needs root.
set -euo pipefail
repo=$(git rev-parse --show-toplevel)
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
base=/var/tmp/naroze-bare-bookworm  # the bare system itself, kept for the next run on this machine
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >/dev/null
  touch "$base/.complete"
fi

work=$(mktemp -d /var/tmp/naroze-bare-run.XXXXXX)
root="$work/root"
mkdir -p "$work/upper" "$work/work" "$root"
cleanup() {
  umount -R "$root" 2>/dev/null || umount -lR "$root" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/work" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q "$repo" "$root/root/naroze"

# The two commands, exactly as the README gives them first.
mapfile -t commands < <(awk '/^```sh$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$repo/README.md")
[ "${#commands[@]}" -eq 2 ]
# Extra variables for a command come before it, as for env.
run() {
  local command=${*: -1}
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "${@:1:$#-1}" \
    /bin/bash -c "cd /root/naroze && $command"
}

echo "bare machine, the run command: ${commands[0]}"
start=$(date +%s)
output=$(printf '100\n200\n300\n600\nX\n200\n\n' | run "${commands[0]}")
echo "$output" | tail -n 12
echo "$output" | grep -q $'^X= 200.00m\r$'
echo "$output" | grep -q $'^Y= 400.00m\r$'
echo "bare machine, the test command: ${commands[1]}"
# The seeded comparisons at a tenth of their counts: the release step has run
# them whole; here what counts is that the command builds and runs every test.
run NAROZE_TEST_COUNT_DIVISOR=10 "${commands[1]}" 2>&1 | tail -n 5
echo "bare machine: both commands passed in $(( $(date +%s) - start )) s"
