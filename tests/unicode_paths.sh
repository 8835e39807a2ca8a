#!/usr/bin/env bash
# Paths with characters beyond ASCII, as input, as output, in place and in messages:
# the files are found and written under those names, and a message shows the path
# as it was passed. Usage: unicode_paths.sh TOVRIN    (exit 0 pass, 1 fail)
set -u
tovrin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Emulators take the command line's bytes as text in the locale's encoding.
export LC_ALL=C.UTF-8

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

name='Ünïcødé 名前 😀.java'
printf 'class K {\n    static final int MAX = 0x10;\n    int a = MAX;\n}\n' >"$name"
printf 'class K {\n    int a = 0x10;\n}\n' >expected

"$tovrin" "$name" "out $name" >/dev/null || fail "status $? to a new file"
cmp -s "out $name" expected || fail "out $name differs"

cp "$name" "copy $name"
"$tovrin" "copy $name" "copy $name" >/dev/null || fail "status $? in place"
cmp -s "copy $name" expected || fail "copy $name differs after an in-place run"

"$tovrin" "missing $name" out.java >stdout
[ "$(cat stdout)" == "Can not find file:missing $name" ] || fail "message: $(cat stdout)"

left=$(ls -A | sort | tr '\n' '|')
want=$(printf '%s\n' "$name" "out $name" "copy $name" expected stdout | sort | tr '\n' '|')
[ "$left" == "$want" ] || fail "files left: $left"
[ "$failures" -eq 0 ]
