#!/usr/bin/env bash
# What a Windows Installer package holds, without installing it: the summary names the
# architecture (x64 or Intel), every program and library inside is of that architecture only,
# and, given the certificate it was signed with, the package and every program and library in
# it carry a valid signature of that certificate.
# Usage: msi_contents_test.sh PACKAGE.msi [CERT.pem]
set -u
msi=$(realpath "$1") cert=${2:-}
name=$(basename "$msi" .msi)
arch=${name##*-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
case $arch in
  x64) template='x64;1033' want='PE32+ executable' other='^PE32 executable' ;;
  x86) template='Intel;1033' want='PE32 executable' other='^PE32\+ executable' ;;
  *) echo "msi_contents_test.sh: $msi is neither -x64.msi nor -x86.msi"; exit 2 ;;
esac

got=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
[ "$got" = "$template" ] && ok "$name: the summary says $template" || fail "$name: summary Template '$got'"

(cd "$tmp" && msiextract "$msi" >/dev/null) || fail "msiextract $name"
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  kind=$(file -b "$f")
  case $kind in "$want"*) ;; *) fail "$(basename "$f"): $kind" ;; esac
  echo "$kind" | grep -qE "$other" && fail "$(basename "$f") is of the other architecture"
  if [ -n "$cert" ]; then
    osslsigncode verify -CAfile "$cert" -in "$f" >"$tmp/verify" 2>&1 || { fail "$(basename "$f") not signed by $cert"; tail -3 "$tmp/verify"; }
  fi
done < <(find "$tmp" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ $n -ge 9 ] && ok "$name: $n programs and libraries, all $want" || fail "$name: only $n programs and libraries"
if [ -n "$cert" ]; then
  [ $fails = 0 ] && ok "$name: each program and library is signed"
  osslsigncode verify -CAfile "$cert" -in "$msi" >"$tmp/verify" 2>&1 && ok "$name: the package is signed" ||
    { fail "$name: the package's signature"; tail -3 "$tmp/verify"; }
fi
echo "$fails failed"
[ "$fails" = 0 ]
