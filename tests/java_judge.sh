#!/usr/bin/env bash
# Rewrites a Java program with tovrin, compiles and runs the original and the
# rewritten program, and compares what they print. Where a file NAME.rewritten.expected
# stands beside the program, the rewritten program must print exactly that instead.
# Usage: java_judge.sh TOVRIN PROGRAM.java    (exit 0 pass, 1 fail, 77 skipped)
set -u
tovrin=$1
program=$2
if ! command -v javac >/dev/null || ! command -v java >/dev/null; then
    echo "skipped: no javac/java"
    exit 77
fi
name=$(basename "$program" .java)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/original" "$work/rewritten"
cp "$program" "$work/original/$name.java"
"$tovrin" "$program" "$work/rewritten/$name.java" >/dev/null || { echo "tovrin failed"; exit 1; }
for side in original rewritten; do
    (cd "$work/$side" && javac "$name.java" && java -cp . "$name" >"$work/$side.out") ||
        { echo "$side program failed to compile or run"; cat "$work/$side/$name.java"; exit 1; }
done
expected=$work/original.out
[ -f "${program%.java}.rewritten.expected" ] && expected=${program%.java}.rewritten.expected
if ! cmp -s "$work/rewritten.out" "$expected"; then
    echo "the rewritten program prints something else:"
    diff "$expected" "$work/rewritten.out"
    exit 1
fi
echo "$name prints the same:"
cat "$work/rewritten.out"
