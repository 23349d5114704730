#!/usr/bin/env bash
# The backend korvadelin in a real CUPS: a private cupsd (its own ServerRoot, ServerBin with
# the backend, socket and TCP listener) with a queue on korvadelin://SIM that the simulator
# serves, and a second private cupsd that prints to it over IPP as a client of the print
# server. Jobs arrive byte for byte; with the paper out IPP clients see media-empty-error and
# the message while the job waits; an unreachable printer means a retry, not a lost job;
# twenty jobs queued while the paper is out (one of them cut off half way) all arrive once, in
# order. Prints the IPP view of a paper-out and the figures. Needs root; exits 77 (skipped)
# where the machine cannot run a private cupsd.
# Usage: cups_test.sh ZEVSIM BACKEND ZEVCTL
set -u
zevsim=$1 backend=$2 zevctl=$3
repo=$(cd "$(dirname "$0")/../../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
why=$("$repo/scripts/cupsd-private.sh" usable) || skip "$why"
command -v ipptool >/dev/null || skip "ipptool is not installed (package cups-ipp-utils)"

T=$(mktemp -d /tmp/zev-backend.XXXXXX)
chmod 755 "$T"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  "$repo/scripts/cupsd-private.sh" stop "$T/client" >/dev/null 2>&1
  "$repo/scripts/cupsd-private.sh" stop "$T/server" >/dev/null 2>&1
  rm -rf "$T"
}
trap cleanup EXIT
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
ok() { echo "ok   $*"; }
started=$SECONDS
stage_start=$SECONDS
stage() { echo "     ($((SECONDS - stage_start)) s)"; stage_start=$SECONDS; }

# Addresses of this run only: a loopback address picked at random (the whole of 127/8 is the
# loopback) keeps two runs on one machine apart without a network namespace.
octet() { echo $((RANDOM % 200 + 20)); }
net=127.$(octet).$(octet)
sim_addr=$net.10 dead_addr=$net.11 server_addr=$net.12 client_addr=$net.13
ipp_port=$((RANDOM % 20000 + 20000))

# The server's ServerBin: CUPS' own helpers, filters and backends, and this backend, owned by
# root and not writable by others (cupsd refuses it otherwise); 0755 runs it as the user lp.
sb=$T/serverbin
mkdir -p "$sb/backend"
for d in /usr/lib/cups/*; do [ "$(basename "$d")" = backend ] || ln -s "$d" "$sb/"; done
for b in /usr/lib/cups/backend/*; do ln -s "$b" "$sb/backend/"; done
install -o root -g root -m 0755 "$backend" "$sb/backend/korvadelin"

mkdir -p "$T/jobs" "$T/jobs2"
chmod 777 "$T/jobs"
. "$repo/tools/zevsim/start_zevsim.sh"
start_zevsim "$T/sim.log" "$zevsim" --listen "$sim_addr" --control-port 9200 --jobs "$T/jobs" || exit 1
pids+=("$sim")
control() {  # control LINE: one command to the simulator, its answer must begin with "ok"
  local answer
  exec 5<>"/dev/tcp/$sim_addr/9200" && echo "$1" >&5 && read -r -t 5 answer <&5
  exec 5>&- 5<&-
  case $answer in ok*) ;; *) fail "simulator control \"$1\": $answer" ;; esac
}

# The print server: English texts, the backend's status request every 0.3 s (the notifier's
# 10 s is its default), a job the printer could not take retried after 1 s.
server=$(CUPSD_PRIVATE_SERVERBIN=$sb CUPSD_PRIVATE_LISTEN=$server_addr:$ipp_port \
  CUPSD_PRIVATE_CONF=$'DefaultLanguage en\nJobRetryInterval 1' \
  CUPSD_PRIVATE_FILES_CONF='SetEnv KORVADELIN_BACKEND_POLL_MS 300' \
  "$repo/scripts/cupsd-private.sh" start "$T/server") || skip "the private cupsd did not start"
eval "$server"
server_sock=$CUPS_SERVER
printer_uri=ipp://$server_addr:$ipp_port/printers/KorvaDelin

# Time-bounded waits: wait_until SECONDS COMMAND... (true once COMMAND succeeds).
wait_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 10; i++)); do "$@" && return 0; sleep 0.1; done
  "$@"
}
# The complete jobs the printer got, in the order they ended; jobs_done N: at least N of them.
complete_jobs() { ls "$T/jobs" | grep -E '^job-[0-9]+\.prn$' | sort | sed "s|^|$T/jobs/|"; }
jobs_done() { [ "$(complete_jobs | wc -l)" -ge "$1" ]; }
nth_job() { complete_jobs | sed -n "$1p"; }
queue_empty() { [ -z "$(lpstat -o "$1" 2>/dev/null)" ]; }
attrs() { ipptool -tv "$1" get-printer-attributes.test 2>&1; }
reasons_of() { attrs "$1" | sed -n 's/^ *printer-state-reasons (1setOf keyword) = //p; s/^ *printer-state-reasons (keyword) = //p'; }
has_reason() { reasons_of "$1" | tr ',' '\n' | grep -qx "$2"; }
lacks_reason() { ! has_reason "$@"; }

echo "== the backend and the queue"
lpinfo --include-schemes korvadelin -l -v 2>/dev/null | grep -A3 '^Device: uri = korvadelin$' >"$T/lpinfo"
grep -q 'class = network' "$T/lpinfo" && grep -q 'make-and-model = KorvaDelin' "$T/lpinfo" &&
  ok "lpinfo lists the backend: network class, make and model KorvaDelin" || { fail "lpinfo"; cat "$T/lpinfo"; }
lpadmin -p KorvaDelin -E -v "korvadelin://$sim_addr" -P "$repo/resources/cups/KorvaDelin.ppd" \
  -o printer-is-shared=true 2>"$T/err" || { fail "lpadmin"; cat "$T/err"; exit 1; }
lpadmin -p KorvaDead -E -v "korvadelin://$dead_addr" -P "$repo/resources/cups/KorvaDelin.ppd" 2>"$T/err" ||
  { fail "lpadmin"; cat "$T/err"; exit 1; }
# zevctl (and with it the notifier's Linux side) takes such a queue as the printer's network queue.
"$zevctl" printers >"$T/out" 2>&1
grep -qx "LAN	KorvaDelin	korvadelin://$sim_addr	$sim_addr" "$T/out" &&
  ok "zevctl printers: LAN, host $sim_addr" || { fail "zevctl printers"; cat "$T/out"; }
"$zevctl" watch --queue KorvaDelin --count 1 --interval 0.1 --lang en >"$T/out" 2>&1 &&
  ok "zevctl watch (the notifier's poll) through the queue" || { fail "zevctl watch --queue KorvaDelin"; cat "$T/out"; }
stage

echo "== a job arrives byte for byte"
# The printer's own data: a print-mode command, then bytes of every value.
printf 'TRIP \021 S 512 ' >"$T/job.prn"
head -c 512 /dev/zero >>"$T/job.prn"
head -c 200000 /dev/urandom >>"$T/job.prn"
lp -d KorvaDelin "$T/job.prn" >/dev/null || fail "lp"
wait_until 20 jobs_done 1 && cmp -s "$T/job.prn" "$(nth_job 1)" &&
  ok "the job's $(stat -c %s "$T/job.prn") bytes arrived unchanged" || fail "job 1 did not arrive unchanged"
lp -d KorvaDelin -n 2 "$T/job.prn" >/dev/null || fail "lp -n 2"
wait_until 20 jobs_done 2 && cmp -s <(cat "$T/job.prn" "$T/job.prn") "$(nth_job 2)" &&
  ok "two copies of a file: the file twice in one job" || fail "copies"
printf 'Plain text\n' >"$T/text.txt"
lp -d KorvaDelin -o raw "$T/text.txt" >/dev/null || fail "lp -o raw"
wait_until 20 jobs_done 3 && cmp -s "$T/text.txt" "$(nth_job 3)" &&
  ok "any file sent raw passes unchanged" || fail "raw text"
# A document the printer cannot read is refused, not sent.
lp -d KorvaDelin "$T/text.txt" >"$T/out" 2>&1
wait_until 10 queue_empty KorvaDelin
sleep 0.5
[ "$(complete_jobs | wc -l)" = 3 ] && ok "a text document is not sent to the printer ($(head -c 80 "$T/out"))" ||
  fail "a text document went to the printer"
stage

echo "== the paper runs out: what an IPP client sees"
control paper-out
LANG=ja_JP.UTF-8 lp -d KorvaDelin "$T/job.prn" >/dev/null || fail "lp"
wait_until 20 has_reason "$printer_uri" media-empty-error || fail "no media-empty-error"
sleep 0.7  # several status requests: the job still waits
attrs "$printer_uri" >"$T/ipp-paper-out.txt"
echo "--- ipptool -tv $printer_uri get-printer-attributes.test (paper out), the printer's state:"
grep -E '^ *printer-(state|state-message|state-reasons|is-accepting-jobs|make-and-model|device-uri|is-shared) ' \
  "$T/ipp-paper-out.txt" | sed 's/^ */    /'
echo "---"
grep -q 'printer-state-reasons (1setOf keyword) = .*media-empty-error' "$T/ipp-paper-out.txt" &&
  grep -q 'com.korvadelin-paper-not-loaded-error' "$T/ipp-paper-out.txt" &&
  ok "IPP: printer-state-reasons media-empty-error and com.korvadelin-paper-not-loaded-error" || fail "IPP reasons"
# The server's language (English), not the language of whoever sent the job (Japanese).
grep -q 'printer-state-message (textWithoutLanguage) = Paper is not loaded.$' "$T/ipp-paper-out.txt" &&
  ok "IPP: printer-state-message \"Paper is not loaded.\" in the server's language" || fail "IPP message"
lpstat -l -p KorvaDelin >"$T/lpstat-paper-out.txt"
echo "--- lpstat -l -p KorvaDelin (paper out):"
sed -n '1,2p;/Alerts:/p' "$T/lpstat-paper-out.txt"
echo "---"
grep -q 'Alerts:.*media-empty-error' "$T/lpstat-paper-out.txt" && grep -q '^	Paper is not loaded.$' "$T/lpstat-paper-out.txt" &&
  ok "lpstat -l -p: the alert and the message" || fail "lpstat"
[ "$(complete_jobs | wc -l)" = 3 ] && [ -n "$(lpstat -o KorvaDelin)" ] &&
  ok "the job waits: queued, nothing sent" || fail "the job did not wait"
control paper-in
wait_until 20 jobs_done 4 && cmp -s "$T/job.prn" "$(nth_job 4)" &&
  ok "the paper back: the job arrives, unchanged" || fail "job after paper-in"
wait_until 10 lacks_reason "$printer_uri" media-empty-error &&
  lacks_reason "$printer_uri" com.korvadelin-paper-not-loaded-error && ok "the reasons are gone" ||
  fail "reasons left: $(reasons_of "$printer_uri")"
stage

echo "== a job cancelled while it waits for the paper"
control paper-out
lp -d KorvaDelin "$T/job.prn" >/dev/null || fail "lp"
wait_until 20 has_reason "$printer_uri" media-empty-error || fail "no media-empty-error"
cancel -a KorvaDelin
wait_until 10 queue_empty KorvaDelin && wait_until 10 lacks_reason "$printer_uri" media-empty-error &&
  lacks_reason "$printer_uri" com.korvadelin-paper-not-loaded-error &&
  ok "cancelled: the job is gone and takes its reasons with it" || fail "after cancel: $(reasons_of "$printer_uri")"
control paper-in
sleep 0.3
[ "$(complete_jobs | wc -l)" = 4 ] && ok "nothing of the cancelled job was sent" || fail "the cancelled job was sent"
stage

echo "== an unreachable printer: a retry, not a lost job"
lp -d KorvaDead "$T/job.prn" >/dev/null || fail "lp"
job_message() { lpstat -l -o KorvaDead 2>/dev/null | grep -q "$1"; }
t0=$SECONDS
wait_until 30 job_message "cannot be reached"
echo "     (told after $((SECONDS - t0)) s)"
lpstat -l -o KorvaDead >"$T/out"
[ -n "$(lpstat -o KorvaDead)" ] && ok "the job is kept while $dead_addr does not answer ($(grep -o 'Status: .*' "$T/out" | head -1))" ||
  fail "the job was not kept"
start_zevsim "$T/sim2.log" "$zevsim" --listen "$dead_addr" --jobs "$T/jobs2" || exit 1
pids+=("$sim")
# The scheduler retries it on its own (JobRetryInterval); releasing it saves the wait.
lp -i "$(lpstat -o KorvaDead | awk '{print $1; exit}')" -H resume || fail "lp -H resume"
t0=$SECONDS
wait_until 30 queue_empty KorvaDead
echo "     (printed $((SECONDS - t0)) s after the printer came up)"
sleep 0.3
[ "$(ls "$T/jobs2" | grep -c '^job-.*\.prn$')" = 1 ] && cmp -s "$T/job.prn" "$T/jobs2/job-0001.prn" &&
  ok "printed once when the printer answered again" || fail "unreachable printer: $(ls "$T/jobs2")"
stage

echo "== twenty jobs queued while the paper is out"
control paper-out
t0=$SECONDS
for i in $(seq -w 1 20); do
  { printf 'job %s\n' "$i"; head -c $((RANDOM * 4 + 1000)) /dev/urandom; } >"$T/twenty-$i.prn"
  lp -d KorvaDelin "$T/twenty-$i.prn" >/dev/null || fail "lp $i"
done
wait_until 20 has_reason "$printer_uri" media-empty-error || fail "no media-empty-error"
queued=$(lpstat -o KorvaDelin | wc -l)
# One of them is cut off part way, as by a printer that restarts: sent again whole.
control "drop-after 30000"
sleep 1
control paper-in
wait_until 60 queue_empty KorvaDelin || fail "the queue did not empty"
wait_until 10 jobs_done 24
took=$((SECONDS - t0))
arrived=0 in_order=1
for i in $(seq -w 1 20); do
  f=$(nth_job $((10#$i + 4)))
  if cmp -s "$T/twenty-$i.prn" "$f"; then arrived=$((arrived + 1)); else in_order=0; fi
done
complete=$(complete_jobs | wc -l)
partial=$(ls "$T/jobs" | grep -c 'partial')
echo "--- twenty jobs: $queued queued while the paper was out; the printer got $((complete - 4)) complete jobs" \
  "and $partial cut off (resent whole); $arrived of 20 arrived, each once and unchanged, in order: $in_order;" \
  "$took s from the first lp to the last job"
[ "$arrived" = 20 ] && [ "$in_order" = 1 ] && [ "$complete" = 24 ] &&
  ok "twenty jobs: all arrived once, in order" || fail "twenty jobs: $(ls "$T/jobs" | tr '\n' ' ')"
[ "$partial" = 1 ] && grep -q 'the whole job is sent again' "$T/server/log/error_log" &&
  ok "the cut-off job was sent again and the log says so" || fail "no resend seen ($partial cut off)"
stage

echo "== the print server: a second cupsd prints through the shared queue"
client=$(CUPSD_PRIVATE_LISTEN=$client_addr:$ipp_port "$repo/scripts/cupsd-private.sh" start "$T/client") ||
  { fail "the client cupsd did not start"; exit 1; }
export CUPS_SERVER=$T/client/cups.sock
remote_uri=ipp://$client_addr:$ipp_port/printers/Remote
lpadmin -p Remote -E -v "$printer_uri" -P "$repo/resources/cups/KorvaDelin.ppd" 2>"$T/err" ||
  { fail "client lpadmin"; cat "$T/err"; }
control paper-out
lp -d Remote "$T/job.prn" >/dev/null || fail "client lp"
t0=$SECONDS
wait_until 30 has_reason "$remote_uri" media-empty-error || fail "the client does not see media-empty-error"
echo "     (seen after $((SECONDS - t0)) s)"
attrs "$remote_uri" >"$T/ipp-client.txt"
echo "--- ipptool -tv $remote_uri get-printer-attributes.test (the client's queue, paper out):"
grep -E '^ *printer-(state|state-message|state-reasons) ' "$T/ipp-client.txt" | sed 's/^ */    /'
echo "---"
grep -q 'com.korvadelin-paper-not-loaded-error' "$T/ipp-client.txt" &&
  grep -q 'printer-state-message (textWithoutLanguage) = Paper is not loaded.$' "$T/ipp-client.txt" &&
  ok "the client's queue shows the server's reasons and message" || fail "client view"
control paper-in
t0=$SECONDS
wait_until 30 jobs_done 25 && cmp -s "$T/job.prn" "$(nth_job 25)" &&
  ok "the client's job went through the print server, unchanged" || fail "client job"
echo "     (arrived after $((SECONDS - t0)) s)"
wait_until 30 queue_empty Remote
echo "     (client queue empty after $((SECONDS - t0)) s)"
wait_until 10 lacks_reason "$remote_uri" media-empty-error && ok "the client's reasons are gone" ||
  fail "client reasons left: $(reasons_of "$remote_uri")"
stage
export CUPS_SERVER=$server_sock

echo "$fails failed ($((SECONDS - started)) s)"
[ "$fails" = 0 ]
