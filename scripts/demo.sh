#!/usr/bin/env bash
# The main job: build, start a simulated printer on loopback, ask it for its status, stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo

cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target zevsim zevctl

bin=build/native/tools
addr=127.0.0.10
state=$(mktemp)
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$state"' EXIT

# A printer reporting paper out (error 16) and a paper jam (error 19).
cat >"$state" <<'JSON'
{ "model": "KorvaDelin", "serial": "ZV2500001", "year": "2025", "month": "04", "day": "01",
  "firmware": "1.00", "wifi_mac": "02:00:00:4B:44:01", "wired_mac": "02:00:00:4B:44:02",
  "state_flags": 1, "errors": [16, 19] }
JSON

"$bin/zevsim/zevsim" --listen "$addr" --state "$state" &
sim=$!
for _ in $(seq 50); do
  "$bin/zevctl/zevctl" status --host "$addr" >/dev/null 2>&1 && break
  sleep 0.1
done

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
