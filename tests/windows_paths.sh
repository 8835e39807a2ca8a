#!/usr/bin/env bash
# The Windows build (under wine) on the paths that Windows reads its own way: each row
# runs in a folder of its own and checks the status, the files and their content.
# Usage: windows_paths.sh TOVRIN    (exit 0 pass, 1 fail)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tovrin=$1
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

[ "$failures" -eq 0 ]
