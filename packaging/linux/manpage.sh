#!/usr/bin/env bash
# The manual page of a program, made from its own --help (and, for a program with
# subcommands, from each subcommand's --help), so that the page says what the program says.
# Usage: manpage.sh PROGRAM NAME VERSION OUT.1.gz
#   PROGRAM  the built program; NAME its installed name; OUT the page, compressed as Debian
#   installs it. The page's date is the last commit's, so the same sources give the same page.
# The help texts are CLI11's: "Usage:" lines, headings ending in ":", and entries of two
# leading blanks, a name and a description (on the same line after two blanks, or on the
# lines below it, indented deeper).
set -eu
program=$1 name=$2 version=$3 out=$4
date=$(git -C "$(dirname "$0")" log -1 --format=%cs 2>/dev/null || date +%F)

# The program's help as it prints it when called by its installed name.
help_of() { (exec -a "$name" "$program" "$@" --help); }

# Roff from one help text: entries become tagged paragraphs, everything else plain
# paragraphs. No hyphenation and left-aligned, so that every word reads as printed.
to_roff() {
  awk '
    function esc(s) {
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      if (s ~ /^[.\047]/) s = "\\&" s
      return s
    }
    function flush_entry() {
      if (tag == "") return
      print ".TP"
      print ".B " esc(tag)
      print (desc == "" ? "\\&" : esc(desc))
      tag = ""; desc = ""
    }
    /^$/ { flush_entry(); next }
    /^  [^ ]/ {
      flush_entry()
      line = substr($0, 3)
      at = match(line, /  +/)
      if (at) { tag = substr(line, 1, at - 1); desc = substr(line, at + RLENGTH) }
      else { tag = line; desc = "" }
      next
    }
    /^      +[^ ]/ && tag != "" {
      sub(/^ +/, "")
      desc = (desc == "" ? $0 : desc " " $0)
      next
    }
    { flush_entry(); print ".PP"; print esc($0) }
    END { flush_entry() }
  '
}

page() {
  local top summary upper subcommands sub
  top=$(help_of)
  summary=$(printf '%s\n' "$top" | sed -n "1s/^$name - //p")
  [ -n "$summary" ] || { echo "manpage.sh: the first line of $name --help is not \"$name - SUMMARY\"" >&2; return 1; }
  upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
  printf '.TH %s 1 "%s" "%s %s" "User Commands"\n' "$upper" "$date" "$name" "$version"
  printf '.nh\n.ad l\n'
  printf '.SH NAME\n%s \\- %s\n' "$name" "$(printf '%s' "$summary" | sed 's/\\/\\e/g; s/-/\\-/g')"
  printf '.SH DESCRIPTION\n'
  printf '%s\n' "$top" | sed 1d | to_roff
  # Each subcommand listed under "Subcommands:", with its own help.
  subcommands=$(printf '%s\n' "$top" |
    awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1 } on && /^[^ ]/ { on = 0 }')
  if [ -n "$subcommands" ]; then
    printf '.SH COMMANDS\n'
    for sub in $subcommands; do
      printf '.SS "%s %s"\n' "$name" "$sub"
      help_of "$sub" | to_roff
    done
  fi
}

trap 'rm -f "$out.tmp"' EXIT
page >"$out.tmp"
gzip -9n <"$out.tmp" >"$out"
