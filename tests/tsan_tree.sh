#!/usr/bin/env bash
# tovrin-tree built with ThreadSanitizer, on eight workers over 400 files whose
# constants are used across files: -o and -i each end with status 0, without a report,
# and write the same results.
# Usage: tsan_tree.sh TOVRIN_TREE     (exit 0 pass, 1 fail)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The first report ends the program with status 66.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

# Twenty packages of twenty classes: each class keeps N, which the next one uses, and
# loses its private P.
for k in $(seq 0 19); do
    mkdir -p "src/k$k"
    for i in $(seq 0 19); do
        printf 'package k%s;\n\nclass C%s {\n    static final int N = %s;\n    private static final int P = %s;\n    int n = C%s.N * P;\n}\n' \
            "$k" "$i" "$i" "$((i + 1))" "$(((i + 19) % 20))" >"src/k$k/C$i.java"
    done
done
cp -r src in_place

"$tree" -q -j8 -o out src >stdout 2>stderr
expect_eq "-o status" $? 0
grep -q ThreadSanitizer stderr && fail "-o: $(head -40 stderr)"
"$tree" -q -j8 -i in_place >stdout 2>stderr
expect_eq "-i status" $? 0
grep -q ThreadSanitizer stderr && fail "-i: $(head -40 stderr)"
diff -r out in_place >/dev/null || fail "-o and -i wrote different results"
grep -q 'static final int N = 7;' out/k3/C7.java ||
    fail "N, used by the next class, was not kept"
grep -rq 'int P' out && fail "a private P was kept"
exit $((failures > 0))
