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

# Readies a program of the build to run as the user `$2`, who may not be able to enter
# the folder the build lies in: the program's own file (`$1`) is copied into the case's
# folder `$work`, and is started through TOVRIN_EMULATOR in a cross build. Its command
# line is left in `copied`. Skips when the user still cannot reach it.
copy_for_user() {  # program file, user id
    mkdir -p "$work/bin"
    cp "$1" "$work/bin/"
    chmod a+rx "$work" "$work/bin" "$work/bin/${1##*/}"
    copied=(${TOVRIN_EMULATOR:-} "$work/bin/${1##*/}")
    setpriv --reuid="$2" --regid="$2" --clear-groups test -x "$work/bin/${1##*/}" ||
        skip "user $2 cannot reach $work/bin"
}

# Unpacks the Java files of the JDK's src.zip (`$1`) into the folder `$2`; skips the
# case where the zip or unzip is missing.
unpack_jdk_sources() {  # src.zip, folder
    if [ ! -f "$1" ] || ! command -v unzip >/dev/null; then
        skip "$1 or unzip missing (Debian package openjdk-17-source)"
    fi
    unzip -q "$1" '*.java' -d "$2"
}
