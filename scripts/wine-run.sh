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
exec "$wine" "$@"
