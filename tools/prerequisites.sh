#!/bin/sh
# Installs the Debian packages that building needs, and says which: only those
# that are missing, with sudo when not run as root.
#   tools/prerequisites.sh program   the compiler toolchain, for the program alone
#   tools/prerequisites.sh tests     that and all that the release preset's tests use
#   tools/prerequisites.sh page      emscripten for the web page, Chromium and Selenium for its tests
set -eu
case "${1:-}" in
  program) packages="cmake ninja-build g++" ;;
  tests) packages="cmake ninja-build g++ googletest python3 libmpfr-dev libgmp-dev time" ;;
  page) packages="cmake ninja-build emscripten node-acorn terser chromium chromium-driver python3-selenium" ;;
  *) echo "usage: $0 program|tests|page" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -z "$missing" ]; then
  echo "prerequisites: all there ($packages)"
  exit 0
fi

if [ "$(id -u)" = 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "prerequisites: missing$missing; run this as root or install sudo" >&2
  exit 1
fi
echo "prerequisites: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$as_root "$(dirname "$0")/apt_get.sh" update -qq
# shellcheck disable=SC2086
$as_root "$(dirname "$0")/apt_get.sh" install -y -qq --no-install-recommends $missing >/dev/null
echo "prerequisites: installed$missing"
