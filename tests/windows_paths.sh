#!/usr/bin/env bash
# The Windows build (under wine) on the paths that Windows reads its own way: each row
# runs in a folder of its own and checks the status, the files and their content.
# Usage: windows_paths.sh TOVRIN TOVRIN_TREE    (exit 0 pass, 1 fail)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tovrin=$1
tree=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_files() {  # the files a folder must hold, no more
    expect_eq "files in ${1#"$work"/}" "$(ls -A "$1" | tr '\n' ' ')" "$(printf '%s ' "${@:2}")"
}
printf 'class K {\n    static final int MAX = 0x10;\n    int a = MAX;\n}\n' >"$work/In.java"
printf 'class K {\n    int a = 0x10;\n}\n' >"$work/expected.java"
printf 'lineno =%s\n' 1 1 1 1 1 2 3 3 3 3 3 3 3 3 3 4 4 5 5 >"$work/expected.trace"

# Runs tovrin in a new folder named after the row, with In.java in it.
run() {  # arguments...
    mkdir -p "$work/$row"
    cp "$work/In.java" "$work/$row/In.java"
    (cd "$work/$row" && exec "$tovrin" "$@" >"$work/$row.stdout" </dev/null)
}

# A read-only input rewritten in place stays read-only (its owner's write bit stays
# off, which is how wine shows the attribute).
row=read_only_in_place
mkdir "$work/$row" && cp "$work/In.java" "$work/$row/Ro.java" && chmod 444 "$work/$row/Ro.java"
(cd "$work/$row" && exec "$tovrin" Ro.java Ro.java >/dev/null)
expect_eq status $? 0
cmp -s "$work/$row/Ro.java" "$work/expected.java" || fail "Ro.java is not the result"
expect_eq mode "$(stat -c %a "$work/$row/Ro.java")" 444
expect_files "$work/$row" Ro.java

# A drive-relative path names a file in that drive's current folder (wine's Z: is /),
# not a stream of a file ".Z".
row=drive_relative
run In.java Z:Out.java
expect_eq status $? 0
cmp -s "$work/$row/Out.java" "$work/expected.java" || fail "Out.java is not the result"
expect_files "$work/$row" In.java Out.java

# Past 260 characters: a new output is made, and an existing one is never written in
# place. (Wine cannot resolve the final path of a file that deep, so there the run
# fails and the old file stays whole; Windows replaces it.)
row=long_path
part=$(printf 'd%.0s' $(seq 100))
deep=$part/$part/$part
mkdir -p "$work/$row/$deep"
run In.java "$deep/New.java"
expect_eq "status, new file" $? 0
cmp -s "$work/$row/$deep/New.java" "$work/expected.java" || fail "New.java is not the result"
echo "old content" >"$work/$row/$deep/Old.java"
before=$(stat -c %i "$work/$row/$deep/Old.java")
(cd "$work/$row" && exec "$tovrin" In.java "$deep/Old.java" >/dev/null)
status=$?
if [ "$status" = 1 ]; then
    expect_eq "Old.java after a failed run" "$(cat "$work/$row/$deep/Old.java")" "old content"
else
    expect_eq "status, existing file" "$status" 0
    cmp -s "$work/$row/$deep/Old.java" "$work/expected.java" || fail "Old.java is not the result"
    [ "$(stat -c %i "$work/$row/$deep/Old.java")" != "$before" ] || fail "Old.java was written in place"
fi
expect_files "$work/$row/$deep" New.java Old.java

# Names the system maps to a device are outputs that are not regular files: the
# result goes to the device and no file is made. NUL is the null device.
for name in NUL nul.txt NUL.txt aux.java COM1; do
    row=device_$name
    run In.java "$name"
    expect_eq status $? 0
    expect_files "$work/$row" In.java
done
row=device_NUL
cmp -s "$work/$row.stdout" "$work/expected.trace" || fail "the trace differs"

# tovrin-tree names every file with "/" between its parts, whatever the user typed:
# its messages, its --check list and its diff headers alike.
row=tree_separators
mkdir -p "$work/$row/src/p"
printf 'class A {\n    private static final int K = 1;\n    int a = K;\n}\n' >"$work/$row/src/p/A.java"
(cd "$work/$row" && exec "$tree" --check 'src\p' >check.stdout 2>check.stderr </dev/null)
expect_eq "--check status" $? 1
expect_eq "--check list" "$(cat "$work/$row/check.stdout")" "src/p/A.java"
(cd "$work/$row" && exec "$tree" --diff 'src\p' >diff.stdout 2>/dev/null </dev/null)
expect_eq "--diff status" $? 1
expect_eq "--diff headers" "$(grep -E '^(---|\+\+\+|diff) ' "$work/$row/diff.stdout")" \
    "$(printf 'diff --git a/src/p/A.java b/src/p/A.java\n--- a/src/p/A.java\n+++ b/src/p/A.java')"
(cd "$work/$row" && exec "$tree" --check 'src\missing.java' >/dev/null 2>missing.stderr </dev/null)
expect_eq "missing: status" $? 2
grep -q -F 'tovrin-tree: src/missing.java: ' "$work/$row/missing.stderr" ||
    fail "missing: $(cat "$work/$row/missing.stderr")"

# A --files-from list is read as UTF-8 bytes, as the names on the command line are.
row=tree_files_from_utf8
mkdir -p "$work/$row"
cafe=$(printf 'Caf\303\251.java')
printf 'class C {\n    private static final int K = 1;\n    int c = K;\n}\n' >"$work/$row/$cafe"
printf '%s\n' "$cafe" >"$work/$row/list"
(cd "$work/$row" && exec "$tree" --files-from list --check >check.stdout 2>check.stderr </dev/null)
expect_eq "status" $? 1
expect_eq "--check list" "$(cat "$work/$row/check.stdout")" "$cafe"

[ "$failures" -eq 0 ]
