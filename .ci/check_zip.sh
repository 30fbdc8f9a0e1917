#!/usr/bin/env bash
# A Windows zip holds exactly the programs, README.txt, the licence, the news
# and the guides with their pictures, all at its top.
#   .ci/check_zip.sh ZIP
set -euo pipefail
expected="LICENSE NEWS.md README.txt frame.svg guide.en.md guide.pl.md naroze-batch.exe naroze-sheets.exe naroze.exe
page-phone.png qgis.png sheets.svg"
actual=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$1")
if [ "$actual" != "$(echo $expected)" ]; then
  echo "$1 holds: $actual" >&2
  echo "expected:  $(echo $expected)" >&2
  exit 1
fi
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert b"naroze-sheets.exe" in z.read("README.txt"); assert b"MIT" in z.read("LICENSE")' "$1"
echo "$1: the expected files"
