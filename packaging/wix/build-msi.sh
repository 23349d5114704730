#!/usr/bin/env bash
# One Windows Installer package from what `cmake --install --component` stages out of a
# mingw-w64 build: components Programs, DriverUI, Runtime and Development into the program
# folder (INSTALLDIR), Settings into %ALLUSERSPROFILE%\TOVRA\ZEV (SettingsFolder). wixl-heat
# lists the staged files; KorvaDelin.wxs adds the shortcuts, the Run entry, the script folder,
# the user's settings file and the upgrade rules; msibuild then adds what wixl has no element
# for (see "tables" below).
# Every program and library is signed before it is packed, and the package after (packaging/
# sign.sh: only when a certificate is given).
# Usage: build-msi.sh BUILD_DIR x64|x86 VERSION OUT.msi
set -euo pipefail
build=$1 arch=$2 version=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
case $arch in
  x64) win64=yes ;;
  x86) win64=no ;;
  *) echo "build-msi.sh: architecture x64 or x86, not $arch" >&2; exit 2 ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/zev-msi.XXXXXX")
trap 'rm -rf "$work" "$out.tmp"' EXIT
for c in Programs DriverUI Runtime Development; do
  cmake --install "$build" --prefix "$work/program" --component $c >/dev/null
done
cmake --install "$build" --prefix "$work/settings" --component Settings >/dev/null
mkdir -p "$work/empty"
: >"$work/empty/zev80Setting.Cnf"
find "$work/program" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | xargs -0 -r "$here/../sign.sh"

# Sorted, so that the same tree gives the same database.
heat() {  # heat DIR GROUP DIRECTORY-REF VAR
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    wixl-heat -p "" --var "var.$4" --component-group "$2" --directory-ref "$3" --win64
}
heat "$work/program" ProgramFiles INSTALLDIR ProgramDir >"$work/program.wxs"
heat "$work/settings/TOVRA/ZEV" SettingsFiles SettingsFolder SettingsDir >"$work/settings.wxs"
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
# wixl takes the files' sources relative to the folder it runs in.
(cd "$work" && wixl -a "$arch" -D Arch="$arch" -D Win64=$win64 -D Version="$version" \
  -D ProgramDir=program -D SettingsDir=settings/TOVRA/ZEV -D EmptySettings=empty/zev80Setting.Cnf \
  -o "$out.tmp" "$here/KorvaDelin.wxs" program.wxs settings.wxs)

# ---- tables: what wixl has no element for ----
sql() { msibuild "$out.tmp" -q "$1" >/dev/null || { echo "build-msi.sh: msibuild failed on: $1" >&2; exit 1; }; }
# The access lists (Windows Installer 5's MsiLockPermissionsEx, in SDDL), replacing what
# ProgramData would pass on (there any user may create files, and owns what they create):
#   the script folder: owner Administrators; SYSTEM and Administrators full control, Users
#   read and execute; not inherited (P), and passed on to what is made in it (OICI), so the
#   navigator's script copies get the same;
#   zev80Setting.Cnf: the same, and Users may change it (the plug-in writes it for them).
folder_sddl='O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'
settings_sddl='O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)'
printf '%s\t%s\t%s\t%s\t%s\r\n' MsiLockPermissionsEx LockObject Table SDDLText Condition s72 s72 s32 s0 S255 >"$work/lock.idt"
printf '%s\t%s\r\n' MsiLockPermissionsEx MsiLockPermissionsEx >>"$work/lock.idt"
printf '%s\t%s\t%s\t%s\t\r\n' ScriptFolderAccess SettingsFolder CreateFolder "$folder_sddl" \
  UserSettingsAccess UserSettingsFile File "$settings_sddl" >>"$work/lock.idt"
msibuild "$out.tmp" -i "$work/lock.idt" || { echo "build-msi.sh: cannot add the access lists" >&2; exit 1; }
# Removal takes what the navigator made: its copies of the registration scripts (the .bat
# and .ps1 files beside ZEVNavi.exe) in the script folder and the scripts' result logs in the
# program folder.
n=0
while IFS= read -r script; do
  n=$((n + 1))
  sql "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveScriptCopy$n', 'ScriptFolder', '$script', 'SettingsFolder', 2)"
done < <(cd "$work/program" && find . -maxdepth 1 -type f \( -iname '*.bat' -o -iname '*.ps1' \) | sed 's|^\./||' | LC_ALL=C sort)
[ $n -gt 0 ] || { echo "build-msi.sh: no registration scripts staged" >&2; exit 1; }
# The logs by their names (Wine's installer takes no wildcards); the queue step's begins with a
# blank.
n=0
for log in printui_result.log AddPrinterPort_result.log " AddPrnterName_net_result.log"; do
  n=$((n + 1))
  sql "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveResultLog$n', 'ScriptFolder', '$log', 'INSTALLDIR', 2)"
done
# The user's settings file is never replaced (NeverOverwrite, 128) and stays on removal
# (Permanent, 16).
attributes=$(msiinfo export "$out.tmp" Component | tr -d '\r' | awk -F'\t' '$1 == "UserSettings" { print $4 }')
[ -n "$attributes" ] || { echo "build-msi.sh: no UserSettings component" >&2; exit 1; }
sql "UPDATE \`Component\` SET \`Attributes\` = $((attributes | 16 | 128)) WHERE \`Component\` = 'UserSettings'"
# A rebuilt package of the same version (a new product code) replaces the installed one
# instead of installing beside it: the older-or-equal row includes its maximum (512).
row=$(msiinfo export "$out.tmp" Upgrade | tr -d '\r' | awk -F'\t' '$7 == "WIX_UPGRADE_DETECTED" { print $1, $3, $5 }')
read -r code max upgrade_attributes <<<"$row"
[ "$max" = "$version" ] || { echo "build-msi.sh: unexpected Upgrade row '$row'" >&2; exit 1; }
sql "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
sql "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$code', '$version', $((upgrade_attributes | 512)), 'WIX_UPGRADE_DETECTED')"

"$here/../sign.sh" "$out.tmp"
mv "$out.tmp" "$out"
