# Shared by the zevctl shell tests. The caller sets $CHECK_DIR (a scratch folder) and fails=0.
# check WANT_RC NAME -- command...: runs the command, keeps its stdout and stderr in
# $CHECK_DIR/out and $CHECK_DIR/err, and counts a failure when the exit code differs.
check() {
  local want=$1 name=$2; shift 3
  "$@" >"$CHECK_DIR/out" 2>"$CHECK_DIR/err"
  local rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, wanted $want"
    sed 's/^/  out: /' "$CHECK_DIR/out"; sed 's/^/  err: /' "$CHECK_DIR/err"
    fails=$((fails + 1))
  else
    echo "ok   $name"
  fi
}
