#!/usr/bin/env bash
# What a Windows Installer package holds, without installing it: the summary names the
# architecture (x64 or Intel), every program and library inside is of that architecture only;
# the access lists it gives %ALLUSERSPROFILE%\TOVRA\ZEV\ (where the navigator runs its scripts
# as administrator) and zev80Setting.Cnf, read back from its tables, let nobody but
# Administrators and SYSTEM change the folder and what is made in it; the user's settings file
# is never replaced nor removed; and, given the certificate it was signed with, the package and
# every program and library in it carry a valid signature of that certificate.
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

table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
# The installer's access lists (MsiLockPermissionsEx, SDDL): the script folder owned by
# Administrators, SYSTEM and Administrators full control, Users read and execute, nothing
# inherited from ProgramData and all of it passed on to what is made inside; the settings file
# the same, and Users may change it.
locks=$(table MsiLockPermissionsEx | awk -F'\t' '{ print $2 "|" $3 "|" $4 "|" $5 }' | LC_ALL=C sort)
want_locks="SettingsFolder|CreateFolder|O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)|
UserSettingsFile|File|O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)|"
[ "$locks" = "$want_locks" ] && ok "$name: the script folder's and the settings file's access lists" ||
  { fail "$name: access lists:"; echo "$locks" | sed 's/^/  /'; }
dirs=$(table Directory | awk -F'\t' '$1 == "SettingsFolder" || $1 == "TovraFolder" { print $1 "|" $2 "|" $3 }' | LC_ALL=C sort)
[ "$dirs" = $'SettingsFolder|TovraFolder|ZEV\nTovraFolder|CommonAppDataFolder|TOVRA' ] &&
  ok "$name: the folder they lock is %ALLUSERSPROFILE%\\TOVRA\\ZEV" || fail "$name: folders: $dirs"
table CreateFolder | grep -qx $'SettingsFolder\tScriptFolder' || fail "$name: the script folder is not created with its list"
[ "$(table File | awk -F'\t' '$1 == "UserSettingsFile" { print $2 "|" $3 }')" = "UserSettings|zev80Setting.Cnf" ] ||
  fail "$name: no zev80Setting.Cnf for its list"
attributes=$(table Component | awk -F'\t' '$1 == "UserSettings" { print $3 "|" $4 }')
[ "${attributes%%|*}" = SettingsFolder ] && [ $((${attributes#*|} & 16)) = 16 ] && [ $((${attributes#*|} & 128)) = 128 ] &&
  ok "$name: zev80Setting.Cnf is never replaced nor removed" || fail "$name: UserSettings component '$attributes'"
# What removal takes that no component installed: the navigator's script copies and the
# scripts' result logs.
removes=$(table RemoveFile | awk -F'\t' '$3 != "" { print $4 "|" $3 "|" $5 }' | LC_ALL=C sort | tr '\n' ';')
want_removes="INSTALLDIR| AddPrnterName_net_result.log|2;INSTALLDIR|AddPrinterPort_result.log|2;INSTALLDIR|printui_result.log|2;SettingsFolder|AddPrinterName_net.bat|2;SettingsFolder|AddPrinterName_net.ps1|2;SettingsFolder|AddPrinterPort.bat|2;SettingsFolder|AddPrinterPort.ps1|2;SettingsFolder|printui_dll_net.bat|2;SettingsFolder|prnport_vbs_Port.bat|2;"
[ "$removes" = "$want_removes" ] && ok "$name: removal takes the script copies and the result logs" ||
  fail "$name: RemoveFile rows: $removes"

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
