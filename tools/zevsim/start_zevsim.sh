# Sourced by the scripts and tests that run the simulator.
#
# start_zevsim LOG ZEVSIM [ARGS...]: starts the simulator in the background, its pid in $sim,
# its output in LOG, and waits until it says it is ready with that very pid. So the caller
# never talks to another program that holds the address: when the address is taken, the
# simulator cannot bind it and this fails with the simulator's own message.
start_zevsim() {
  local log=$1 i
  shift
  "$@" >"$log" 2>&1 &
  sim=$!
  for i in $(seq 200); do
    grep -qx "zevsim: ready (pid $sim)" "$log" 2>/dev/null && return 0
    if ! kill -0 "$sim" 2>/dev/null; then
      wait "$sim" 2>/dev/null
      echo "the simulator did not start:" >&2
      sed 's/^/  /' "$log" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "the simulator did not report ready within 10 s:" >&2
  sed 's/^/  /' "$log" >&2
  return 1
}

# zevsim_port LOG ADDR: the TCP port the simulator bound on ADDR (it may have chosen one).
zevsim_port() {
  sed -n "s/^zevsim: printer \".*\" on $2:\([0-9]*\) (fault mode .*)\$/\1/p" "$1" | head -1
}
