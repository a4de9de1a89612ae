#!/bin/sh
# The game imports only DLLs on the allow-list, and the check bites: a
# program that links xinput1_3.dll directly is refused, by name. The game
# also speaks to the debugger in UTF-16 (OutputDebugStringW).
#   imports_test.sh GAME.exe PLANTED.exe
set -eu
game=$1 planted=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check-windows-imports
fail() { echo "imports_test: $*" >&2; exit 1; }

"$check" "$game" || fail "the game imports a DLL outside the list"

out=$("$check" "$planted" 2>&1) && fail "the planted import of xinput1_3.dll went through: $out"
printf '%s\n' "$out" | grep -q "imports XINPUT1_3.dll, which is not on" ||
    fail "the refusal does not name the planted DLL: $out"

# (winpthreads imports the ANSI entry too, for its own use: the log's
# lines are checked on the debugger's side by the DebugOutput unit test.)
functions=$(x86_64-w64-mingw32-objdump -p "$game" | awk '/DLL Name:/ { next } NF == 3 && $2 ~ /^[0-9]+$/ { print $3 }')
printf '%s\n' "$functions" | grep -qx OutputDebugStringW || fail "the game does not call OutputDebugStringW"
echo "imports_test: the game's imports are all on the list; the planted one is refused" >&2
