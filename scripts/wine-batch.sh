#!/usr/bin/env bash
# Runs a Windows GoogleTest executable once under Wine for all its cases, then answers CTest's
# per-case tests from that one run, so the Windows stage pays one Wine start per executable
# instead of one per case while every case keeps its own result.
#
#   wine-batch.sh run DIR EXE [ARGS...]   run every case of EXE, record each case's result in DIR
#   wine-batch.sh case DIR EXE ARGS...    CTest's command for one case (--gtest_filter=S.C) or
#                                         for listing the cases (--gtest_list_tests)
#
# A case without a recorded result (the run crashed or hung before reaching it) runs alone, so a
# crash is charged to the case that caused it. A run that printed its closing line but whose
# process does not end (a Wine thread or handle left behind) is ended after a grace time: its
# results stand. A run that prints nothing for ZEV_BATCH_TIMEOUT seconds (default 300, a case's
# own time limit) before its closing line is ended, and the case it was in fails as hung.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1 dir=$2 exe=$3
shift 3
grace=${ZEV_BATCH_GRACE:-20}
limit=${ZEV_BATCH_TIMEOUT:-300}

case "$mode" in
run)
  rm -rf "$dir"
  mkdir -p "$dir"
  log=$dir/log
  : >"$log"
  # Its own process group, so the whole run can be ended at once.
  ZEV_WINE_DIRECT=1 setsid "$here/wine-run.sh" "$exe" --gtest_color=no "$@" >"$log" 2>&1 &
  pid=$!
  quiet_since=$SECONDS size=0 closed_at= status=
  while kill -0 "$pid" 2>/dev/null; do
    now_size=$(stat -c %s "$log")
    if [ "$now_size" != "$size" ]; then size=$now_size quiet_since=$SECONDS; fi
    if [ -z "$closed_at" ] && grep -aq '^\[==========\] .* ran\.' "$log"; then
      closed_at=$SECONDS
    fi
    if [ -n "$closed_at" ] && [ $((SECONDS - closed_at)) -ge "$grace" ]; then
      echo "wine-batch: $(basename "$exe") printed its results but did not end within ${grace} s; ended" >>"$dir/notes"
      status=ended
      break
    fi
    if [ -z "$closed_at" ] && [ $((SECONDS - quiet_since)) -ge "$limit" ]; then
      echo "wine-batch: $(basename "$exe") printed nothing for ${limit} s before its closing line; ended" >>"$dir/notes"
      status=hung
      break
    fi
    sleep 0.2
  done
  if [ -n "$status" ]; then
    kill -KILL -- "-$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null && rc=0 || rc=$?
  # One line per case: result, first and last line of its section in the log.
  # Wine's console ends lines with CR LF.
  awk '
    { sub(/\r$/, "") }
    /^\[ RUN      \] / { name = $4; first = NR; next }
    name != "" && /^\[       OK \] / && $4 == name { print "ok", name, first, NR; name = ""; next }
    name != "" && /^\[  FAILED  \] / && $4 == name { print "failed", name, first, NR; name = ""; next }
    name != "" && /^\[  SKIPPED \] / && $4 == name { print "skipped", name, first, NR; name = ""; next }
    END { if (name != "") print "unfinished", name, first, NR }
  ' "$log" >"$dir/index"
  [ "$status" = hung ] && sed -i 's/^unfinished /hung /' "$dir/index"
  echo "$rc" >"$dir/exit"
  [ -f "$dir/notes" ] && cat "$dir/notes"
  echo "wine-batch: $(basename "$exe"): $(grep -c '^ok ' "$dir/index" || true) passed," \
       "$(grep -c '^failed ' "$dir/index" || true) failed," \
       "$(grep -c '^skipped ' "$dir/index" || true) skipped, exit $rc"
  # The cases report their own failures; the run itself fails only when it could not start.
  grep -aq '^\[==========\] Running ' "$log" || { cat "$log"; exit 1; }
  exit 0
  ;;
case)
  filter=
  for a in "$@"; do
    case "$a" in
      --gtest_filter=*) filter=${a#--gtest_filter=} ;;
    esac
  done
  if [ -z "$filter" ] || [ ! -f "$dir/index" ]; then
    exec "$here/wine-run.sh" "$exe" "$@"
  fi
  read -r result first last < <(awk -v n="$filter" '$2 == n { print $1, $3, $4; exit }' "$dir/index") || true
  case "${result:-}" in
    ok|skipped) sed -n "${first},${last}p" "$dir/log"; exit 0 ;;
    failed) sed -n "${first},${last}p" "$dir/log"; exit 1 ;;
    hung)
      sed -n "${first},${last}p" "$dir/log"
      echo "wine-batch: $filter did not finish; the run was ended"
      exit 1 ;;
    *)
      # Not reached, or the process died inside it: run it alone.
      exec "$here/wine-run.sh" "$exe" "$@" ;;
  esac
  ;;
*)
  echo "usage: wine-batch.sh run|case DIR EXE [ARGS...]" >&2
  exit 2 ;;
esac
