#!/usr/bin/env bash
# Runs a Windows test executable under wine64 with the project's own prefix (prepared by
# scripts/wine-prefix.sh). Tests that open windows set ZEV_NEEDS_DISPLAY=1 and need the X
# server that scripts/test.sh starts for the whole Windows stage.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${ZEV_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ -n "${ZEV_NEEDS_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: $1 opens windows and needs an X server (run it under xvfb-run," >&2
  echo "  with a prefix prepared by scripts/wine-prefix.sh under the same display)" >&2
  exit 1
fi
# Wine's own processes (services, devices, the desktop) that a program starts outlive it and
# inherit its output: a reader waiting for the end of that output (CTest) would wait for them.
# So, unless the output is a terminal or the caller follows the process itself
# (ZEV_WINE_DIRECT=1), the program writes into files that are passed on once it has ended.
if [ -t 1 ] || [ "${ZEV_WINE_DIRECT:-}" = 1 ]; then
  exec "$wine" "$@"
fi
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
rc=0
"$wine" "$@" >"$out" 2>"$err" || rc=$?
cat "$out"
cat "$err" >&2
exit $rc
