#!/usr/bin/env bash
# check-windows-installer.sh SETUP VERSION SCREENSHOTS: checks the installer
# SETUP of VERSION as a
# Windows user meets it, under Wine in a prefix of its own: a silent install
# for the current user (no administrator rights asked for) puts the programs,
# README.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt and the uninstaller into
# %LOCALAPPDATA%\Programs\wordbench, a shortcut into the user's Start menu
# and an entry under Apps / Add or remove programs (name, version, publisher,
# icon, uninstaller); the program started from there, on a private display,
# shows Form1 (screenshot into the folder SCREENSHOTS) and ends when it is
# closed; a silent uninstall leaves none of it behind.
# pass only prints and cannot fail, so "test && pass || fail" is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# shellcheck source=report.sh
. "$source_dir/tests/package/report.sh"
require_tools file strings wineserver
setup=$1 version=$2 screens=$3

case $(file -b "$setup") in
    "PE32+ executable (GUI) x86-64"*) pass "$(basename "$setup") is a 64-bit Windows program" ;;
    *) fail "$(basename "$setup") is not a 64-bit Windows program: $(file -b "$setup")" ;;
esac

# Windows asks for administrator rights when the manifest says so; this
# installer's must not. Every match is kept and the first taken: head leaving
# after one line would end sed by SIGPIPE when there were more, and with it the
# script.
levels=$(strings "$setup" | sed -n 's/.*requestedExecutionLevel level="\([A-Za-z]*\)".*/\1/p')
level=${levels%%$'\n'*}
[ "$level" = asInvoker ] && pass "$(basename "$setup") runs with the user's rights (asInvoker)" \
    || fail "$(basename "$setup") asks to run as '${level:-nothing declared}', not asInvoker"

make_tempdir work
export WINEPREFIX=$work/wineprefix
# Wine would otherwise turn the Start-menu shortcut into a menu entry of this
# machine's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine() { "$source_dir/cmake/wine-run.sh" "$WINEPREFIX" "$@"; }
# Wine's processes of this prefix, the installer's and uninstaller's
# included, have all ended within SECONDS.
wine_settles() { timeout "$1" wineserver -w; }
at_exit wineserver -k
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\wordbench'

wine "$setup" /S || fail "the silent install ended with status $?"
wine_settles 120 || fatal "Wine still runs 120 s after the silent install"

# The user's folders, as the prefix has them.
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -print -quit)
[ -n "$user_dir" ] || fatal "no user folder in the Wine prefix"
install_dir=$user_dir/AppData/Local/Programs/wordbench
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/wordbench.lnk"
expected=(LICENSE.txt THIRD-PARTY-NOTICES.txt Uninstall.exe wordbench.exe)
[ -f "$source_dir/README.md" ] && expected+=(README.txt)
[ "${WORDBENCH_HAVE_BENCH:-TRUE}" = TRUE ] && expected+=(wordbench-bench.exe)
if [ -d "$install_dir" ]; then
    listing=$(cd "$install_dir" && find . -type f | sed 's|^\./||' | sort)
    [ "$listing" = "$(printf '%s\n' "${expected[@]}" | sort)" ] \
        && pass "installed into %LOCALAPPDATA%\\Programs\\wordbench: ${expected[*]}" \
        || fail "the install folder holds: $(tr '\n' ' ' <<<"$listing"), not ${expected[*]}"
else
    fail "nothing installed into $install_dir"
fi
[ -f "$shortcut" ] && pass "Start-menu shortcut wordbench.lnk" || fail "no Start-menu shortcut $shortcut"
grep -qa 'wordbench.exe' "$shortcut" 2>/dev/null && pass "the shortcut points at wordbench.exe" \
    || fail "the shortcut does not name wordbench.exe"

# The Apps / Add or remove programs entry, as reg prints it.
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' || true)
registry_value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$entry"; }
# check_value NAME PATTERN: the entry's value NAME matches the glob PATTERN.
check_value() {
    local value
    value=$(registry_value "$1")
    # shellcheck disable=SC2053 # a pattern
    [[ $value == $2 ]] && pass "Apps entry $1: $value" || fail "Apps entry $1 is '$value', not $2"
}
check_value DisplayName wordbench
check_value DisplayVersion "$version"
check_value Publisher "the wordbench developers"
check_value DisplayIcon '*\\Programs\\wordbench\\wordbench.exe'
check_value UninstallString '"*\\Programs\\wordbench\\Uninstall.exe"'
check_value QuietUninstallString '"*\\Programs\\wordbench\\Uninstall.exe" /S'
check_value InstallLocation '*\\Programs\\wordbench'

# Started from where it was installed, as the shortcut starts it.
if scenarios windows-wine --wine-run="$source_dir/cmake/wine-run.sh" --prefix="$WINEPREFIX" \
        --bin-dir="$install_dir" --shots="$screens"; then
    pass "the installed wordbench.exe shows Form1 under Wine and ends when it is closed"
else
    fail "the installed wordbench.exe under Wine"
fi
wine_settles 60 || fail "Wine still runs 60 s after the installed program ended"

# The uninstaller copies itself away and returns at once; the copy removes
# the rest, and Wine settles when it has.
if [ -f "$install_dir/Uninstall.exe" ]; then
    wine "$install_dir/Uninstall.exe" /S || fail "the silent uninstall ended with status $?"
    wine_settles 120 || fatal "Wine still runs 120 s after the silent uninstall"
fi
left=$(find "$install_dir" 2>/dev/null || true)
[ -z "$left" ] && pass "the uninstaller removed the install folder" \
    || fail "left after uninstalling: $(tr '\n' ' ' <<<"$left")"
[ ! -e "$shortcut" ] && pass "the uninstaller removed the shortcut" || fail "the shortcut is still there"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the Apps entry $uninstall_key is still there"
else
    pass "the uninstaller removed the Apps entry"
fi
summary
