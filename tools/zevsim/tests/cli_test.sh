#!/usr/bin/env bash
# zevsim's own command line: exit codes (0 stopped, 1 could not start, 2 usage or state file),
# messages that name the key, file or address, the ready line, --port 0 and --print-state.
set -u
zevsim=$1
examples=$(dirname "$0")/../examples
tmp=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && { kill $sim 2>/dev/null; wait $sim 2>/dev/null; }; rm -rf "$tmp"' EXIT
. "$(dirname "$0")/../start_zevsim.sh"
fails=0
check() {  # check WANT_RC NAME -- command...: exit code, output kept in $tmp/out and $tmp/err
  local want=$1 name=$2; shift 3
  "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, wanted $want"; sed 's/^/  err: /' "$tmp/err"; fails=$((fails + 1))
  else
    echo "ok   $name"
  fi
}
expect_err() {  # expect_err NAME TEXT: stderr holds TEXT
  grep -qF -- "$2" "$tmp/err" || { echo "FAIL $1: stderr lacks '$2':"; sed 's/^/  /' "$tmp/err"; fails=$((fails + 1)); }
}
state() { printf '%s' "$1" >"$tmp/state.json"; }

check 0 "help" -- "$zevsim" --help
grep -q 'wifi_slots\[\]\.dbm' "$tmp/out" && grep -q 'raw_status' "$tmp/out" ||
  { echo "FAIL help lists the state keys"; fails=$((fails + 1)); }
check 2 "unknown option" -- "$zevsim" --listn 127.0.0.1
check 2 "port out of range" -- "$zevsim" --listen 127.0.0.1 --port 70000
check 2 "negative delay" -- "$zevsim" --listen 127.0.0.1 --delay-ms -5
check 2 "neither --listen nor --pty" -- "$zevsim"
expect_err "names the options" "--listen ADDR or --pty LINK is required"

check 2 "missing state file" -- "$zevsim" --state "$tmp/none.json" --print-state
expect_err "names the file and the error" "cannot read the state file $tmp/none.json: No such file or directory"
state '{"state_flags": 300}'
check 2 "state value out of range" -- "$zevsim" --state "$tmp/state.json" --print-state
expect_err "names the key" "state file $tmp/state.json: state_flags: 300 is not a whole number from 0 to 255"
state '{"fault": {"delay_ms": 1e34}}'
check 2 "float in an integer field" -- "$zevsim" --state "$tmp/state.json" --print-state
expect_err "names the nested key" "fault.delay_ms: 1e+34 is not a whole number from 0 to 3600000"
state '{"modle": "X"}'
check 2 "misspelt key" -- "$zevsim" --state "$tmp/state.json" --print-state
expect_err "names the unknown key" 'unknown key "modle"'
state '{"model": "X",}'
check 2 "not JSON" -- "$zevsim" --state "$tmp/state.json" --print-state
expect_err "says where" "not valid JSON: parse error at line 1"

# --print-state shows every key, and what it prints reads back to the same state.
check 0 "print the example state" -- "$zevsim" --state "$examples/printer.json" --print-state
cp "$tmp/out" "$tmp/printed.json"
for key in model serial year month day firmware wifi_mac wired_mac state_flags errors raw_status \
           fault delay_ms partial_bytes split_at split_gap_ms wifi_slots ssid kind level dbm \
           wifi_address wired_address; do
  grep -q "\"$key\"" "$tmp/printed.json" || { echo "FAIL --print-state lacks $key"; fails=$((fails + 1)); }
done
check 0 "printed state reads back" -- "$zevsim" --state "$tmp/printed.json" --fault late --delay-ms 7 --print-state
diff <(sed 's/"mode": "none"/"mode": "late"/; s/"delay_ms": 2500/"delay_ms": 7/' "$tmp/printed.json") "$tmp/out" >/dev/null ||
  { echo "FAIL printed state and options do not read back"; diff "$tmp/printed.json" "$tmp/out"; fails=$((fails + 1)); }

check 1 "record into a missing folder" -- timeout 5 "$zevsim" --listen 127.0.0.47 --record "$tmp/no/such/record.jsonl"
expect_err "names the file and the error" "cannot open the record file $tmp/no/such/record.jsonl: No such file or directory"

# Port 0 takes a free port and names it; the ready line carries the pid; SIGTERM stops it.
if start_zevsim "$tmp/sim.log" "$zevsim" --listen 127.0.0.47 --port 0; then
  port=$(zevsim_port "$tmp/sim.log" 127.0.0.47)
  [ -n "$port" ] && [ "$port" != 0 ] || { echo "FAIL no port in: $(cat "$tmp/sim.log")"; fails=$((fails + 1)); }
  echo "ok   ready on 127.0.0.47:$port"
  # A second simulator on the very same address cannot start and says why.
  check 1 "address in use" -- timeout 5 "$zevsim" --listen 127.0.0.47 --port "$port"
  expect_err "names the address and the error" "cannot listen on 127.0.0.47:$port: Address already in use"
  if start_zevsim "$tmp/second.log" "$zevsim" --listen 127.0.0.47 --port "$port" 2>"$tmp/start.err"; then
    echo "FAIL the start helper took a simulator that could not bind"; fails=$((fails + 1))
  else
    grep -q "the simulator did not start" "$tmp/start.err" && grep -q "Address already in use" "$tmp/start.err" ||
      { echo "FAIL start helper message: $(cat "$tmp/start.err")"; fails=$((fails + 1)); }
  fi
  sim=$(sed -n 's/^zevsim: ready (pid \([0-9]*\))$/\1/p' "$tmp/sim.log")
  kill -TERM "$sim"
  wait "$sim" 2>/dev/null
  rc=$?
  sim=
  [ $rc = 0 ] && tail -1 "$tmp/sim.log" | grep -qx 'zevsim: stopped' ||
    { echo "FAIL SIGTERM: exit $rc"; fails=$((fails + 1)); }
else
  fails=$((fails + 1))
fi

echo "$fails failed"
[ "$fails" = 0 ]
