#!/usr/bin/env bash
# Lets this kernel, which has no 32-bit execution of its own, run 32-bit x86
# programs through qemu-i386. Keeps an existing entry and never touches others;
# the F flag opens the interpreter now, so that it works in every mount namespace.
set -euo pipefail
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
if [ -e "$binfmt/qemu-i386" ]; then
  echo "qemu-i386: already registered"
  exit 0
fi
# 32-bit little-endian x86 ELF executables and shared objects (e_machine 3).
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386:OCF" > "$binfmt/register"
echo "qemu-i386: registered"
