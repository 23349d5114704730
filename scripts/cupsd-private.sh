#!/usr/bin/env bash
# A CUPS server of one's own, for machines where none runs (containers, CI) and for tests:
# its own configuration, spool and socket under DIR; clients reach it through CUPS_SERVER.
#   eval "$(scripts/cupsd-private.sh start [DIR])"   # prints: export CUPS_SERVER=DIR/cups.sock
#   scripts/cupsd-private.sh stop [DIR]
#   scripts/cupsd-private.sh usable   # exits 1 saying what is missing for a server and queues
# Needs root (cupsd runs its filters as the user lp) and Debian's cups-daemon.
# For a server that others print to, or with backends of its own (tests set these for start):
#   CUPSD_PRIVATE_LISTEN=ADDR:PORT   also listen there (IPP from other servers and clients)
#   CUPSD_PRIVATE_SERVERBIN=DIR      backends, filters and helpers from DIR (its ServerBin)
#   CUPSD_PRIVATE_CONF=LINES         more cupsd.conf lines
#   CUPSD_PRIVATE_FILES_CONF=LINES   more cups-files.conf lines (SetEnv ...)
set -euo pipefail
cmd=${1:-}
dir=${2:-/tmp/korvadelin-cups}
cupsd=/usr/sbin/cupsd

case "$cmd" in
usable)
  # What tests need for a private server with queues on the network and the serial line.
  missing() { echo "$*"; exit 1; }
  [ "$(id -u)" = 0 ] || missing "cupsd needs root to run with its own ServerRoot"
  [ -x $cupsd ] && command -v lpadmin >/dev/null || missing "cups-daemon and cups-client are not installed"
  getent passwd lp >/dev/null || missing "no user lp for cupsd's filters"
  # lpadmin refuses a device URI whose backend is missing (Debian's cups package has socket,
  # cups-filters has serial).
  for backend in socket serial; do
    [ -x /usr/lib/cups/backend/$backend ] || missing "CUPS has no $backend backend (packages cups, cups-filters)"
  done
  ;;
start)
  [ "$(id -u)" = 0 ] || { echo "cupsd-private: cupsd needs root to run with its own ServerRoot" >&2; exit 1; }
  [ -x $cupsd ] || { echo "cupsd-private: $cupsd is missing (scripts/deps.sh installs cups-daemon)" >&2; exit 1; }
  if [ -f "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
    echo "export CUPS_SERVER=$dir/cups.sock"
    exit 0
  fi
  mkdir -p "$dir"/etc/ppd "$dir"/spool "$dir"/tmp "$dir"/cache "$dir"/state "$dir"/log
  chmod 755 "$dir"
  cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
${CUPSD_PRIVATE_LISTEN:+Listen $CUPSD_PRIVATE_LISTEN}
LogLevel warn
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
${CUPSD_PRIVATE_CONF:-}
CONF
  cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
FileDevice Yes
${CUPSD_PRIVATE_SERVERBIN:+ServerBin $CUPSD_PRIVATE_SERVERBIN}
${CUPSD_PRIVATE_FILES_CONF:-}
CONF
  setsid $cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 100); do
    CUPS_SERVER=$dir/cups.sock lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! CUPS_SERVER=$dir/cups.sock lpstat -r >/dev/null 2>&1; then
    echo "cupsd-private: cupsd did not start; its log:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  echo "export CUPS_SERVER=$dir/cups.sock"
  ;;
stop)
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: eval \"\$($0 start [DIR])\" | $0 stop [DIR]" >&2
  exit 2
  ;;
esac
