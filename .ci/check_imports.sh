#!/usr/bin/env bash
# Fails unless a Windows executable imports system DLLs only.
set -euo pipefail
objdump=$1 exe=$2
allowed='^(kernel32|user32|msvcrt|advapi32|ntdll)\.dll$'
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$exe imports: $(echo $imports)"
while read -r dll; do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "not a system DLL: $dll" >&2
    exit 1
  fi
done <<< "$imports"
