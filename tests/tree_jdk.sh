#!/usr/bin/env bash
# tovrin-tree --cross-file=ignore over the JDK's own sources gives, for every file,
# the bytes tovrin gives for it.
# Usage: tree_jdk.sh TOVRIN_TREE TOVRIN SRC_ZIP    (exit 77 when the sources are missing)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tree=$1
tovrin=$2
zip=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unpack_jdk_sources "$zip" src || exit 1
"$tree" -q --cross-file=ignore -o out src || { echo "tovrin-tree failed"; exit 1; }
count=0
failures=0
while IFS= read -r -d '' file; do
    name=${file#src/}
    # tovrin writes its result into the pipe on descriptor 3; its trace goes nowhere.
    if ! "$tovrin" "$file" /dev/fd/3 3>&1 >/dev/null | cmp -s - "out/$name"; then
        echo "differs: $name"
        failures=$((failures + 1))
    fi
    count=$((count + 1))
done < <(find src -name '*.java' -type f -print0)
echo "$count files, $failures differ"
[ "$count" -gt 0 ] && [ "$failures" -eq 0 ]
