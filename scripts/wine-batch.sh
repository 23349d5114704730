#!/usr/bin/env bash
# Runs a Windows GoogleTest executable once under Wine for all its cases, then answers CTest's
# per-case tests from that one run, so the Windows stage pays one Wine start per executable
# instead of one per case while every case keeps its own result.
#
#   wine-batch.sh run DIR EXE [ARGS...]   run every case of EXE, record each case's result in DIR
#                                         (CTest's EXE.batch, which the other tests of EXE need)
#   wine-batch.sh exit DIR EXE            the verdict on how that process ended (CTest's EXE.run)
#   wine-batch.sh case DIR EXE ARGS...    CTest's command for one case (--gtest_filter=S.C) or
#                                         for listing the cases (--gtest_list_tests)
#
# A case's verdict is the result line it printed in the batch. A case without one (the process
# ended or hung inside it, or never reached it) runs alone, and passes only with its own OK or
# SKIPPED line and exit code 0, so a crash is charged to the case that caused it.
# EXE.run passes only when the process printed its closing line and exited with 0, or when it
# printed its closing line but did not end (a Wine thread or handle left behind, not Wine's
# debugger reporting a crash) and was ended here after ZEV_BATCH_GRACE seconds (default 20):
# it says so, and the results stand. A run that prints nothing for ZEV_BATCH_TIMEOUT seconds
# (default 300, a case's own time limit) before its closing line is ended, and the case it was
# in fails as hung.
# Every test process runs in a process group of its own, which is ended when the runner is
# stopped (Ctrl-C, CTest's timeout), processes the test started through Wine included.
# ZEV_BATCH_LAUNCH names what runs EXE (default scripts/wine-run.sh; the runner's own tests
# run native stand-ins with "env").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1 dir=$2 exe=$3
shift 3
grace=${ZEV_BATCH_GRACE:-20}
limit=${ZEV_BATCH_TIMEOUT:-300}
launch=${ZEV_BATCH_LAUNCH:-$here/wine-run.sh}
name=$(basename "$exe")

# ---- the test process's own process group ----
group= marker= scratch=
# start_group LOG MARKER SCRATCH COMMAND...: COMMAND in a new session (so a process group of its
# own), its output into LOG; the group's id in $group. MARKER is a file that stands while the
# runner answers for the group; SCRATCH (or "") a folder to remove if the runner is stopped.
start_group() {
  local log=$1
  marker=$2 scratch=$3
  shift 3
  ZEV_WINE_DIRECT=1 setsid "$@" </dev/null >"$log" 2>&1 &
  group=$!
  # CTest's timeout kills the runner's process tree with SIGKILL, which no trap sees, and Wine
  # starts a test's own child processes outside that tree. A guard outside the tree ends the
  # group once the runner is gone while MARKER still stands.
  : >"$marker"
  # It ends the group again until nothing is left in it: a process Wine was starting as the
  # group was killed can still join it.
  ( setsid bash -c 'while kill -0 "$1" 2>/dev/null; do kill -0 -- "-$2" 2>/dev/null || exit 0; sleep 1; done
      [ -e "$3" ] || exit 0
      for _ in $(seq 40); do
        kill -KILL -- "-$2" 2>/dev/null || break; sleep 0.25
        ps -eo pgid=,stat= | awk -v g="$2" '\''$1 == g && $2 !~ /^Z/ { n++ } END { exit !n }'\'' || break
      done
      [ -z "$4" ] || rm -rf -- "$4"' guard "$$" "$group" "$marker" "$scratch" \
      </dev/null >/dev/null 2>&1 & )
  trap 'stop_group INT 130' INT
  trap 'stop_group TERM 143' TERM
  trap 'stop_group HUP 129' HUP
}
stop_group() {  # SIGNAL EXIT_CODE: the runner is being stopped
  trap - INT TERM HUP
  end_group
  [ -z "$scratch" ] || rm -rf -- "$scratch"
  echo "wine-batch: $name: stopped by SIG$1; its process group ended" >&2
  exit "$2"
}
# Whether Wine's debugger is in the group: it is reporting a crash.
reporting_crash() { pgrep -g "$group" -f '^winedbg' >/dev/null 2>&1; }
# Whether GROUP still has a live process (a zombie has ended: only its parent's wait is left).
group_alive() { ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { n++ } END { exit !n }'; }
end_group() {  # until no live process is left in the group (at most 10 s)
  local i
  for i in $(seq 40); do
    kill -KILL -- "-$group" 2>/dev/null || return 0
    sleep 0.25
    group_alive "$group" || return 0
  done
}
# wait_group: $rc, the exit code of the group's first process once it has ended. The guard
# stands down: what the process left running in its group is Wine's own (its services, shared
# by the next processes).
wait_group() {
  rc=0
  wait "$group" 2>/dev/null || rc=$?
  rm -f "$marker"
  trap - INT TERM HUP
}

# index LOG: one line per case "RESULT NAME FIRST LAST" (the first and last line of its section
# in LOG). RESULT is ok, failed or skipped from the case's own result line; noresult when the
# next case began without one; unfinished when the output ended inside the case. A result line
# may follow output that did not end its line; a parameterised case's name is followed by
# ", where GetParam() = ..." on its FAILED line. Wine's console ends lines with CR LF.
index() {
  awk '
    function verdict(marker, result,   at, rest) {
      at = index($0, marker)
      if (at == 0) return 0
      rest = substr($0, at + length(marker))
      split(rest, f, /[ ,]/)
      if (f[1] != open) return 0
      print result, open, first, NR
      open = ""
      return 1
    }
    { sub(/\r$/, "") }
    /^\[ RUN      \] / {
      if (open != "") print "noresult", open, first, NR - 1
      open = $4; first = NR; next
    }
    open != "" && (verdict("[       OK ] ", "ok") || verdict("[  FAILED  ] ", "failed") ||
                   verdict("[  SKIPPED ] ", "skipped")) { next }
    END { if (open != "") print "unfinished", open, first, NR }
  ' "$1"
}
closing_re='^\[==========\] .* ran\.'
crash_re='wine: Unhandled '

case "$mode" in
run)
  rm -rf "$dir"
  mkdir -p "$dir"
  log=$dir/log
  : >"$log"
  start_group "$log" "$dir/armed" "" "$launch" "$exe" --gtest_color=no "$@"
  echo "$group" >"$dir/group"
  quiet_since=$SECONDS size=0 closed_at= status=
  while kill -0 "$group" 2>/dev/null; do
    now_size=$(stat -c %s "$log")
    if [ "$now_size" != "$size" ]; then size=$now_size quiet_since=$SECONDS; fi
    if [ -z "$closed_at" ] && grep -aq "$closing_re" "$log"; then
      closed_at=$SECONDS
    fi
    if [ -n "$closed_at" ] && [ $((SECONDS - closed_at)) -ge "$grace" ]; then
      # Wine's debugger in the group: the process crashed after its results (a slow crash
      # report, not a thread left behind).
      if reporting_crash; then
        echo "wine-batch: $name crashed after its closing line (Wine's debugger was still reporting it after ${grace} s); ended by the runner" >>"$dir/notes"
        status=crashed
      else
        echo "wine-batch: $name printed its results but did not end within ${grace} s; ended by the runner" >>"$dir/notes"
        status=ended
      fi
      break
    fi
    if [ -z "$closed_at" ] && [ $((SECONDS - quiet_since)) -ge "$limit" ]; then
      # The case crashed and its report is slow (a busy machine): it runs alone like any
      # other case that ended the process.
      if reporting_crash; then
        echo "wine-batch: $name crashed before its closing line (Wine's debugger was still reporting it after ${limit} s); ended by the runner" >>"$dir/notes"
        status=crashed
      else
        echo "wine-batch: $name printed nothing for ${limit} s before its closing line; ended by the runner" >>"$dir/notes"
        status=hung
      fi
      break
    fi
    sleep 0.2
  done
  [ -n "$status" ] && end_group
  wait_group
  index "$log" >"$dir/index"
  [ "$status" = hung ] && sed -i 's/^unfinished /hung /' "$dir/index"
  # Wine's own line of an unhandled exception: a crash, whatever exit code the debugger left.
  if [ -z "$status" ] && tr -d '\r' <"$log" | grep -aq "$crash_re"; then
    echo "wine-batch: $name crashed (Wine reported an unhandled exception); exit $rc" >>"$dir/notes"
    status=crashed
  fi
  echo "$rc ${status:-exited}" >"$dir/exit"
  [ -f "$dir/notes" ] && cat "$dir/notes"
  count() { grep -c "^$1 " "$dir/index" || true; }
  echo "wine-batch: $name: $(count ok) passed, $(count failed) failed, $(count skipped) skipped," \
       "$(($(count unfinished) + $(count hung) + $(count noresult))) without a result; exit $rc"
  # The cases and EXE.run give the verdicts; this fails only when the process could not start.
  grep -aq '^\[==========\] Running ' "$log" || { cat "$log"; exit 1; }
  exit 0
  ;;
exit)
  if [ ! -f "$dir/exit" ]; then
    echo "wine-batch: $name: no record of its run in $dir"
    exit 1
  fi
  read -r rc status <"$dir/exit"
  [ -f "$dir/notes" ] && cat "$dir/notes"
  closed=
  grep -aq "$closing_re" "$dir/log" && closed=1
  read -r _ inside _ _ < <(grep -E '^(unfinished|hung) ' "$dir/index" || true) || true
  if [ "$status" = ended ]; then
    echo "wine-batch: $name printed its closing line and was ended by the runner; its results stand"
    exit 0
  fi
  if [ "$rc" = 0 ] && [ -n "$closed" ] && [ "$status" != crashed ]; then
    echo "wine-batch: $name printed its closing line and exited with 0"
    exit 0
  fi
  failed=$(awk '$1 == "failed" { printf " %s", $2 }' "$dir/index")
  if [ "$status" = crashed ] && [ -n "$closed" ]; then
    echo "wine-batch: $name crashed after its closing line"
  elif [ "$status" = crashed ]; then
    echo "wine-batch: $name crashed before its closing line${inside:+, inside $inside}"
  elif [ "$status" = hung ]; then
    echo "wine-batch: $name hung${inside:+ in $inside} and was ended by the runner"
  elif [ -z "$closed" ]; then
    echo "wine-batch: $name ended with exit $rc before its closing line${inside:+, inside $inside}"
  elif [ -n "$failed" ]; then
    echo "wine-batch: $name exited with $rc; failed cases:$failed"
  else
    echo "wine-batch: $name exited with $rc after its closing line, with no failed case"
  fi
  echo "--- the end of its output:"
  tr -d '\r' <"$dir/log" | tail -n 15
  exit 1
  ;;
case)
  filter=
  for a in "$@"; do
    case "$a" in
      --gtest_filter=*) filter=${a#--gtest_filter=} ;;
    esac
  done
  if [ -z "$filter" ]; then
    exec "$launch" "$exe" "$@"
  fi
  result=
  if [ -f "$dir/index" ]; then
    read -r result first last < <(awk -v n="$filter" '$2 == n { print $1, $3, $4; exit }' "$dir/index") || true
  fi
  case "$result" in
    ok|skipped) sed -n "${first},${last}p" "$dir/log"; exit 0 ;;
    failed) sed -n "${first},${last}p" "$dir/log"; exit 1 ;;
    hung)
      sed -n "${first},${last}p" "$dir/log"
      echo "wine-batch: $filter did not finish; the run was ended"
      exit 1 ;;
    noresult)
      sed -n "${first},${last}p" "$dir/log"
      echo "wine-batch: $filter printed no result line before the next case began"
      exit 1 ;;
  esac
  # Not reached in the batch, or the process ended inside it: run it alone.
  [ "$result" = unfinished ] &&
    echo "wine-batch: the batch's process ended inside $filter (exit $(cut -d' ' -f1 "$dir/exit")); run alone:"
  mkdir -p "$dir"
  solo=$(mktemp -d "$dir/solo.XXXXXX")
  start_group "$solo/log" "$solo/armed" "$solo" "$launch" "$exe" "$@"
  echo "$group" >"$solo/group"
  wait_group
  cat "$solo/log"
  case "$filter" in
    *[*?:]* | -*)
      # A pattern names no single case: the run passes with exit 0, its closing line, some
      # case that passed and none that failed.
      index "$solo/log" >"$solo/index"
      if [ "$rc" = 0 ] && ! tr -d '\r' <"$solo/log" | grep -aq "$crash_re" && tr -d '\r' <"$solo/log" | grep -q '^\[==========\] .* ran\.' &&
         grep -q '^ok ' "$solo/index" && ! grep -q '^failed ' "$solo/index"; then
        rm -rf "$solo"; exit 0
      fi
      rm -rf "$solo"
      echo "wine-batch: the cases of $filter did not all pass, or the run did not end with its closing line and 0 (exit $rc)"
      [ "$rc" = 0 ] && exit 1
      exit "$rc" ;;
  esac
  read -r own _ < <(index "$solo/log" | awk -v n="$filter" '$2 == n { print $1; exit }') || true
  crashed=
  tr -d '\r' <"$solo/log" | grep -aq "$crash_re" && crashed=1
  rm -rf "$solo"
  if [ -n "$crashed" ]; then
    echo "wine-batch: $filter: the process crashed (Wine reported an unhandled exception; exit $rc)"
    [ "$rc" = 0 ] && exit 1
    exit "$rc"
  fi
  if [ "$rc" = 0 ] && { [ "${own:-}" = ok ] || [ "${own:-}" = skipped ]; }; then exit 0; fi
  if [ "${own:-}" = ok ] || [ "${own:-}" = skipped ]; then
    echo "wine-batch: $filter printed its result but the process exited with $rc"
  elif [ "${own:-}" != failed ]; then
    echo "wine-batch: $filter printed no result line of its own (exit $rc)"
  fi
  [ "$rc" = 0 ] && exit 1
  exit "$rc"
  ;;
*)
  echo "usage: wine-batch.sh run|exit|case DIR EXE [ARGS...]" >&2
  exit 2 ;;
esac
