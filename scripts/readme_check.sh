#!/usr/bin/env bash
# Runs every ```sh block of README.md from "## Using it" on, in order, in one shell, from the
# top folder, with HOME in a scratch folder, so that the README cannot drift from what the
# tools do. Inside a network namespace of its own where it may make one (root), so the
# simulator's addresses are its own. Runs last in the test command, when every build it uses is
# there (the Windows blocks then find OpenCV in its cache and need no network).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ZEV_README_NETNS:-}" != 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null &&
   unshare -n true 2>/dev/null; then
  exec env ZEV_README_NETNS=1 unshare -n sh -c 'ip link set lo up && exec "$0"' "$0"
fi

scratch=$(mktemp -d /tmp/zev-readme.XXXXXX)
chmod 755 "$scratch"
cleanup() {
  pkill -P $$ 2>/dev/null || true
  scripts/cupsd-private.sh stop "$scratch/cups" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

awk '/^## Using it/ { on = 1 }
     on && /^```sh$/ { block = 1; n++; print "echo \"--- README block " n "\""; next }
     block && /^```$/ { block = 0; next }
     block { print }' README.md >"$scratch/blocks.sh"
[ -s "$scratch/blocks.sh" ] || { echo "readme_check: no command blocks found" >&2; exit 1; }

mkdir -p "$scratch/home"
# The scratch HOME must not start a second OpenCV build: the cache stays where it is.
export ZEV_CACHE_DIR=${ZEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zev}
# The private CUPS server of the README goes into the scratch folder too.
sed -i "s#scripts/cupsd-private.sh start)#scripts/cupsd-private.sh start $scratch/cups)#; s#scripts/cupsd-private.sh stop\$#scripts/cupsd-private.sh stop $scratch/cups#" \
  "$scratch/blocks.sh"
if HOME=$scratch/home bash -euo pipefail "$scratch/blocks.sh" >"$scratch/out" 2>&1; then
  echo "readme_check: every command block ran ($(grep -c '^--- README block' "$scratch/out") blocks)"
else
  rc=$?
  cat "$scratch/out"
  echo "readme_check: a README command failed (exit $rc); the output above ends with it" >&2
  exit 1
fi
