#!/usr/bin/env bash
# The verdicts of scripts/wine-batch.sh, from a stand-in executable (fake_gtest.c) that prints
# what GoogleTest prints and then misbehaves as each case below tells it.
# Usage: run_test.sh FAKE [wine]
#   FAKE natively (the runner starts it through "env"), or with "wine" the Windows build of it,
#   started as the Windows tests are (scripts/wine-run.sh, under the prefix of ZEV_WINEPREFIX).
set -u
here=$(cd "$(dirname "$0")" && pwd)
batch=$here/../../scripts/wine-batch.sh
fake=$1
road=${2:-native}
tmp=$(mktemp -d)
fails=0
runner= g=
cleanup() {
  [ -n "$runner" ] && kill -KILL "$runner" 2>/dev/null
  [ -n "$g" ] && kill -KILL -- "-$g" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# How long a process may print nothing before it counts as hung: under Wine a start alone can
# take seconds on a busy machine.
if [ "$road" = native ]; then
  export ZEV_BATCH_LAUNCH=env
  quiet=3
else
  quiet=20
fi
# The grace time after the closing line is the runner's own (a crash report under Wine takes
# seconds) but where a scenario needs a short one.
export ZEV_BATCH_TIMEOUT=60

fail() { echo "FAIL $*"; fails=$((fails + 1)); }
ok() { echo "ok   $*"; }

# expect WANT NAME -- wine-batch.sh ARGS...: its exit code is WANT (0, or "fail" for any other);
# its output is in $tmp/out.
expect() {
  local want=$1 name=$2 rc=0
  shift 3
  bash "$batch" "$@" >"$tmp/out" 2>&1 || rc=$?
  if { [ "$want" = 0 ] && [ $rc = 0 ]; } || { [ "$want" = fail ] && [ $rc != 0 ]; }; then
    ok "$name"
  else
    fail "$name: exit $rc, wanted $want"
    sed 's/^/    /' "$tmp/out"
  fi
}
# says TEXT NAME: the last output holds TEXT.
says() {
  if tr -d '\r' <"$tmp/out" | grep -qF -- "$1"; then ok "$2"; else fail "$2: no \"$1\" in"; sed 's/^/    /' "$tmp/out"; fi
}
# within SECONDS COMMAND...: COMMAND succeeds within SECONDS.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.2; done
}
members() { ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/' | wc -l; }  # live ones
# Ended: no live process in the group (a zombie has ended; its reaping is its parent's business).
group_gone() { [ "$(members "$1")" = 0 ]; }

# scenario NAME SCRIPT: one batch run of the stand-in under SCRIPT, its results in $tmp/NAME.
scenario() {
  export ZEV_FAKE_GTEST=$2
  dir=$tmp/$1
  expect 0 "$1: the batch runs" -- run "$dir" "$fake"
}
verdict() {  # WANT NAME [CASE]: the run's verdict (EXE.run), or one case's
  if [ -n "${3:-}" ]; then
    expect "$1" "$2" -- case "$dir" "$fake" "--gtest_filter=$3" --gtest_also_run_disabled_tests
  else
    expect "$1" "$2" -- exit "$dir" "$fake"
  fi
}

# ---- a clean run, skips, a result line after output that left its line open ----
scenario clean "S.A=ok S.B=skip S.C=partial Inst/P.D/0=ok"
verdict 0 "clean: the run passes"
says "exited with 0" "clean: the run says how it ended"
verdict 0 "clean: an OK case passes" S.A
verdict 0 "clean: a skipped case passes" S.B
says "[  SKIPPED ] S.B" "clean: the skipped case shows its SKIPPED line (CTest's skip)"
verdict 0 "clean: a result line after an open line counts" S.C
verdict 0 "clean: a parameterised case that passed" Inst/P.D/0
# A filter that names several cases (a test of its own that runs a group again, elsewhere).
verdict 0 "clean: a filter of several cases, all passed or skipped" "S.A:S.B:Inst/P.D/0"

# ---- 1: every case passed, then the process crashed or exited non-zero ----
scenario crash_at_end "S.A=ok S.B=ok @end=crash"
verdict fail "crash after the closing line: the run fails"
says "after its closing line" "crash after the closing line: said so"
verdict 0 "crash after the closing line: the cases keep their own results" S.A
scenario exit3_at_end "S.A=ok @end=exit3"
verdict fail "exit 3 after the closing line: the run fails"
says "exited with 3" "exit 3 after the closing line: the code is shown"
# Wine's line of an unhandled exception and an exit code of 0 (its debugger's, without the
# crash dialog): a crash all the same.
scenario winecrash_at_end "S.A=ok @end=winecrash"
verdict fail "Wine's unhandled exception after the closing line, exit 0: the run fails"
says "unhandled exception" "Wine's unhandled exception after the closing line: said so"
# Ended by the runner itself after its closing line: the results stand, and it says so.
ZEV_BATCH_GRACE=1 scenario linger "S.A=ok @end=linger"
verdict 0 "a process that does not end after its closing line: the run passes"
says "ended by the runner" "a process that does not end after its closing line: said so"
verdict 0 "a process that does not end after its closing line: its cases stand" S.A

# Not ended after its closing line because Wine's debugger is still reporting its crash.
if [ "$road" = native ]; then
  ZEV_BATCH_GRACE=1 scenario debugger "S.A=ok @end=debugger"
  verdict fail "a crash report outlasting the grace time: the run fails"
  says "crashed after its closing line" "a crash report outlasting the grace time: said so"
fi

# ---- 2: a parameterised case failed in the batch (and would pass alone) ----
scenario param "S.A=ok Inst/P.C/0=failbatch S.D=ok"
verdict fail "a failed parameterised case fails" Inst/P.C/0
says "[  FAILED  ] Inst/P.C/0, where GetParam() = 4" "a failed parameterised case: its batch section is shown"
if grep -q "run alone" "$tmp/out"; then fail "a failed parameterised case was run again alone"; fi
verdict fail "a failed case: the run fails (GoogleTest's exit 1)"
says "failed cases: Inst/P.C/0" "a failed case: the run names it"
verdict 0 "after the failed parameterised case: the next case" S.D

# ---- 3: the process ended inside a case ----
scenario exit0 "S.A=ok S.B=exit0 S.C=ok"
verdict fail "exit(0) inside a case: the run fails"
says "before its closing line, inside S.B" "exit(0) inside a case: the run says where"
verdict fail "exit(0) inside a case: the case fails (alone it again prints no result line)" S.B
says "printed no result line of its own" "exit(0) inside a case: said so"
verdict 0 "exit(0) inside a case: a case not reached passes alone" S.C
verdict 0 "exit(0) inside a case: the case before it" S.A
scenario crash "S.A=ok S.B=crash S.C=ok"
verdict fail "a crash inside a case: the case fails alone too" S.B
verdict fail "a crash inside a case: the run fails"
verdict fail "a crash inside a case: a filter of several cases with it fails" "S.A:S.B"
scenario crash_in_batch "S.A=ok S.B=crashbatch"
verdict 0 "a crash only in company: the case passes alone" S.B
says "ended inside S.B" "a crash only in company: the case says the batch ended in it"
verdict fail "a crash only in company: the run fails"
verdict fail "a case the stand-in does not have: no result line of its own" S.Missing
# A crash inside a case whose report outlasts the quiet time (Wine's debugger on a busy
# machine): a crash, not a hang, so the case runs alone.
if [ "$road" = native ]; then
  ZEV_BATCH_TIMEOUT=$quiet scenario slow_report "S.A=ok S.B=debuggerbatch S.C=ok"
  verdict fail "a slow crash report inside a case: the run fails"
  says "crashed before its closing line, inside S.B" "a slow crash report inside a case: said so"
  verdict 0 "a slow crash report inside a case: the case runs alone, and passes there" S.B
  says "ended inside S.B" "a slow crash report inside a case: the case says the batch ended in it"
fi

# ---- the runner ends a process that hangs, and its child ----
ZEV_BATCH_TIMEOUT=$quiet scenario hung "S.A=ok S.B=hang S.C=ok"
g=$(cat "$dir/group")
verdict fail "a hung case fails" S.B
says "did not finish" "a hung case: said so"
verdict fail "a hung case: the run fails"
says "hung in S.B" "a hung case: the run says where"
within 5 group_gone "$g" && ok "a hung case: the process and its child are gone" ||
  fail "a hung case left $(members "$g") processes of group $g"

# ---- 4: stopping the runner ends the test's process group, children it started included ----
# start_hang MODE: the runner on a hanging case in the background; $g its group.
start_hang() {
  export ZEV_FAKE_GTEST="S.A=hang"
  rm -rf "$tmp/stop"
  # With job control, as under CTest, the runner does not start with SIGINT ignored.
  set -m
  if [ "$1" = run ]; then
    ZEV_BATCH_TIMEOUT=600 bash "$batch" run "$tmp/stop" "$fake" >"$tmp/out" 2>&1 &
    runner=$!
    within 60 test -s "$tmp/stop/group"
    g=$(cat "$tmp/stop/group" 2>/dev/null)
  else
    bash "$batch" case "$tmp/stop" "$fake" --gtest_filter=S.A >"$tmp/out" 2>&1 &
    runner=$!
    within 60 eval 'test -s "$tmp"/stop/solo.*/group'
    g=$(cat "$tmp"/stop/solo.*/group 2>/dev/null)
  fi
  set +m
  # The case has started its child: the group holds both.
  within 60 eval '[ "$(members "$g")" -ge 2 ]' || fail "$1: the hanging case did not start its child"
}
# CTest's timeout: the runner's process tree stopped, then killed, with SIGKILL.
kill_tree() {
  local p
  kill -STOP "$1" 2>/dev/null
  for p in $(pgrep -P "$1"); do kill_tree "$p"; done
  kill -KILL "$1" 2>/dev/null
}
for how in INT TERM tree; do
  for mode in run case; do
    start_hang $mode
    if [ "$how" = tree ]; then kill_tree "$runner"; else kill -"$how" "$runner"; fi
    wait "$runner" 2>/dev/null
    runner=
    if within 10 group_gone "$g"; then
      ok "$mode: stopping the runner ($how) ends the test's process group"
      if [ "$mode" = case ] && ! within 5 eval '! ls -d "$tmp"/stop/solo.* >/dev/null 2>&1'; then
        fail "case: the solo run's scratch folder stays after $how"
      fi
    else
      fail "$mode: after the runner was stopped ($how), group $g still holds: $(ps -o pid=,stat=,args= -g "$g" | tr '\n' ' ')"
      kill -KILL -- "-$g" 2>/dev/null
    fi
  done
done

echo "$fails failed"
[ "$fails" = 0 ]
