#!/usr/bin/env bash
# Runs tovrin on one fixture folder and compares what it did, byte for byte.
#
# A fixture holds:
#   input.java       copied to In.java in an empty working folder (optional)
#   args             the arguments, one per line (default: In.java Out.java)
#   expected.stdout  standard output (an absent file means empty)
#   expected.java    Out.java afterwards; when absent, Out.java must not exist
#   expected.status  the exit status (default 0)
#   env              variables to set for the run, NAME=VALUE one per line (optional)
#   expected.stderr  standard error (when absent, standard error is not compared)
set -u
tovrin=$1
fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
[ -f "$fixture/input.java" ] && cp "$fixture/input.java" "$work/run/In.java"
args=(In.java Out.java)
if [ -f "$fixture/args" ]; then
    args=()
    while IFS= read -r arg || [ -n "$arg" ]; do args+=("$arg"); done <"$fixture/args"
fi

variables=()
if [ -f "$fixture/env" ]; then
    while IFS= read -r variable || [ -n "$variable" ]; do variables+=("$variable"); done <"$fixture/env"
fi

# Written so that an empty list also works in the bash of macOS (3.2) under set -u.
(cd "$work/run" && exec env ${variables[@]+"${variables[@]}"} "$tovrin" ${args[@]+"${args[@]}"} \
    >"$work/stdout" 2>"$work/stderr" </dev/null)
status=$?

fail=0
expected_status=0
[ -f "$fixture/expected.status" ] && expected_status=$(cat "$fixture/expected.status")
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    fail=1
fi
expected_stdout=/dev/null
[ -f "$fixture/expected.stdout" ] && expected_stdout=$fixture/expected.stdout
if ! cmp "$work/stdout" "$expected_stdout"; then
    echo "standard output differs:"
    diff <(od -c "$expected_stdout") <(od -c "$work/stdout") | head -20
    fail=1
fi
if [ -f "$fixture/expected.stderr" ] && ! cmp "$work/stderr" "$fixture/expected.stderr"; then
    echo "standard error differs:"
    diff "$fixture/expected.stderr" "$work/stderr" | head -20
    fail=1
fi
if [ -f "$fixture/expected.java" ]; then
    if ! cmp "$work/run/Out.java" "$fixture/expected.java"; then
        echo "output file differs:"
        diff <(od -c "$fixture/expected.java") <(od -c "$work/run/Out.java") | head -20
        fail=1
    fi
elif [ -e "$work/run/Out.java" ]; then
    echo "Out.java exists but should not"
    fail=1
fi
exit $fail
