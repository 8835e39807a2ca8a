#!/usr/bin/env bash
# The Java compiler as judge of tovrin-tree on a real package: compiles a copy of the
# JDK's java/util (with its subpackages) as a patch of java.base, before and after
# `tovrin-tree -i` with each --cross-file mode, and counts the errors.
# javac goes on past a file it cannot parse (-XDshould-stop.ifError=FLOW), so that
# every error is counted.
# Usage: bench/tree_javac_judge.sh TOVRIN_TREE [SRC_ZIP]
set -u
tree=$1
zip=${2:-/usr/lib/jvm/openjdk-17/src.zip}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" 'java.base/java/util/*' -d "$work/jdk" || exit 1

errors() {  # the error count javac reports for the tree $1
    local out
    out=$(cd "$1" && find . -name '*.java' -print0 | xargs -0 javac -J-Xmx1g -Xmaxerrs 100000 \
        -nowarn -XDshould-stop.ifError=FLOW --patch-module java.base=. -d "$work/classes" 2>&1)
    local n
    n=$(grep -Eo '^[0-9]+ errors?$' <<<"$out" | grep -Eo '^[0-9]+')
    echo "${n:-0} errors in $(grep -Eo '^[^:]+\.java:[0-9]+: error' <<<"$out" | cut -d: -f1 | sort -u | wc -l) files"
    grep -E '^[^:]+\.java:[0-9]+: error' <<<"$out" >"$work/last.errors"
}

files=$(find "$work/jdk/java.base/java/util" -name '*.java' | wc -l)
echo "java/util: $files files"
echo "before: $(errors "$work/jdk/java.base")"
for mode in ignore report keep; do
    rm -rf "$work/$mode"
    cp -r "$work/jdk" "$work/$mode"
    summary=$("$tree" -i --cross-file=$mode "$work/$mode/java.base/java/util" 2>&1 >/dev/null | tail -1)
    echo "$mode: ${summary#tovrin-tree: }"
    echo "$mode: after: $(errors "$work/$mode/java.base")"
    [ "$mode" = keep ] && head -20 "$work/last.errors"
done
