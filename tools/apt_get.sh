#!/bin/sh
# apt-get that waits while another package tool holds a lock, instead of failing at once:
#   tools/apt_get.sh ARGUMENT...   as apt-get ARGUMENT...
# DPkg::Lock::Timeout covers dpkg's lock alone; the lists' lock (update) and the
# archives' (clean, a download) still fail at once, so a failure that names a
# lock is tried again, for as long.
set -u
wait_seconds=600
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
start=$(date +%s)
said=""
while :; do
  status=0
  apt-get -o DPkg::Lock::Timeout=$wait_seconds "$@" 2>"$errors" || status=$?
  if [ "$status" -eq 0 ] || ! grep -q '^E: .*/lock' "$errors" || [ $(($(date +%s) - start)) -ge $wait_seconds ]; then
    break
  fi
  if [ -z "$said" ]; then
    echo "apt-get $*: another package tool holds a lock; waiting up to $wait_seconds s" >&2
    said=1
  fi
  sleep 5
done
cat "$errors" >&2
exit "$status"
