# Checks shared by the end-to-end test scripts, which source this file. Each failed
# check is said and counted; a script ends with `[ "$failures" -eq 0 ]`. A script that
# checks row by row names the row in `row`.
failures=0
fail() {
    echo "FAIL: ${row:+$row: }$*"
    failures=$((failures + 1))
}
expect_eq() {  # what, actual, expected
    [ "$2" == "$3" ] || fail "$1: got '$2', expected '$3'"
}
expect_same_file() {  # actual, expected
    cmp -s "$1" "$2" || fail "$1 differs from $2"
}

# Ends the case as skipped. A case decides to skip before its first check; should one
# have failed all the same, the failure stands.
skip() {
    echo "skipped: $*"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
}
