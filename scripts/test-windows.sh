#!/usr/bin/env bash
# The Windows part of the test command: builds the Windows programs and their tests
# (scripts/build-windows.sh), then runs every test of that build under Wine on one headless
# X display: the unit tests that need no window system, the forms back-end in process, and the
# program end to end. Wine's prefix is made once for the run, in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
bash scripts/build-windows.sh
built=$SECONDS

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/wine-prefix"
export WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

status=0
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  set -u
  wineboot --init
  # A crashing test ends as a failure: no debugger is started to wait for someone.
  wine reg delete "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Debugger /f >/dev/null 2>&1
  # One Wine server for the whole run: programs then start in a fraction of a second.
  wineserver --persistent
  prefix_made=$SECONDS
  echo "== tests, Windows build under Wine (prefix made in ${prefix_made} s)"
  ctest --test-dir build-windows --output-on-failure -j "$(nproc)" --timeout 300
  result=$?
  wineserver --kill
  exit $result
' || status=1
echo "== Windows part: build and package $((built - start)) s, Wine tests $((SECONDS - built)) s"
exit $status
