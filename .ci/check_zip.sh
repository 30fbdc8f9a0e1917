#!/usr/bin/env bash
# A Windows zip holds exactly the programs, the page, README.txt and its Polish
# README.pl.txt, the licence, the news and the guides with their pictures, all at its top.
#   .ci/check_zip.sh ZIP
set -euo pipefail
expected="LICENSE NEWS.md README.pl.txt README.txt frame.svg guide.en.md guide.pl.md naroze-batch.exe naroze-sheets.exe
naroze.exe naroze.html page-phone.png qgis.png sheets.svg"
actual=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$1")
if [ "$actual" != "$(echo $expected)" ]; then
  echo "$1 holds: $actual" >&2
  echo "expected:  $(echo $expected)" >&2
  exit 1
fi
# The READMEs' semicolon quoted, as PowerShell needs it; the page whole, the one the wasm build made.
python3 -c '
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for readme in ("README.txt", "README.pl.txt"):
    text = z.read(readme).decode("utf-8")
    assert "naroze-sheets.exe" in text and "-d \";\"" in text and "-d ;" not in text, readme
assert b"MIT" in z.read("LICENSE")
page = z.read("naroze.html")
assert page.startswith(b"<!doctype html>") and page.rstrip().endswith(b"</html>"), "naroze.html"
' "$1"
echo "$1: the expected files"
