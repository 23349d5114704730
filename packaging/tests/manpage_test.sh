#!/usr/bin/env bash
# A program's manual page says what the program says: every line of its --help (and of each
# subcommand's --help) appears in the page as man shows it, the page formats without a
# warning, and its NAME line gives whatis a summary.
# Usage: manpage_test.sh PROGRAM NAME PAGE.1.gz
set -u
program=$1 name=$2 page=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

[ -s "$page" ] || { echo "FAIL no page $page"; exit 1; }
zcat "$page" >"$tmp/page.1" || { echo "FAIL $page is not gzip"; exit 1; }
groff -man -Tutf8 -ww -z "$tmp/page.1" 2>"$tmp/warnings"
[ -s "$tmp/warnings" ] && { fail "groff warns:"; sed 's/^/  /' "$tmp/warnings"; } || ok "$name.1 formats without a warning"
whatis=$(lexgrog "$tmp/page.1" 2>&1)
summary=$("$program" --help | sed -n "1s/^$name - //p")
[ "$whatis" = "$tmp/page.1: \"$name - $summary\"" ] && ok "whatis: $name - $summary" || fail "lexgrog: $whatis"

# The page as a reader sees it, as one line with its blanks and line ends collapsed; each help
# line collapsed the same way must be found in it.
MANWIDTH=100000 man -E UTF-8 -l "$tmp/page.1" 2>/dev/null | col -b | tr -s ' \t\n' ' ' >"$tmp/shown"
help_of() { (exec -a "$name" "$program" "$@" --help); }
subs=$(help_of | awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1 } on && /^[^ ]/ { on = 0 }')
{ help_of | sed 1d; for sub in $subs; do help_of "$sub"; done; } >"$tmp/help"
# shellcheck disable=SC2016
verdict=$(awk '
  NR == FNR { shown = shown $0; next }
  { line = $0; gsub(/[ \t]+/, " ", line); sub(/^ /, "", line); sub(/ $/, "", line) }
  line == "" { next }
  { lines++; if (!index(shown, line)) { missing++; if (missing <= 5) print "  not in the page: " line } }
  END { print lines + 0, missing + 0 }' "$tmp/shown" "$tmp/help")
read -r lines missing <<<"$(printf '%s\n' "$verdict" | tail -1)"
printf '%s\n' "$verdict" | sed '$d'
[ "$lines" -gt 0 ] && [ "$missing" = 0 ] && ok "all $lines lines of the help of $name${subs:+ and its subcommands} are in the page" ||
  fail "$missing of $lines help lines are not in the page"

echo "$fails failed"
[ "$fails" = 0 ]
