#!/usr/bin/env bash
# The main job: build, start a simulated printer on loopback, ask it for its status, stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo

cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target zevsim zevctl

bin=build/native/tools
addr=127.0.0.10
log=$(mktemp)
sim=
trap 'if [ -n "$sim" ]; then kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; fi; rm -f "$log"' EXIT
. tools/zevsim/start_zevsim.sh

# A printer reporting paper out (error 16) and a paper jam (error 19). The demo talks to it only
# once it said it is ready with its own pid: another program on the address makes it stop here.
if ! start_zevsim "$log" "$bin/zevsim/zevsim" --listen "$addr" --state tools/zevsim/examples/printer.json; then
  echo "demo: the simulated printer could not start on $addr:9100" >&2
  exit 1
fi
sed -n 's/^zevsim: //p' "$log"

for lang in ja zh en; do
  echo "== zevctl status --host $addr --lang $lang"
  "$bin/zevctl/zevctl" status --host "$addr" --lang "$lang"
done
echo "== zevctl status --host $addr --json"
"$bin/zevctl/zevctl" status --host "$addr" --json
echo "== zevctl status --host $addr --raw"
"$bin/zevctl/zevctl" status --host "$addr" --raw

if [ -x scripts/demo_convert.sh ] && [ -e build/native/grapheltor ]; then
  echo "== picture conversion"
  scripts/demo_convert.sh build/native
fi
echo "demo finished"
