#!/usr/bin/env bash
# Runs several builds of tovrin (native, and others through their emulators) on the
# same inputs and checks that each gives the same output file, trace and status, byte
# for byte. The inputs: this project's fixtures, Java programs and fuzz seeds, and
# files of the JDK's own sources, which nobody here wrote.
# Usage: same_everywhere.sh TOVRIN OTHER_TOVRIN...    (exit 0 pass, 1 fail)
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$(cd "$(dirname "$0")/.." && pwd)

mkdir "$work/in"
n=0
add() {  # copies an input under a plain name of its own
    n=$((n + 1))
    cp "$1" "$work/in/$n.java"
}
for file in "$root"/tests/e2e/*/input.java "$root"/tests/java/*.java "$root"/examples/*.java \
    "$root"/fuzz/corpus/run/*; do
    [ -f "$file" ] && add "$file"
done
jdk=/usr/lib/jvm/openjdk-17/src.zip
if [ -f "$jdk" ] && command -v unzip >/dev/null; then
    unzip -q "$jdk" 'java.base/java/util/*.java' -d "$work/jdk"
    for file in $(find "$work/jdk" -name '*.java' | sort | head -60); do add "$file"; done
    find "$work/jdk" -name '*.java' | sort | xargs cat >"$work/in/all_of_java_util.java"
fi

failures=0
for input in "$work"/in/*; do
    reference=""
    for tovrin in "$@"; do
        (cd "$work" && "$tovrin" "$input" out.java >trace; echo "status $?" >>trace)
        summary=$(cat "$work/out.java" "$work/trace" | cksum)
        rm -f "$work/out.java"
        if [ -z "$reference" ]; then
            reference=$summary
        elif [ "$summary" != "$reference" ]; then
            echo "FAIL: $tovrin differs from $1 on $(basename "$input")"
            failures=$((failures + 1))
        fi
    done
done
echo "$(ls "$work/in" | wc -l) inputs, $# builds, $failures differences"
[ "$failures" -eq 0 ]
