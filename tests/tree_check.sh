#!/usr/bin/env bash
# End-to-end checks of tovrin-tree on the fixture tree in tests/tree.
# Usage: tree_check.sh TOVRIN_TREE TOVRIN CASE     (exit 0 pass, 1 fail, 77 skipped)
#
# The fixture tree (tests/tree/src) holds, and each case relies on:
#   p/Limits.java  MAX used as Limits.MAX and SIZE as p.Limits.SIZE in q/User.java
#                  (kept); STEP private, used only here (inlined); COMMENTED named
#                  elsewhere only in comments (inlined); SELF used as this.SELF (kept)
#   p/Outer.java   BLOCK declared again with another value (kept); TWICE declared
#                  twice with one value (inlined); Bound.NONE used as Outer.Bound.NONE
#                  (kept)
#   q/User.java    a private constant of its own (inlined)
#   q/Plain.java   no constant: unchanged, never written
#   .hidden/       a hidden folder: skipped
# and each case adds "linked", a symbolic link to the folder p: not followed.
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tree=$1
tovrin=$2
case_name=$3
fixture=$(cd "$(dirname "$0")/tree" && pwd)
root=$(cd "$fixture/../.." && pwd)
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
# Every case but the project ones expects its folder to lie in no project, where no
# other file is read and git sets nothing aside.
for above in "$work" $(d=$work; while [ "$d" != / ]; do d=$(dirname "$d"); echo "$d"; done); do
    for marker in .git pom.xml build.gradle build.gradle.kts settings.gradle settings.gradle.kts; do
        if [ -e "$above/$marker" ]; then
            echo "FAIL: the case's folder $work lies in the project at $above ($marker)"
            exit 1
        fi
    done
done

expect_same() {  # what, actual file, expected file
    cmp -s "$2" "$3" || { fail "$1 differs"; diff "$3" "$2" | head -20; }
}
expect_same_tree() {  # actual folder, expected folder
    diff -r "$1" "$2" >/dev/null || { fail "$1 differs from $2"; diff -r "$2" "$1" | head -30; }
}
# Every file and folder below a folder, with its kind; hidden ones too.
listing() {
    (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort)
}

# Under wine a Unix symbolic link is an ordinary folder or file, and a name cannot
# hold a line feed.
windows=""
grep -qs wine "$tree" && windows=1
# Standard error as a POSIX build would print it: under wine a full path is shown on
# the drive that maps the root, "Z:/tmp/...".
posix_stderr() {
    if [ -n "$windows" ]; then sed 's|Z:/|/|g' stderr; else cat stderr; fi
}

# While a file of the run cannot be read, every constant it could name stays: in the
# fixture tree that is COMMENTED, used nowhere else. A run that keeps it as a use in
# another file would is the reference for the others; in JSON its reason is told
# apart: `unread_json FILE` turns that use into the file that could not be read.
mkdir -p "$work/.uses"
printf 'class Uses {\n    int c = p.Limits.COMMENTED;\n}\n' >"$work/.uses/Uses.java"
keeps_commented="--uses-from $work/.uses"
unread_json() {  # the file that could not be read, as named in the output
    sed -e 's|"reason":"used-elsewhere","kept":true,"token":"p.Limits.COMMENTED","file":{"text":"[^"]*Uses.java"},"token_line":2|"reason":"unread-file","kept":true,"token":"","file":{"text":"'"$1"'"},"token_line":0|'
}

fresh_tree() {  # the fixture tree at $1, with its link to a folder
    cp -r "$fixture/src" "$1"
    [ -n "$windows" ] || ln -s p "$1/linked"
}

# The files of the fixture tree, each compared with its namesake in another folder.
expect_same_files() {  # what, actual folder, expected folder
    for file in p/Limits.java p/Outer.java q/User.java q/Plain.java; do
        expect_same "$1 $file" "$2/$file" "$3/$file"
    done
}

# Runs tovrin-tree with the arguments given and checks its status, standard output
# and standard error, and the folder "out" it writes unless "-" is expected.
expect_run() {  # arguments, status, standard output, standard error, folder out
    # shellcheck disable=SC2086
    "$tree" $1 >stdout 2>stderr
    expect_eq "$1: status" $? "$2"
    [ "$5" = - ] || expect_same_tree out "$5"
    expect_same "$1: standard output" stdout "$3"
    expect_same "$1: standard error" stderr "$4"
}

# The summary line counts the kept constants; --verbose tells each on a line of its own.
case_keep() {
    fresh_tree src
    tail -n 1 "$fixture/expected.stderr" >summary.stderr
    expect_run "-o out src" 0 /dev/null summary.stderr "$fixture/expected"
    rm -rf out
    expect_run "--verbose -o out src" 0 /dev/null "$fixture/expected.stderr" "$fixture/expected"
}

# Report mode prints its needed lines, with -v or without.
case_report() {
    fresh_tree src
    for verbose in "" "-v "; do
        expect_run "$verbose--cross-file=report --check src" 1 "$fixture/report.stdout" \
            "$fixture/report.stderr" -
    done
}

# What the rewrite would break, or code outside the run may need, stays, each with its
# reason at the line of its name (tests/tree/rule): public and protected constants and
# an interface's (inlined with --closed-world), #NAME in javadoc, annotated declarations, names inside
# literals, a name declared again, a declaration over two lines, a use qualified across
# a blank, a use that may mean another file's constant, and uses after a string that
# holds "//" or "/*".
case_rule() {
    cp -r "$fixture/rule/src" src
    expect_run "-v -o out src" 0 /dev/null "$fixture/rule/expected.stderr" "$fixture/rule/expected"
    rm -rf out
    cp -r "$fixture/rule/expected" closed
    cp "$fixture/rule/closed/lib/"* closed/lib/
    expect_run "-v --closed-world -o out src" 0 /dev/null "$fixture/rule/closed.stderr" closed
    sed 's/ kept: / needed: /; $d' "$fixture/rule/expected.stderr" >report.stderr
    "$tree" --cross-file=report --check src >stdout 2>stderr
    expect_eq "--cross-file=report status" $? 1
    # All but the summary and the command that makes the changes.
    expect_same "--cross-file=report standard error" <(head -n -2 stderr) report.stderr
    expect_run "--json --check src" 1 "$fixture/rule/json.stdout" /dev/null -
}

# Unicode escapes, which javac decodes before anything else (tests/tree/escape): a use
# written with one keeps its constant (\u0057IDTH and ST\u0045P in Sizes.java, which the
# rewrite cannot replace; Sizes.H\u0045IGHT in User.java), a local declared so
# (\u0044EPTH) keeps the constant of its name, and a file where one changes the tokens
# (Table.java's \u002a ends a comment, and code follows) keeps every constant it names,
# its own ROWS and Grid's CELLS; escapes to ordinary characters in literals keep
# nothing (PLAIN and BORDER are inlined). The results compile, as the sources do.
case_escape() {
    cp -r "$fixture/escape/src" src
    expect_run "-v -o out src" 0 /dev/null "$fixture/escape/expected.stderr" "$fixture/escape/expected"
    expect_run "--json --check src" 1 "$fixture/escape/json.stdout" /dev/null -
    if command -v javac >/dev/null; then
        mkdir classes
        javac -d classes out/lib/*.java || fail "the results do not compile"
    fi
}

# One JSON object a line, byte for byte: each file's inlined constants and its needed
# ones (kept with -o, only reported with report), a file that fails has its error as
# an object and no constants, a name that is not UTF-8 is given by its bytes in
# base64, and the last line holds the totals.
case_json() {
    fresh_tree src
    odd=$(printf 'q/Caf\351.java')
    printf 'class Cafe {\n    private static final int K = 7;\n    int k = K;\n}\n' >"src/$odd"
    printf 'class Cafe {\n    int k = 7;\n}\n' >cafe.java
    # The result of p/Outer.java cannot take the place of a folder.
    mkdir -p out/p/Outer.java
    expect_run "--json -o out src" 2 "$fixture/json.stdout" /dev/null -
    expect_same "$odd written" "out/$odd" cafe.java
    expect_run "--json --diff --cross-file=report src" 1 "$fixture/json_diff.stdout" /dev/null -
    # With ignore: the inlined constants, and no needed ones.
    "$tree" --json --cross-file=ignore --check src/q/User.java >stdout 2>stderr
    expect_eq "ignore: status" $? 1
    expect_eq "ignore: standard output" "$(cat stdout)" \
        '{"path":{"text":"src/q/User.java"},"status":"changed","inlined":1,"inlined_constants":[{"name":"OWN","line":7,"value":"5","modifiers":["private","static","final"]}]}
{"totals":{"seen":1,"changed":1,"unchanged":0,"failed":0,"inlined":1,"needed":0,"kept":0}}'
}

# Every count of constants a run prints, in the summary line with -v or without and in
# --json's objects, counts declarations, so a name declared twice counts twice: in
# tests/tree/counts, Twice.java declares SAME twice with one value (inlined twice),
# SPLIT twice with two (kept twice) and ONCE once; Kept.java keeps every constant, its
# WIDTH declared twice with two values. Each row: the cross-file mode, the files that
# would change, the summary's words on the constants, the "inlined" of Twice.java's JSON object, and --json's totals.
case_counts() {
    cp -r "$fixture/counts" src
    while IFS='|' read -r mode changed constants twice totals; do
        row=$mode
        files="$changed would change, $((2 - changed)) unchanged"
        counts='"changed":'$changed',"unchanged":'$((2 - changed))
        # Without room to hold what the analysis found, each file is examined again.
        for extra in "" "-v " "--memory=0 "; do
            "$tree" $extra--cross-file="$mode" --check src >stdout 2>stderr
            expect_eq "${extra}status" $? 1
            expect_eq "${extra}summary line" "$(grep ' seen, ' stderr)" \
                "tovrin-tree: 2 files seen, $files, 0 failed; $constants"
        done
        "$tree" --json --cross-file="$mode" --check src >stdout 2>stderr
        expect_eq "--json status" $? 1
        expect_eq "--json count of Twice.java" \
            "$(grep -o '"text":"src/c/Twice.java"},"status":"changed","inlined":[0-9]*' stdout)" \
            '"text":"src/c/Twice.java"},"status":"changed","inlined":'"$twice"
        expect_eq "--json totals" "$(tail -n 1 stdout)" \
            '{"totals":{"seen":2,'"$counts"',"failed":0,'"$totals"'}}'
    done <<'EOF'
keep|1|3 constants would be inlined, 4 kept|3|"inlined":3,"needed":4,"kept":4
report|2|7 constants would be inlined, 4 of them needed elsewhere|5|"inlined":7,"needed":4,"kept":0
ignore|2|7 constants would be inlined|5|"inlined":7,"needed":0,"kept":0
EOF
}

# A kernel that TOVRIN_TEST_KERNEL names and this processor lacks is ignored, with one
# line under the program's own name before the run's other lines; the results and the
# status are those of a run without it, as they are with a kernel it has. Each row:
# the variable's value, and the line told of it (empty for none).
case_test_kernel() {
    fresh_tree src
    tail -n 1 "$fixture/expected.stderr" >summary.stderr
    while IFS='|' read -r kernel told; do
        row=${kernel:-unset}
        rm -rf out
        { [ -z "$told" ] || echo "$told"; cat summary.stderr; } >expected.stderr
        TOVRIN_TEST_KERNEL=$kernel "$tree" -o out src >stdout 2>stderr
        expect_eq "-o: status" $? 0
        expect_same_tree out "$fixture/expected"
        expect_same "-o: standard output" stdout /dev/null
        expect_same "-o: standard error" stderr expected.stderr
        TOVRIN_TEST_KERNEL=$kernel "$tree" -q --check src >stdout 2>stderr
        expect_eq "--check: status" $? 1
        expect_eq "--check: standard error" "$(cat stderr)" "$told"
    done <<'EOF'
bogus|tovrin-tree: TOVRIN_TEST_KERNEL=bogus ignored: no such kernel on this processor
scalar|
|
EOF
}

# The -o folder written with a separator at its end ("out/") names each result as the
# folder written without one does: no message holds a doubled separator. Each row: what
# is put in the way under out, the status, and standard error (printf's escapes).
case_output_trailing_slash() {
    fresh_tree src
    while IFS='|' read -r setup status errors; do
        for output in out out/; do
            row="$setup, -o $output"
            rm -rf out
            eval "$setup"
            "$tree" -o "$output" src >stdout 2>stderr
            expect_eq status $? "$status"
            expect_same "standard output" stdout /dev/null
            printf '%b\n' "$errors" >expected.stderr
            expect_same "standard error" stderr expected.stderr
        done
    done <<'EOF'
mkdir out && : >out/p|2|tovrin-tree: src/p/Limits.java: cannot make the folder of out/p/Limits.java: Not a directory\ntovrin-tree: src/p/Outer.java: cannot make the folder of out/p/Outer.java: Not a directory\ntovrin-tree: 4 files seen, 1 changed, 1 unchanged, 2 failed; 1 constant inlined, 0 kept
mkdir -p out/p/Outer.java|2|tovrin-tree: src/p/Outer.java: cannot write out/p/Outer.java: Is a directory\ntovrin-tree: 4 files seen, 2 changed, 1 unchanged, 1 failed; 3 constants inlined, 3 kept
EOF
}

# A run over some files that reads the rest of the tree with --uses-from decides for
# them as the run over the whole tree: the same results and report lines; the files
# only read are never written, reported or counted. A file both given and under
# --uses-from is a file of the run; one that cannot be listed or read is a failed
# file. Each row: the arguments, the status, the files of the run, the folder their
# results go to (or "-"), standard output (printf's escapes), the error lines before
# the report lines, and the summary line.
case_uses_from() {
    fresh_tree original
    mkdir aside
    printf 'class Zero {\n    static final int SIZE = 1;\n}\n\0\n' >aside/Zero.java
    # Alone, src/p decides otherwise: SIZE, used only in src/q, is inlined.
    rm -rf src && cp -r original src
    "$tree" -q -i src/p 2>/dev/null
    cmp -s src/p/Limits.java "$fixture/expected/p/Limits.java" &&
        fail "src/p alone already decides as the whole tree"
    while IFS='|' read -r args status files written stdout errors summary; do
        row=$args
        rm -rf src out
        cp -r original src
        # shellcheck disable=SC2086
        "$tree" -v $args >stdout 2>stderr
        expect_eq status $? "$status"
        expect_eq "standard output" "$(cat stdout)" "$(printf "$stdout")"
        expected_lines=$(for file in $files; do grep "^src/$file:" "$fixture/expected.stderr"; done)
        expect_eq "standard error" "$(cat stderr)" \
            "$(printf '%s\n%s\ntovrin-tree: %b' "$errors" "$expected_lines" "$summary" | sed '/^$/d')"
        for file in p/Limits.java p/Outer.java q/User.java q/Plain.java; do
            case " $files " in
            *" $file "*) [ "$written" = - ] ||
                expect_same "$file's result" "$written/${file#*/}" "$fixture/expected/$file" ;;
            *) expect_same "$file, only read" "src/$file" "original/$file" ;;
            esac
        done
        [ "$written" = out ] &&
            expect_eq "files written" "$(cd out && ls)" "$(printf '%s\n' $files | sed 's|.*/||')"
    done <<'ROWS'
-i --uses-from src src/p|0|p/Limits.java p/Outer.java|src/p|||2 files seen, 2 changed, 0 unchanged, 0 failed; 4 constants inlined, 6 kept
-o out --uses-from=src src/p|0|p/Limits.java p/Outer.java|out|||2 files seen, 2 changed, 0 unchanged, 0 failed; 4 constants inlined, 6 kept
-i --uses-from src/q --uses-from src/p src/p/Limits.java|0|p/Limits.java|src/p|||1 file seen, 1 changed, 0 unchanged, 0 failed; 2 constants inlined, 3 kept
--check --uses-from src src/q|1|q/Plain.java q/User.java|-|src/q/User.java||2 files seen, 1 would change, 1 unchanged, 0 failed; 1 constant would be inlined, 0 kept\ntovrin-tree: to make these changes, run: tovrin-tree -i --uses-from=src src/q
--check --uses-from src/nothing --uses-from src src/q/User.java|2|q/User.java|-|src/q/User.java|tovrin-tree: src/nothing: No such file or directory|1 file seen, 1 would change, 0 unchanged, 1 failed; 1 constant would be inlined, 0 kept
--check --uses-from aside --uses-from src src/q/User.java|2|q/User.java|-|src/q/User.java|tovrin-tree: aside/Zero.java: contains a zero byte; left as it is|1 file seen, 1 would change, 0 unchanged, 1 failed; 1 constant would be inlined, 0 kept
ROWS
}

# The hook of .pre-commit-hooks.yaml, run as pre-commit runs it (from the top of the
# work tree, on the files staged), keeps what the whole tree needs.
# A field of one hook of .pre-commit-hooks.yaml, as written there.
hook_field() {  # hook id, field
    awk -v id="$1" -v field="$2" '/^- id: / { this = ($3 == id) }
        this && $1 == field ":" { sub("^ *" field ": *", ""); print }' "$root/.pre-commit-hooks.yaml"
}
# The command pre-commit runs for a hook: its entry without the program's name in
# `entry`, its args as words in `args`.
hook_command() {  # hook id
    entry=$(hook_field "$1" entry | sed -n 's/^tovrin-tree //p')
    args=$(hook_field "$1" args | sed -n 's/^\[\(.*\)\]$/\1/p' | tr -d ',')
    [ -n "$entry" ] || fail ".pre-commit-hooks.yaml has no hook $1 that runs tovrin-tree"
}

case_pre_commit_hook() {
    hook_command tovrin-tree
    fresh_tree src
    # shellcheck disable=SC2086
    "$tree" $entry $args src/p/Limits.java >stdout 2>stderr
    expect_eq status $? 1
    expect_eq "standard output" "$(cat stdout)" "src/p/Limits.java"
    expect_eq "standard error" "$(cat stderr)" \
        'tovrin-tree: 1 file seen, 1 would change, 0 unchanged, 0 failed; 2 constants would be inlined, 3 kept
tovrin-tree: to make these changes, run: tovrin-tree -i --uses-from=. src/p/Limits.java'
}

# The hook tovrin-tree-fix, run as pre-commit runs it, in a git work tree, on the Java
# file staged: it rewrites that file in place, and no other, deciding as a run over the
# whole tree would; git then sees the change (so pre-commit fails the hook), and once
# the result is staged a second run changes nothing.
case_pre_commit_fix_hook() {
    command -v git >/dev/null || skip "no git"
    hook_command tovrin-tree-fix
    fresh_tree repo
    cd repo || return
    export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
    git init -q . && git add . ':!p/Limits.java' &&
        git -c user.name=tovrin -c user.email=tovrin@localhost commit -q -m tree &&
        git add p/Limits.java || { fail "git could not make the work tree"; return; }
    staged=$(git diff --cached --name-only -- '*.java')
    expect_eq "files staged" "$staged" p/Limits.java
    for run in first second; do
        # shellcheck disable=SC2086
        "$tree" $entry $args $staged >../stdout 2>../stderr
        expect_eq "$run run: status" $? 0
        expect_eq "$run run: standard output" "$(cat ../stdout)" ""
        expect_same "$run run: p/Limits.java" p/Limits.java "$fixture/expected/p/Limits.java"
        if [ $run = first ]; then
            git diff --quiet && fail "git sees no file the hook changed"
            expect_eq "files the hook changed" "$(git diff --name-only)" p/Limits.java
            expect_eq "first run: standard error" "$(cat ../stderr)" \
                'tovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 2 constants inlined, 3 kept; and 3 files of the project read for their uses'
            git add p/Limits.java
        else
            git diff --quiet || fail "the second run changed $(git diff --name-only)"
            expect_eq "second run: standard error" "$(cat ../stderr)" \
                'tovrin-tree: 1 file seen, 0 changed, 1 unchanged, 0 failed; 0 constants inlined, 3 kept; and 3 files of the project read for their uses'
        fi
    done
    cd .. || return
}

# The example project the README shows (examples/shop): tovrin-tree --diff prints the
# diff stored beside the fixture tree, the very lines of the README's diff block, and
# the summary line the README quotes; -v tells the kept constant as the README does.
case_example_diff() {
    mkdir examples && cp -r "$root/examples/shop" examples/shop
    # As the README runs it, inside this repository.
    "$tree" --no-project --diff examples/shop >stdout 2>stderr
    expect_eq status $? 1
    expect_same "the diff" stdout "$fixture/example_shop.diff"
    expect_eq "standard error" "$(cat stderr)" \
        'tovrin-tree: 3 files seen, 2 would change, 1 unchanged, 0 failed; 2 constants would be inlined, 1 kept
tovrin-tree: to make these changes, run: tovrin-tree -i --no-project examples/shop'
    sed -n '/^```diff$/,/^```$/p' "$root/README.md" | sed '1d;$d' >readme.diff
    expect_same "the README's diff" readme.diff "$fixture/example_shop.diff"
    "$tree" -v -q --no-project --check examples/shop >/dev/null 2>verbose
    expect_eq "-v: standard error" "$(cat verbose)" "examples/shop/src/main/java/shop/Cart.java:8: \
MAX_ITEMS kept: used as Cart.MAX_ITEMS in examples/shop/src/main/java/shop/Checkout.java:19"
    for line in "$(cat stderr)" "$(cat verbose)"; do
        grep -q -F -x -e "    $line" "$root/README.md" || fail "the README lacks the line $line"
    done
}

# The example project compiles before and after tovrin-tree -o, and prints the same.
case_example_compiles() {
    if ! command -v javac >/dev/null || ! command -v java >/dev/null; then
        skip "no javac/java"
    fi
    cp -r "$root/examples/shop" shop
    "$tree" -q -o out shop || fail "tovrin-tree -o failed"
    diff -r shop out >/dev/null && fail "tovrin-tree -o changed nothing"
    for side in shop out; do
        mkdir "$side.classes"
        # shellcheck disable=SC2046
        javac -d "$side.classes" $(find "$side" -name '*.java' | LC_ALL=C sort) ||
            fail "$side does not compile"
        java -cp "$side.classes" shop.Shop >"$side.stdout" || fail "$side does not run"
    done
    expect_eq "what the example prints" "$(cat shop.stdout)" "paid 1780 cents for 2 of at most 50 items"
    expect_same "what the rewritten example prints" out.stdout shop.stdout
}

# --copy-files: -o also copies every other regular file of the folders walked, byte for
# byte, zero bytes and all, through no link, with its mode bits and times as cp -p
# gives them; hidden ones too, a .java file in a hidden folder as it is, but nothing of
# .git; never a link or FIFO found there. A rewritten file keeps its input's mode.
# Without it -o writes the .java files alone.
case_copy_files() {
    fresh_tree src
    printf 'a\0b\377\n' >src/p/data.bin
    printf 'key=value\n' >src/q/app.properties
    : >src/q/empty
    printf 'x\n' >src/.hidden/copied.txt
    # A .git folder below the PATH, where it makes no project of the run, is never
    # copied.
    mkdir -p src/.mvn/wrapper src/q/.git
    printf 'wrapperVersion=3\n' >src/.mvn/wrapper/maven-wrapper.properties
    printf 'ref: refs/heads/main\n' >src/q/.git/HEAD
    printf '#!/bin/sh\necho built\n' >src/mvnw
    chmod 755 src/mvnw
    chmod 640 src/p/Outer.java
    touch -d '2001-02-03 04:05:06' src/mvnw src/p/data.bin src/.mvn/wrapper/maven-wrapper.properties
    if [ -z "$windows" ]; then
        ln -s ../q/app.properties src/p/link.properties
        mkfifo src/p/pipe
    fi
    cp -r "$fixture/expected" expected
    cp src/p/data.bin expected/p/
    cp src/q/app.properties src/q/empty expected/q/
    cp -r src/.hidden src/.mvn src/mvnw expected/
    expect_run "--copy-files -v -o out src" 0 /dev/null "$fixture/expected.stderr" expected
    expect_eq "files written" "$(listing out)" "$(listing expected)"
    expect_eq "names of out/p/data.bin" "$(stat -c %h out/p/data.bin)" 1
    if [ -z "$windows" ]; then
        for file in mvnw p/data.bin .mvn/wrapper/maven-wrapper.properties q/app.properties; do
            expect_eq "$file: mode and time" "$(stat -c '%a %Y' "out/$file")" \
                "$(stat -c '%a %Y' "src/$file")"
        done
        expect_eq "p/Outer.java: mode" "$(stat -c %a out/p/Outer.java)" 640
        expect_eq "what out/mvnw prints" "$(out/mvnw)" built
    fi
    rm -rf out
    expect_run "-v -o out src" 0 /dev/null "$fixture/expected.stderr" "$fixture/expected"
    expect_eq "files written without --copy-files" "$(listing out)" "$(listing "$fixture/expected")"
}

# With --cross-file=ignore every result is tovrin's, byte for byte.
case_ignore_is_tovrin() {
    fresh_tree src
    "$tree" --cross-file=ignore -q -o out src >stdout 2>stderr
    expect_eq status $? 0
    expect_same "standard error" stderr /dev/null
    for file in p/Limits.java p/Outer.java q/User.java q/Plain.java; do
        mkdir -p "tovrin/$(dirname $file)"
        "$tovrin" "src/$file" "tovrin/$file" >/dev/null
        expect_same "$file" "out/$file" "tovrin/$file"
    done
    expect_eq "files written" "$(listing out)" "$(listing tovrin)"
}

# Many copies of the fixture, so that two workers really share the work.
many_trees() {
    mkdir "$1"
    for i in $(seq 1 40); do cp -r "$fixture/src" "$1/t$i"; done
}

case_same_for_any_jobs() {
    many_trees src
    for args in "-o out" "--diff" "--check --json" "--diff --json --cross-file=report"; do
        for jobs in 1 2; do
            rm -rf out
            # shellcheck disable=SC2086
            "$tree" -j $jobs $args src >"stdout.$jobs" 2>"stderr.$jobs"
            echo $? >"status.$jobs"
            [ -d out ] && mv out "out.$jobs"
        done
        expect_same "$args: standard output" stdout.2 stdout.1
        expect_same "$args: standard error" stderr.2 stderr.1
        expect_same "$args: status" status.2 status.1
        [ -d out.1 ] && expect_same_tree out.2 out.1
        rm -rf out.1 out.2
    done
}

# The diff, applied by patch, makes the inputs what -o writes.
case_diff_applies() {
    fresh_tree src
    "$tree" -q -o out src
    "$tree" -q --diff src >changes.diff
    expect_eq "--diff status" $? 1
    mkdir patched
    cp -r src patched/src
    (cd patched && patch -s -p1 <../changes.diff) || fail "patch -p1 refused the diff"
    expect_same_files patched patched/src out
    "$tree" -q --diff --cross-file=ignore src >ignore.diff
    expect_eq "--diff status" $? 1
}

# Inside a git work tree the diff names each file from the work tree's top, whatever
# folder the run starts in and however the PATH is written: git apply takes it from
# the top, and applied it makes the files what -o writes. Each row: the folder the
# run starts in (below the top "repo"), and the PATH ("@" for the top's absolute path).
case_diff_in_repository() {
    command -v git >/dev/null || skip "no git"
    export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
    mkdir repo
    fresh_tree repo/core
    git -C repo init -q . || { fail "git init failed"; return; }
    "$tree" -q -o out repo/core
    top=$PWD/repo
    while IFS='|' read -r from path; do
        row="$from: --diff $path"
        (cd "repo/$from" && "$tree" -q --diff "${path//@/$top}") >changes.diff
        expect_eq "$row: status" $? 1
        expect_eq "$row: names" "$(sed -n 's/^+++ //p' changes.diff)" \
            "$(printf 'b/core/%s\n' p/Limits.java p/Outer.java q/User.java)"
        (cd repo && git apply --check ../changes.diff) || fail "$row: git apply refused the diff"
    done <<'ROWS'
.|.
.|core
.|@/core
core|.
core/p|..
core/q|@/core
ROWS
    (cd repo && git apply ../changes.diff) || fail "git apply failed"
    expect_same_files "applied" repo/core out
}

# Runs -o from the fixture tree src into the folder given, where that many results
# would replace an input, and checks that each is refused and src stays as its copy
# "original".
expect_inputs_kept() {  # -o folder, results refused
    "$tree" -q --cross-file=ignore -o "$1" src >stdout 2>stderr
    expect_eq status $? 2
    expect_eq "error lines" "$(grep -c 'which is an input$' stderr)" "$2"
    rm -f src/linked original/linked
    expect_same_tree src original
}

# -o into the input folder itself: no result replaces an input.
case_output_is_input() {
    fresh_tree src
    cp -r src original
    expect_inputs_kept src 4
}

# An -o folder prepared by someone else, where outputs are a hard link and a symbolic
# link to inputs: neither input is written, in place or otherwise; the link is replaced
# by the result, never followed; the rest is written.
case_output_links_to_input() {
    fresh_tree src
    cp -r src original
    mkdir -p out/p out/q
    ln src/p/Limits.java out/p/Limits.java
    ln -s "$PWD/src/q/User.java" out/q/User.java
    expect_inputs_kept out 1
    [ -f out/p/Outer.java ] && [ -f out/q/Plain.java ] || fail "the other results are missing"
    [ -L out/q/User.java ] && fail "the link at out/q/User.java was followed"
    "$tovrin" src/q/User.java tovrin.java >/dev/null
    expect_same out/q/User.java out/q/User.java tovrin.java
}

# What -o says of a result it cannot place, byte for byte: each row puts something in
# the way, then names a file whose result is still written, or "-".
case_output_placement() {
    fresh_tree src
    while IFS='|' read -r in_way args written expected; do
        row=$args
        rm -rf out
        mkdir out
        eval "$in_way"
        # shellcheck disable=SC2086
        "$tree" -q --cross-file=ignore $args >stdout 2>stderr
        expect_eq status $? 2
        expect_eq "standard error" "$(cat stderr)" "$(printf "$expected")"
        expect_same "standard output" stdout /dev/null
        if [ "$written" != - ]; then
            "$tovrin" "src/$written" tovrin.java >/dev/null
            expect_same "out/$written" "out/$written" tovrin.java
        fi
    done <<'ROWS'
touch out/q|-o out src|p/Outer.java|tovrin-tree: src/q/Plain.java: cannot make the folder of out/q/Plain.java: Not a directory\ntovrin-tree: src/q/User.java: cannot make the folder of out/q/User.java: Not a directory
mkdir -p elsewhere && ln -s ../elsewhere out/q|-o out src|p/Outer.java|tovrin-tree: src/q/Plain.java: cannot make the folder of out/q/Plain.java: Not a directory\ntovrin-tree: src/q/User.java: cannot make the folder of out/q/User.java: Not a directory
mkdir -p out/p/Outer.java|-o out src|q/User.java|tovrin-tree: src/p/Outer.java: cannot write out/p/Outer.java: Is a directory
mkdir -p out/q && mkfifo out/q/User.java|-o out src|p/Outer.java|tovrin-tree: src/q/User.java: cannot write out/q/User.java: not a regular file; left as it is
:|-o src src|-|tovrin-tree: src/p/Limits.java: its result would replace src/p/Limits.java, which is an input\ntovrin-tree: src/p/Outer.java: its result would replace src/p/Outer.java, which is an input\ntovrin-tree: src/q/Plain.java: its result would replace src/q/Plain.java, which is an input\ntovrin-tree: src/q/User.java: its result would replace src/q/User.java, which is an input
ROWS
    row="the link planted"
    [ -z "$(ls -A elsewhere)" ] || fail "a result went through the link into elsewhere"
}

# Writes original/CFIRST.java to original/CLAST.java, each a class with one private
# constant K used as USE, and tovrin's result of each to tovrin/.
constant_classes() {  # first, last, use
    mkdir -p original tovrin
    for i in $(seq "$1" "$2"); do
        printf 'class C%s {\n    private static final int K = %s;\n    int k = %s;\n}\n' \
            "$i" "$i" "$3" >"original/C$i.java"
        "$tovrin" "original/C$i.java" "tovrin/C$i.java" >/dev/null
    done
}

# With few descriptors to open a batch holds a handful of outputs (on POSIX, six at
# 100), so 40 files go in several batches; each still gets tovrin's result.
case_many_batches() {
    constant_classes 1 40 'K * K'
    cmp -s original/C1.java tovrin/C1.java && fail "tovrin left C1.java as it was"
    for row in "-o out" "-i"; do
        folder=out
        [ "$row" = -i ] && folder=src
        rm -rf src out
        cp -r original src
        # shellcheck disable=SC2086
        (ulimit -n 100 && exec "$tree" -q $row src) >stdout 2>stderr
        expect_eq status $? 0
        expect_same "standard output" stdout /dev/null
        expect_same "standard error" stderr /dev/null
        for i in $(seq 1 40); do
            expect_same "C$i.java" "$folder/C$i.java" "tovrin/C$i.java"
        done
        expect_eq files "$(listing $folder)" "$(listing tovrin)"
    done
}

case_in_place() {
    fresh_tree src
    # A link to a file found in a folder is never followed; named on the command line,
    # it is processed as tovrin processes it: its target is replaced.
    mkdir -p target src/r
    printf 'class Aside {\n    private static final int A = 1;\n    int a = A;\n}\n' >target/Aside.java
    cp target/Aside.java original.java
    printf 'class Aside {\n    int a = 1;\n}\n' >expected.java
    if [ -n "$windows" ]; then cp target/Aside.java src/r/Aside.java; else
        ln -s ../../target/Aside.java src/r/Aside.java
    fi
    touch -d '2001-01-01 00:00' src/q/Plain.java
    before=$(listing src)
    "$tree" -q -i src >stdout 2>stderr
    expect_eq status $? 0
    expect_same_files "-i:" src "$fixture/expected"
    expect_eq "Plain.java's time" "$(date -r src/q/Plain.java +%Y)" 2001
    if [ -z "$windows" ]; then
        [ -L src/r/Aside.java ] || fail "the link to a file is no longer a link"
        expect_same "link's target" target/Aside.java original.java
        "$tree" -q -i src/r/Aside.java >stdout 2>stderr
        expect_eq "status, the link named" $? 0
        [ -L src/r/Aside.java ] || fail "the link named is no longer a link"
        expect_same "link's target" target/Aside.java expected.java
    fi
    expect_same "r/Aside.java" src/r/Aside.java expected.java
    expect_eq "files after -i" "$(listing src)" "$before"
    "$tree" -q --check src >stdout
    expect_eq "--check after -i" $? 0
}

# A file changed after -i read it, before its result took its place: the change stays,
# the file fails alone, and every other file is rewritten. The batch holds the file's
# result while hundreds of files after it are read, so the change, made the moment the
# file is read, always comes first. Each row is a change and what the file then holds.
case_edited_during_run() {
    helper=${TOVRIN_EDIT_AFTER_READ:-}
    [ -n "$helper" ] || skip "no inotify"
    [ -n "${TOVRIN_EMULATED:-}" ] && skip "a program under an emulator"
    constant_classes 100 699 K
    printf 'saved\n' >saved.java
    { cat original/C100.java && printf '// edited\n'; } >appended.java
    while IFS='|' read -r action name holds; do
        row=$action
        rm -rf src expected
        cp -r original src
        cp -r tovrin expected
        rm expected/C100.java
        cp "$holds" "expected/$name"
        "$helper" "$action" src/C100.java "$tree" -q --cross-file=ignore -i src >stdout 2>stderr
        expect_eq status $? 2
        expect_eq "standard error" "$(cat stderr)" \
            "tovrin-tree: src/C100.java: changed during the run; left as it is"
        expect_same "standard output" stdout /dev/null
        expect_same "$name" "src/$name" "$holds"
        expect_eq files "$(listing src)" "$(listing expected)"
        expect_same_tree src expected
    done <<'ROWS'
append|C100.java|appended.java
replace|C100.java|saved.java
move|C100.java.moved|original/C100.java
ROWS
}

# A file with two names (hard links): -o writes a result at each, -i writes the file
# where it is, so that both names show the result and stay one file.
case_hard_links() {
    printf 'class A {\n    private static final int K = 3;\n    int k = K;\n}\n' >original.java
    "$tovrin" original.java expected.java >/dev/null
    cmp -s original.java expected.java && fail "tovrin left the file as it was"
    while IFS='|' read -r args folder; do
        row=$args
        rm -rf src out
        mkdir src
        cp original.java src/A.java
        ln src/A.java src/B.java
        # shellcheck disable=SC2086
        "$tree" -q --cross-file=ignore $args >stdout 2>stderr
        expect_eq status $? 0
        expect_same "standard output" stdout /dev/null
        expect_same "standard error" stderr /dev/null
        expect_same "$folder/A.java" "$folder/A.java" expected.java
        expect_same "$folder/B.java" "$folder/B.java" expected.java
        expect_eq "files" "$(listing "$folder")" "$(printf '%s\n' 'd .' 'f ./A.java' 'f ./B.java')"
        [ "$folder" = src ] || expect_same "src/A.java" src/A.java original.java
        [ "$folder" = src ] && expect_eq "names of src/A.java" "$(stat -c %h src/A.java)" 2
    done <<'ROWS'
-o out src|out
-i src|src
ROWS
}

# A file holding a zero byte fails alone in every mode, as it is, with nothing written
# or shown for it: each row's run is compared with the same run on the tree without it.
case_zero_byte() {
    printf 'class Zero {\n    private static final int K = 1;\n    int k = K;\n}\n\0class More {\n    int m = 2;\n}\n' >zero.java
    zero_line='tovrin-tree: src/q/Zero.java: contains a zero byte; left as it is'
    zero_json='{"path":{"text":"src/q/Zero.java"},"status":"failed","error":{"path":{"text":"src/q/Zero.java"},"reason":"contains a zero byte; left as it is"},"inlined":0}'
    while IFS='|' read -r args written; do
        row=$args
        rm -rf src out reference
        fresh_tree src
        # shellcheck disable=SC2086
        "$tree" -q $keeps_commented $args >reference.stdout 2>reference.stderr
        [ "$written" = - ] || cp -r "$written" reference
        rm -rf src out
        fresh_tree src
        cp zero.java src/q/Zero.java
        # shellcheck disable=SC2086
        "$tree" -q $args >stdout 2>stderr
        expect_eq status $? 2
        case $args in
        --json*)
            expect_eq "its line" "$(grep -F '"path":{"text":"src/q/Zero.java"}' stdout)" "$zero_json"
            expect_same "standard error" stderr reference.stderr
            ;;
        *)
            expect_eq "its line" "$(grep -F Zero.java stderr)" "$zero_line"
            expect_eq "its mentions" "$(grep -c Zero stdout)" 0
            grep -v -F Zero.java stderr >others.stderr
            expect_same "standard error of the others" others.stderr reference.stderr
            ;;
        esac
        grep -v -F -e '"path":{"text":"src/q/Zero.java"}' -e '{"totals":' stdout >others.stdout
        grep -v -F '{"totals":' reference.stdout | unread_json src/q/Zero.java >reference.others
        expect_same "standard output of the others" others.stdout reference.others
        expect_same "src/q/Zero.java" src/q/Zero.java zero.java
        if [ "$written" != - ]; then
            rm -f src/q/Zero.java
            expect_same_tree "$written" reference
        fi
    done <<'ROWS'
--check src|-
--diff src|-
--json --diff src|-
-i src|src
-o out src|out
--json -o out src|out
ROWS
}

# Runs tovrin-tree with the arguments given, within a timeout that fails a run that
# waits on a FIFO instead of letting it hang, into run.stdout, run.stderr, run.status.
run_bounded() {  # arguments...
    timeout 20 "$tree" -q "$@" >run.stdout 2>run.stderr
    echo $? >run.status
}

# A FIFO named as a file to work on is never waited on: it alone fails, the others are
# done. One found by the walk is passed over without a word, as any file that is no
# regular file.
case_special_file() {
    pipe_line='tovrin-tree: Pipe.java: not a regular file; left as it is'
    pipe_json='{"path":{"text":"Pipe.java"},"status":"failed","error":{"path":{"text":"Pipe.java"},"reason":"not a regular file; left as it is"},"inlined":0}'
    printf '%s\n' src/p/Limits.java src/p/Outer.java src/q/Plain.java src/q/User.java >files
    { cat files && echo Pipe.java; } >files_and_pipe
    while IFS='|' read -r args written; do
        row=$args
        for input in "--files-from files" src; do
            rm -rf src out "reference $input"
            fresh_tree src
            # Named, it keeps what it could name; walked, it is passed over.
            keep=""
            [ "$input" = src ] || keep=$keeps_commented
            # shellcheck disable=SC2086
            run_bounded $keep $args $input
            mkdir "reference $input"
            mv run.* "reference $input"
            [ "$written" = - ] || mv "$written" "reference $input/written"
        done
        # Named: it fails alone.
        rm -rf src out Pipe.java
        fresh_tree src
        mkfifo Pipe.java
        # shellcheck disable=SC2086
        run_bounded $args --files-from files_and_pipe
        reference="reference --files-from files"
        expect_eq "status" "$(cat run.status)" 2
        case $args in
        --json*)
            expect_eq "its line" "$(grep -F '"path":{"text":"Pipe.java"}' run.stdout)" "$pipe_json"
            expect_same "standard error" run.stderr "$reference/run.stderr"
            ;;
        *)
            expect_eq "its line" "$(grep -F Pipe.java run.stderr)" "$pipe_line"
            expect_eq "its mentions" "$(grep -c Pipe run.stdout)" 0
            grep -v -F Pipe.java run.stderr >others.stderr
            expect_same "standard error of the others" others.stderr "$reference/run.stderr"
            ;;
        esac
        grep -v -F -e '"path":{"text":"Pipe.java"}' -e '{"totals":' run.stdout >others.stdout
        grep -v -F '{"totals":' "$reference/run.stdout" | unread_json Pipe.java >reference.others
        expect_same "standard output of the others" others.stdout reference.others
        [ -p Pipe.java ] || fail "Pipe.java is no longer a FIFO"
        [ "$written" = - ] || expect_same_tree "$written" "$reference/written"
        # Walked: it changes nothing.
        rm -rf src out
        fresh_tree src
        mkfifo src/q/Walked.java
        # shellcheck disable=SC2086
        run_bounded $args src
        reference="reference src"
        for part in status stdout stderr; do
            expect_same "walked: $part" "run.$part" "$reference/run.$part"
        done
        [ -p src/q/Walked.java ] || fail "src/q/Walked.java is no longer a FIFO"
        rm -f src/q/Walked.java
        [ "$written" = - ] || expect_same_tree "$written" "$reference/written"
    done <<'ROWS'
--check|-
--json --check|-
-i|src
-o out|out
--json -o out|out
ROWS
}

# One file that cannot be read: it is reported, the others are done.
case_unreadable_file() {
    fresh_tree src
    cp src/p/Limits.java src/q/Secret.java
    chmod 000 src/q/Secret.java
    run_as=()
    copied=("$tree")
    if cat src/q/Secret.java >/dev/null 2>&1; then
        # root reads everything; someone else cannot.
        command -v setpriv >/dev/null || skip "no one to lose the right to read"
        run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod 777 "$work"
        chmod -R a+rwX src
        chmod 000 src/q/Secret.java
        copy_for_user "${TOVRIN_TREE_PROGRAM:-$tree}" 65534
    fi
    "${run_as[@]}" "${copied[@]}" -q -o out src >stdout 2>stderr
    expect_eq status $? 2
    expect_eq "error lines" "$(grep '^tovrin-tree:' stderr)" \
        "tovrin-tree: src/q/Secret.java: Permission denied"
    # What it could name stays: the others are as with a use of COMMENTED.
    mv src/q/Secret.java .
    # shellcheck disable=SC2086
    "$tree" -q $keeps_commented -o reference src
    expect_same_tree out reference
}

case_missing_path() {
    fresh_tree src
    "$tree" -q --cross-file=ignore --check src/nothing.java src >stdout 2>stderr
    expect_eq status $? 2
    expect_eq "standard error" "$(cat stderr)" "tovrin-tree: src/nothing.java: No such file or directory"
    expect_eq "standard output" "$(cat stdout)" "$(printf 'src/p/Limits.java\nsrc/p/Outer.java\nsrc/q/User.java')"
}

# --files-from takes exactly the names listed, odd ones too, each once.
case_files_from() {
    mkdir odd
    odd_name="new
line.java"
    [ -n "$windows" ] && odd_name="semi;colon.java"
    for name in "a b.java" "-dash.java" "$odd_name" "skipped.java"; do
        printf 'class X {\n    private static final int K = 1;\n    int k = K;\n}\n' >"odd/$name"
    done
    printf 'class X {\n    int k = 1;\n}\n' >expected.java
    printf '%s\0' "odd/a b.java" "odd/-dash.java" "odd/$odd_name" "odd/a b.java" |
        "$tree" --files-from - -0 -i >stdout 2>stderr
    expect_eq status $? 0
    expect_eq summary "$(cat stderr)" \
        "tovrin-tree: 3 files seen, 3 changed, 0 unchanged, 0 failed; 3 constants inlined, 0 kept"
    for name in "a b.java" "-dash.java" "$odd_name"; do
        expect_same "odd/$name" "odd/$name" expected.java
    done
    cmp -s odd/skipped.java expected.java && fail "a file not listed was rewritten"
    printf '%s\n' "odd/skipped.java" >list
    "$tree" --files-from list -q -o out >stdout 2>stderr
    expect_eq "listed -o status" $? 0
    expect_same "listed -o" out/odd/skipped.java expected.java
}

# Standard output that fails fails the run with one message, whatever was to be
# printed; a reader that quit early is no failure.
case_standard_output_fails() {
    [ -w /dev/full ] || skip "no /dev/full"
    command -v python3 >/dev/null || skip "no python3 to close a pipe"
    fresh_tree src
    while read -r args; do
        rm -rf out
        # shellcheck disable=SC2086
        "$tree" -q $args >/dev/full 2>stderr
        expect_eq "$args: status" $? 2
        expect_eq "$args: error lines" "$(grep '^tovrin-tree:' stderr)" \
            "tovrin-tree: standard output: No space left on device"
    done <<'ROWS'
--help
--check src
--diff src
--json --check src
--json -o out src
ROWS
    # The results are written all the same.
    expect_same_tree out "$fixture/expected"
    python3 -c 'import os, subprocess, sys
read, write = os.pipe()
os.close(read)
sys.exit(subprocess.call(sys.argv[1:], stdout=write))' "$tree" -q --cross-file=ignore --diff src \
        2>stderr
    expect_eq "closed pipe: status" $? 1
    expect_same "closed pipe: standard error" stderr /dev/null
}

# What cannot be listed is a failed file, in the summary line and in --json alike.
case_listing_errors() {
    fresh_tree src
    while IFS='|' read -r args stdout stderr; do
        # shellcheck disable=SC2086
        "$tree" --cross-file=ignore $args >stdout 2>stderr
        expect_eq "$args: status" $? 2
        expect_eq "$args: standard output" "$(cat stdout)" "$(printf "$stdout")"
        expect_eq "$args: standard error" "$(cat stderr)" "$(printf "$stderr")"
    done <<'ROWS'
--check src/q/Plain.java src/nothing.java||tovrin-tree: src/nothing.java: No such file or directory\ntovrin-tree: 2 files seen, 0 would change, 1 unchanged, 1 failed; 0 constants would be inlined
--json --check src/q/Plain.java src/nothing.java|{"path":{"text":"src/nothing.java"},"status":"failed","error":{"path":{"text":"src/nothing.java"},"reason":"No such file or directory"},"inlined":0}\n{"path":{"text":"src/q/Plain.java"},"status":"unchanged","inlined":0,"inlined_constants":[]}\n{"totals":{"seen":2,"changed":0,"unchanged":1,"failed":1,"inlined":0,"needed":0,"kept":0}}|
ROWS
}

# Where the system makes fewer threads than asked for (here: none, or a few), the run
# goes on with those it got and does what one thread does.
case_threads_refused() {
    [ -n "${TOVRIN_EMULATED:-}" ] && skip "limits under an emulator"
    # The sanitizers' shadow memory alone is more than the address space allowed here.
    [ -n "${TOVRIN_SANITIZED:-}" ] && skip "address space limits under the sanitizers"
    many_trees src
    for args in "-o out" "--diff"; do
        # shellcheck disable=SC2086
        "$tree" -j1 $args src >stdout.1 2>stderr.1
        echo $? >status.1
        [ -d out ] && mv out out.1
        for stack in 4000000 1000000; do
            # Each thread asks for a stack of that many KiB, beyond what the process
            # may map.
            # shellcheck disable=SC2086
            (ulimit -s $stack -v 3000000 && exec "$tree" -j4 $args src) >stdout 2>stderr
            expect_eq "$args, stack $stack: status" $? "$(cat status.1)"
            expect_same "$args, stack $stack: standard output" stdout stdout.1
            expect_same "$args, stack $stack: standard error" stderr stderr.1
            [ -d out.1 ] && expect_same_tree out out.1
            rm -rf out
        done
        rm -rf out.1
    done
}

# -o refuses, before anything is written, a folder inside an input folder and an
# input inside the folder; a listed name with no place under it fails its files. Each
# row sets up, then runs; "@" stands for the working folder and "#" for its name.
case_output_refused() {
    mkdir x y
    for folder in x y; do
        printf 'class A {\n    private static final int K = 1;\n    int k = K;\n}\n' >$folder/A.java
    done
    fresh_tree src
    touch stdout stderr
    while IFS='|' read -r setup args expected; do
        eval "$setup"
        before=$(listing .)
        # shellcheck disable=SC2086
        "$tree" -q --cross-file=ignore $args >stdout 2>stderr
        expect_eq "$args: status" $? 2
        expected=${expected//@/$PWD}
        expect_eq "$args: standard error" "$(cat stderr)" "$(printf "${expected//#/${PWD##*/}}")"
        expect_same "$args: standard output" stdout /dev/null
        expect_eq "$args: files" "$(listing .)" "$before"
    done <<'ROWS'
printf '%s\n' "$PWD/x" "$PWD/y" >list|-o out --files-from list|tovrin-tree: @/x/A.java: has no place under the -o folder: its name is absolute\ntovrin-tree: @/y/A.java: has no place under the -o folder: its name is absolute
printf '../%s/x/A.java\n' "${PWD##*/}" >list|-o out --files-from list|tovrin-tree: ../#/x/A.java: has no place under the -o folder: its name leads out of the current folder
:|-o src/out src|tovrin-tree: the -o folder src/out lies inside the input folder src; nothing is written
:|-o . src|tovrin-tree: the input src lies inside the -o folder .; nothing is written
: >a-file|-o a-file src|tovrin-tree: the -o folder a-file is not a folder; nothing is written
: >a-file|-o a-file/out src|tovrin-tree: the -o folder a-file/out cannot be made: a-file is not a folder; nothing is written
mkdir -p out/x && cp x/A.java out/x && printf 'x\nout/x\n' >list|-o out --files-from list|tovrin-tree: the input out/x lies inside the -o folder out; nothing is written
ROWS
}

# A PATH that holds no Java file is warned of by name, and changes nothing else: the
# status is what the other PATHs make it. Each row: the arguments, the status, and
# the lines on standard error.
case_no_java_file() {
    fresh_tree src
    mkdir -p resources/empty
    printf 'key=value\n' >resources/app.properties
    while IFS='|' read -r args status expected; do
        row=$args
        # shellcheck disable=SC2086
        "$tree" $args >stdout 2>stderr
        expect_eq "$args: status" $? "$status"
        expect_eq "$args: standard error" "$(cat stderr)" "$(printf "$expected")"
    done <<'ROWS'
--check resources|0|tovrin-tree: resources: holds no Java file; nothing to do there\ntovrin-tree: 0 files seen, 0 would change, 0 unchanged, 0 failed; 0 constants would be inlined, 0 kept
-i resources/empty src/q/Plain.java|0|tovrin-tree: resources/empty: holds no Java file; nothing to do there\ntovrin-tree: 1 file seen, 0 changed, 1 unchanged, 0 failed; 0 constants inlined, 0 kept
--check -q resources src|1|tovrin-tree: resources: holds no Java file; nothing to do there
ROWS
}

# -i leaves a file nobody may write as it is, its mode too, and says so; the others
# are rewritten.
case_read_only() {
    fresh_tree src
    cp src/p/Outer.java outer.java
    chmod 444 src/p/Outer.java
    "$tree" -i src >stdout 2>stderr
    expect_eq status $? 2
    expect_eq "standard error" "$(cat stderr)" "tovrin-tree: src/p/Outer.java: read-only; left as it is
tovrin-tree: 4 files seen, 2 changed, 1 unchanged, 1 failed; 3 constants inlined, 3 kept"
    expect_same "src/p/Outer.java" src/p/Outer.java outer.java
    expect_eq "src/p/Outer.java: mode" "$(stat -c %a src/p/Outer.java)" 444
    expect_same "src/p/Limits.java" src/p/Limits.java "$fixture/expected/p/Limits.java"
}

# Every JSON object's paths have one shape, {"text": ...} or {"bytes": ...}; each file's
# "inlined" counts the constants it lists, the totals add up the files, and a file read
# only for its uses is not among them.
case_json_shapes() {
    command -v python3 >/dev/null || skip "no python3"
    fresh_tree src
    printf 'class Cafe {\n    private static final int K = 7;\n    int k = K;\n}\n' >"src/$(printf 'q/Caf\351.java')"
    printf 'class Broken {\n}\n\0' >src/q/Zero.java
    mkdir aside && printf 'class U {\n    int u = p.Outer.BLOCK;\n}\n' >aside/U.java
    for args in "--json --check src" "--json --diff --cross-file=report src" \
        "--json --check --uses-from aside src/p" "--json --check --cross-file=ignore src"; do
        # shellcheck disable=SC2086
        "$tree" $args >stdout 2>stderr
        python3 - "$args" stdout "$windows" <<'PYTHON' || fail "$args: $(cat stdout)"
import base64, json, sys
args, lines = sys.argv[1], [json.loads(line) for line in open(sys.argv[2], "rb")]
# Windows names are Unicode: one that is not UTF-8 here is some other name there.
windows = sys.argv[3] != ""
files, totals = lines[:-1], lines[-1]["totals"]
def name(value):
    assert isinstance(value, dict) and len(value) == 1, value
    if "text" in value: return value["text"]
    return base64.b64decode(value["bytes"]).decode("latin-1")
names = [name(f["path"]) for f in files]
for f in files:
    if f["status"] == "failed": assert name(f["error"]["path"]) == name(f["path"]), f
    else: assert f["inlined"] == len(f["inlined_constants"]), f
    for c in f.get("needed", []): name(c["file"])
assert not any(n.startswith("aside/") for n in names), names
assert totals["seen"] == len(files), (totals, len(files))
for key in ("changed", "unchanged", "failed"):
    assert totals[key] == sum(f["status"] == key for f in files), (key, totals)
assert totals["inlined"] == sum(f["inlined"] for f in files), totals
assert windows or any("bytes" in f["path"] for f in files) or "src/p" in args
PYTHON
    done
}

# Two inputs whose results would have one place under -o DIR refuse the run. Only on
# Windows do two names of one folder differ (here, in letter case only) and still
# name one place.
case_results_share_a_place() {
    [ -n "$windows" ] || skip "names that differ have a place each"
    mkdir x X
    for file in x/A.java X/a.java; do
        printf 'class A {\n    private static final int K = 1;\n    int k = K;\n}\n' >$file
    done
    printf '%s\n' x X >list
    "$tree" -q -o out --files-from list >stdout 2>stderr
    expect_eq status $? 2
    expect_eq "standard error" "$(cat stderr)" \
        "tovrin-tree: X/a.java and x/A.java would both have their result at out/X/a.java; nothing is written"
    expect_same "standard output" stdout /dev/null
    [ -e out ] && fail "out was made"
}

# A folder of the tree swapped for a link to another folder the moment -i has read a
# file in it: nothing is written through the link; every file is rewritten in the
# folder it was read from, wherever that now is.
case_folder_swapped_during_run() {
    helper=${TOVRIN_EDIT_AFTER_READ:-}
    [ -n "$helper" ] || skip "no inotify"
    [ -n "${TOVRIN_EMULATED:-}" ] && skip "a program under an emulator"
    constant_classes 100 699 K
    mkdir src
    cp -r original src/sub
    cp -r original src/.sub.elsewhere
    "$helper" swap-folder src/sub/C100.java "$tree" -q --cross-file=ignore -i src >stdout 2>stderr
    expect_eq status $? 0
    expect_same "standard error" stderr /dev/null
    [ -L src/sub ] || fail "src/sub is no longer the link put there"
    expect_same_tree src/.sub.elsewhere original
    expect_same_tree src/sub.moved tovrin
}

# -o with a file given puts its result at the file's name in the folder.
case_output_of_a_file() {
    fresh_tree src
    "$tree" -q --cross-file=ignore -o out src/q/User.java >stdout 2>stderr
    expect_eq status $? 0
    expect_same "standard output" stdout /dev/null
    expect_same "standard error" stderr /dev/null
    "$tovrin" src/q/User.java tovrin.java >/dev/null
    expect_same out/User.java out/User.java tovrin.java
    expect_eq files "$(listing out)" "$(printf '%s\n' 'd .' 'f ./User.java')"
}

# --check -z ends each path with a zero byte.
case_check_zero() {
    fresh_tree src
    "$tree" -q --check -z src >stdout 2>/dev/null
    expect_eq status $? 1
    printf '%s\0' src/p/Limits.java src/p/Outer.java src/q/User.java >expected
    expect_same "standard output" stdout expected
}

# Diff headers quote names as git does, a/ and b/ before them, and git apply and
# patch -p1 take them. Each row has a name (with printf's escapes) and the header's
# name, "@" standing for the prefix.
case_diff_names() {
    mkdir n
    while IFS='|' read -r escaped header; do
        name=$(printf '%b' "$escaped")
        printf 'class X {\n    private static final int K = 1;\n    int k = K;\n}\n' >"n/$name"
        "$tovrin" "n/$name" "expected.java" >/dev/null
        "$tree" -q --diff "n/$name" >changes.diff
        expect_eq "$escaped: status" $? 1
        expect_eq "$escaped: headers" "$(grep -a '^[-+][-+][-+] ' changes.diff)" \
            "$(printf -- '--- %s\n+++ %s' "${header/@/a}" "${header/@/b}")"
        git apply --check changes.diff || fail "$escaped: git apply refused the diff"
        patch -s -p1 <changes.diff || fail "$escaped: patch refused the diff"
        expect_same "$escaped patched" "n/$name" expected.java
    done <<'ROWS'
a b.java|"@/n/a b.java"
Caf\303\251.java|"@/n/Caf\303\251.java"
tab\there.java|"@/n/tab\there.java"
quote"back\\slash.java|"@/n/quote\"back\\slash.java"
ROWS
}

case_usage() {
    for args in "src" "-i --check src" "-o out a b" "-i -j 0 src" "--cross-file=some -i src" \
        "-i --bogus src" "-i" "-z -i src" "--copy-files -i src" "--copy-files --check src"; do
        # shellcheck disable=SC2086
        "$tree" $args >stdout 2>stderr
        expect_eq "'$args' status" $? 2
        expect_eq "'$args' standard output" "$(cat stdout)" ""
        [ -s stderr ] || fail "'$args' says nothing"
    done
    # An option where a value is due leaves the value missing: it is not taken as one.
    for args in "-i --files-from --check" "--check -o -i src" "--check src --uses-from" \
        "--check --uses-from -i src"; do
        # shellcheck disable=SC2086
        "$tree" $args >stdout 2>stderr
        expect_eq "'$args' status" $? 2
        grep -q "wants a value" stderr || fail "'$args': $(cat stderr)"
    done
    for option in "--version:^tovrin-tree [0-9]" "--help:^Usage: tovrin-tree"; do
        "$tree" "${option%%:*}" >stdout
        expect_eq "${option%%:*} status" $? 0
        grep -q "${option#*:}" stdout || fail "${option%%:*}: $(head -1 stdout)"
    done
}

# A fixture project of tests/project copied to folder $2, its ignore files in place, in
# a git work tree of its own.
project_copy() {  # fixture, folder
    cp -r "$root/tests/project/$1" "$2"
    for name in gitignore tovrinignore; do
        [ -f "$2/$name" ] && mv "$2/$name" "$2/.$name"
    done
    git init -q "$2"
}

# The Java files of a project that javac builds, main, test and generated sources (the
# fixtures under src/test/resources are data), built and their tests run.
project_builds() {  # what, folder, test classes...
    local what=$1 folder=$2 classes
    shift 2
    [ -n "$javac" ] || return 0
    classes=$(mktemp -d "$work/classes.XXXXXX")
    # shellcheck disable=SC2046
    javac -d "$classes" $(find "$folder" -name '*.java' -not -path '*/resources/*' | LC_ALL=C sort) ||
        { fail "$what: does not compile"; return; }
    for test in "$@"; do
        java -cp "$classes" "$test" || fail "$what: $test fails"
    done
}

# The sums of what a project's runs must leave as it is: what git ignores and what
# .tovrinignore excludes.
set_aside_sums() {  # folder
    (cd "$1" && find . -path '*/target/*' -o -path '*/build/*' -o -path '*/src/test/resources/*' |
        LC_ALL=C sort | while read -r f; do [ -f "$f" ] && md5sum "$f"; done)
}

# A project as the context of every run: -i at the root, over one module's
# src/main/java and over one file decide alike for that file, and keep what the tests
# and the generated sources use; main and test sources build before and after; what
# git ignores and .tovrinignore excludes stays byte for byte, is never counted, and is
# read for its uses; --check lists the files -i then changes.
project_case() {  # fixture, main folder, the file, the summary of the root run, tests...
    local fixture=$1 main=$2 file=$3 summary=$4
    shift 4
    command -v git >/dev/null || skip "no git"
    # What git ignores is what these cases are about; under wine the program finds no
    # git of Windows to ask.
    [ -z "$windows" ] || skip "no git the Windows build can run"
    javac=""
    command -v javac >/dev/null && command -v java >/dev/null && javac=1
    project_copy "$fixture" pristine
    project_builds "$fixture as it is" pristine "$@"
    set_aside_sums pristine >aside.sums
    [ -s aside.sums ] || fail "$fixture: nothing to set aside"
    for where in ".|." ".|$main" "$main|${file#"$main"/}" ".|$file"; do
        local folder=${where%%|*} path=${where#*|}
        row="$fixture: -i $path in $folder"
        rm -rf run
        project_copy "$fixture" run
        (cd "run/$folder" && "$tree" -q --check "$path") >checked
        expect_eq "--check status" $? 1
        (cd "run/$folder" && "$tree" -i "$path") >stdout 2>stderr
        expect_eq "-i status" $? 0
        [ "$path" = . ] && expect_eq "summary" "$(cat stderr)" "tovrin-tree: $summary"
        changed=$(cd pristine && find . -name '*.java' | LC_ALL=C sort |
            while read -r f; do cmp -s "$f" "../run/$f" || echo "${f#./}"; done)
        expect_eq "--check against -i" \
            "$(sed "s|^\./||; s|^|$folder/|; s|^\./||" checked | LC_ALL=C sort)" "$changed"
        expect_eq "set aside" "$(set_aside_sums run)" "$(cat aside.sums)"
        project_builds "$row" run "$@"
        if [ "$folder" = . ] && [ "$path" = . ]; then
            cp "run/$file" whole.java
        else
            expect_same "$file as in the run at the root" "run/$file" whole.java
        fi
    done
    row=""
    # Alone, the file decides otherwise, and the tests no longer build.
    rm -rf run
    project_copy "$fixture" run
    "$tree" -q --no-project -i "run/$file"
    cmp -s "run/$file" whole.java && fail "--no-project: $file decided as with its project"
}

case_project_maven() {
    project_case maven core/src/main/java core/src/main/java/org/example/core/Limits.java \
        "4 files seen, 4 changed, 0 unchanged, 0 failed; 5 constants inlined, 3 kept; and 2 files of the project read for their uses, 2 ignored or excluded" \
        org.example.core.LimitsTest org.example.app.AppTest
}

case_project_gradle() {
    project_case gradle lib/src/main/java lib/src/main/java/org/example/lib/Codec.java \
        "2 files seen, 1 changed, 1 unchanged, 0 failed; 1 constant inlined, 2 kept; and 1 file of the project read for their uses, 1 ignored or excluded" \
        org.example.lib.CodecTest
}

# What git ignores is left alone only where git can tell: without git, or with
# --no-ignore, it is input like the rest; --exclude sets aside more, relative to the
# project's root, and a file named as a PATH is always taken.
case_project_ignores() {
    command -v git >/dev/null || skip "no git"
    [ -z "$windows" ] || skip "no git the Windows build can run"
    generated=core/target/generated-sources/annotations/org/example/core/LimitsInfo.java
    fixture_file=core/src/test/resources/fixtures/Sample.java
    # A PATH without git, which still finds the emulator a cross build runs under
    # (where git's start fails in the program emulated, as a status of 127).
    mkdir nogit
    emulator=${TOVRIN_EMULATOR%% *}
    [ -z "$emulator" ] || ln -s "$(command -v "$emulator")" "nogit/$(basename "$emulator")"
    while IFS='|' read -r env args changed notes; do
        row="$args"
        rm -rf run original
        project_copy maven run
        project_copy maven original
        # shellcheck disable=SC2086
        (cd run && env $env "$tree" -v --check $args) >stdout 2>stderr
        expect_eq status $? 1
        expect_eq "files changed" "$(sed 's|^\./||' stdout | LC_ALL=C sort)" "$(printf "$changed")"
        for note in $notes; do
            grep -q -F "${note//_/ }" stderr || fail "not told: ${note//_/ }: $(cat stderr)"
        done
        expect_eq "nothing written" "$(diff -r original run)" ""
    done <<ROWS
|.|app/src/main/java/org/example/app/App.java\napp/src/test/java/org/example/app/AppTest.java\ncore/src/main/java/org/example/core/Limits.java\ncore/src/test/java/org/example/core/LimitsTest.java|git_work_tree
PATH=$work/nogit|.|app/src/main/java/org/example/app/App.java\napp/src/test/java/org/example/app/AppTest.java\ncore/src/main/java/org/example/core/Limits.java\ncore/src/test/java/org/example/core/LimitsTest.java\n$generated|nothing_is_set_aside_as_ignored_by_git
|--no-ignore .|app/src/main/java/org/example/app/App.java\napp/src/test/java/org/example/app/AppTest.java\ncore/src/main/java/org/example/core/Limits.java\ncore/src/test/java/org/example/core/LimitsTest.java\n$generated|
|--exclude /app/ .|core/src/main/java/org/example/core/Limits.java\ncore/src/test/java/org/example/core/LimitsTest.java|
|--exclude *Test.java --exclude !App* .|app/src/main/java/org/example/app/App.java\napp/src/test/java/org/example/app/AppTest.java\ncore/src/main/java/org/example/core/Limits.java|
|. $fixture_file $generated|app/src/main/java/org/example/app/App.java\napp/src/test/java/org/example/app/AppTest.java\ncore/src/main/java/org/example/core/Limits.java\ncore/src/test/java/org/example/core/LimitsTest.java\n$fixture_file\n$generated|
|core/target|$generated|git_ignores_this_folder
ROWS
    row=""
    # A project without git: .tovrinignore and --exclude still set aside, relative to
    # its root; a folder in no project takes --exclude relative to itself.
    rm -rf run && project_copy maven run && rm -rf run/.git
    (cd run && "$tree" -v --check --exclude 'core/src/main/' .) >stdout 2>stderr
    expect_eq "no git: status" $? 1
    expect_eq "no git: files changed" "$(cat stdout)" "./app/src/main/java/org/example/app/App.java
./app/src/test/java/org/example/app/AppTest.java
./core/src/test/java/org/example/core/LimitsTest.java
./core/target/generated-sources/annotations/org/example/core/LimitsInfo.java"
    grep -q -F "$work/run: project root (build file, no git work tree)" stderr ||
        fail "no git: $(cat stderr)"
    rm -f run/core/pom.xml run/pom.xml run/app/pom.xml
    (cd run/core && "$tree" -q --check --exclude '/src/' .) >stdout 2>stderr
    expect_eq "no project: files changed" "$(cat stdout)" "./target/generated-sources/annotations/org/example/core/LimitsInfo.java"
}

# A build with no git work tree (a source release, a Debian source package): a run over
# one module's sources takes as its project the outermost folder whose pom.xml lists
# that module, through the poms of the modules it lists ("../" and all), or whose
# settings file includes it; so what the other modules use stays, what -v tells is
# byte for byte as expected, only the module's file is written, and the whole build
# still compiles and its test passes. Rows: the settings file's language (Gradle), the
# PATH, the one file written, and standard error, "\n" between its lines.
build_case() {  # fixture, test class; rows "settings|PATH|file|standard error" on standard input
    local fixture=$1 test=$2 settings path file expected
    if ! command -v javac >/dev/null || ! command -v java >/dev/null; then
        skip "no javac/java"
    fi
    javac=1
    while IFS='|' read -r settings path file expected; do
        row="$fixture: -i $path${settings:+ ($settings)}"
        rm -rf run before
        cp -r "$root/tests/project/$fixture" run
        if [ "$settings" = kotlin ]; then
            rm run/settings.gradle
            printf '%s\n' 'rootProject.name = "multi"' 'include("lib", ":apps:cli") // "legacy"' \
                'include(":tools")' 'project(":tools").projectDir = file("extras/tools")' \
                >run/settings.gradle.kts
        fi
        cp -r run before
        (cd run && "$tree" -v -i "$path") >stdout 2>stderr
        expect_eq status $? 0
        expect_eq "standard output" "$(cat stdout)" ""
        expect_eq "standard error" "$(posix_stderr)" "$(printf '%b' "$expected")"
        expect_eq "files written" "$(diff -rq before run)" "Files before/$file and run/$file differ"
        project_builds "$row" run "$test"
    done
    row=""
}

case_project_reactor() {
    local found="tovrin-tree: $work/run: project root (build root: pom.xml lists" \
        no_git="tovrin-tree: $work/run: not in a git work tree; nothing is set aside as ignored by git" \
        sizes=core/src/main/java/org/example/core/Sizes.java \
        tool=tools/src/main/java/org/example/core/Tool.java \
        page=apps/web/src/main/java/org/example/core/Page.java \
        test=apps/web/src/test/java/org/example/core/SizesTest.java
    local read="its other .java files are read for their uses"
    build_case reactor org.example.core.SizesTest <<ROWS
|core/src/main/java|$sizes|$found core; no git work tree); $read\n$no_git\n$sizes:4: PAGE kept: used as org.example.core.Sizes.PAGE in $test:3\n$sizes:5: LIMIT kept: used as Sizes.LIMIT in $tool:8\ntovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 2 constants inlined, 2 kept; and 3 files of the project read for their uses
|tools|$tool|$found apps, apps/pom.xml lists tools; no git work tree); $read\n$no_git\n$tool:4: WIDTH kept: used as Tool.WIDTH in $test:8\ntovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 1 constant inlined, 1 kept; and 3 files of the project read for their uses
|apps/web|$page|$found apps, apps/pom.xml lists apps/web; no git work tree); $read\n$no_git\n$page:4: ROWS kept: used as Page.ROWS in $tool:12\ntovrin-tree: 2 files seen, 1 changed, 1 unchanged, 0 failed; 1 constant inlined, 1 kept; and 2 files of the project read for their uses
ROWS
}

case_project_multi() {
    local no_git="tovrin-tree: $work/run: not in a git work tree; nothing is set aside as ignored by git" \
        bits=lib/src/main/java/org/example/lib/Bits.java \
        flags=extras/tools/src/main/java/org/example/lib/Flags.java \
        main=apps/cli/src/main/java/org/example/lib/Main.java
    local read="its other .java files are read for their uses" \
        summary="tovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 1 constant inlined, 1 kept; and 2 files of the project read for their uses"
    build_case multi org.example.lib.Main <<ROWS
groovy|lib/src/main/java|$bits|tovrin-tree: $work/run: project root (build root: settings.gradle includes lib; no git work tree); $read\n$no_git\n$bits:4: WORD kept: used as Bits.WORD in $main:5\n$summary
groovy|extras/tools/src|$flags|tovrin-tree: $work/run: project root (build root: settings.gradle includes extras/tools; no git work tree); $read\n$no_git\n$flags:4: VERBOSE kept: used as Flags.VERBOSE in $main:6\n$summary
kotlin|lib|$bits|tovrin-tree: $work/run: project root (build root: settings.gradle.kts includes lib; no git work tree); $read\n$no_git\n$bits:4: WORD kept: used as Bits.WORD in $main:5\n$summary
kotlin|extras/tools|$flags|tovrin-tree: $work/run: project root (build root: settings.gradle.kts includes extras/tools; no git work tree); $read\n$no_git\n$flags:4: VERBOSE kept: used as Flags.VERBOSE in $main:6\n$summary
ROWS
}

# A pom.xml above that lists other modules, not the one that holds the PATH, makes no
# project of it: the reactor below it stays the project of its modules, and a module it
# does not list has the nearest build file's folder as its project, as ever. Were the
# outer pom taken, what its own module names (ALIGN, LEVEL) would be kept.
case_project_not_listed() {
    local no_git="not in a git work tree; nothing is set aside as ignored by git"
    mkdir -p outer/other/src/main/java/org/example/core outer/lone/src/main/java/lone
    cp -r "$root/tests/project/reactor" outer/reactor
    printf '%s\n' '<project>' '  <packaging>pom</packaging>' '  <modules>' \
        '    <module>other</module>' '  </modules>' '</project>' >outer/pom.xml
    printf '<project>\n  <artifactId>%s</artifactId>\n</project>\n' other >outer/other/pom.xml
    printf '<project>\n  <artifactId>%s</artifactId>\n</project>\n' lone >outer/lone/pom.xml
    printf '%s\n' 'package org.example.core;' '' 'class Other {' \
        '    int[] sizes = {Sizes.ALIGN, lone.Lone.LEVEL};' '}' \
        >outer/other/src/main/java/org/example/core/Other.java
    printf '%s\n' 'package lone;' '' 'public class Lone {' '    static final int LEVEL = 3;' \
        '    int level = LEVEL;' '}' >outer/lone/src/main/java/lone/Lone.java
    (cd outer/reactor && "$tree" -v -i core/src/main/java) >stdout 2>stderr
    expect_eq "reactor: status" $? 0
    expect_eq "reactor: standard error" "$(posix_stderr)" "tovrin-tree: $work/outer/reactor: project root (build root: pom.xml lists core; no git work tree); its other .java files are read for their uses
tovrin-tree: $work/outer/reactor: $no_git
core/src/main/java/org/example/core/Sizes.java:4: PAGE kept: used as org.example.core.Sizes.PAGE in apps/web/src/test/java/org/example/core/SizesTest.java:3
core/src/main/java/org/example/core/Sizes.java:5: LIMIT kept: used as Sizes.LIMIT in tools/src/main/java/org/example/core/Tool.java:8
tovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 2 constants inlined, 2 kept; and 3 files of the project read for their uses"
    (cd outer && "$tree" -v -i lone) >stdout 2>stderr
    expect_eq "lone: status" $? 0
    expect_eq "lone: standard error" "$(posix_stderr)" "tovrin-tree: $work/outer/lone: project root (build file, no git work tree); its other .java files are read for their uses
tovrin-tree: $work/outer/lone: $no_git
tovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 1 constant inlined, 0 kept"
}

# A build root above a git work tree that holds the PATH, whose pom lists the module
# there, is its project rather than the work tree's root; what git ignores in that work
# tree is still set aside (a generated source, read for its uses only).
case_project_build_above_git() {
    command -v git >/dev/null || skip "no git"
    [ -z "$windows" ] || skip "no git the Windows build can run"
    local generated=core/target/generated-sources/org/example/core/Blocks.java
    cp -r "$root/tests/project/reactor" run
    git init -q run/core
    printf 'target/\n' >run/core/.gitignore
    mkdir -p "run/${generated%/*}"
    printf '%s\n' 'package org.example.core;' '' 'final class Blocks {' \
        '    static final int BLOCK = 512;' '    int size = Sizes.ALIGN + BLOCK;' '}' >"run/$generated"
    cp -r run before
    (cd run && "$tree" -v -i core/src/main/java) >stdout 2>stderr
    expect_eq status $? 0
    expect_eq "standard error" "$(cat stderr)" "tovrin-tree: $work/run: project root (build root: pom.xml lists core; above the git work tree $work/run/core); its other .java files are read for their uses
core/src/main/java/org/example/core/Sizes.java:4: PAGE kept: used as org.example.core.Sizes.PAGE in apps/web/src/test/java/org/example/core/SizesTest.java:3
core/src/main/java/org/example/core/Sizes.java:5: LIMIT kept: used as Sizes.LIMIT in tools/src/main/java/org/example/core/Tool.java:8
core/src/main/java/org/example/core/Sizes.java:6: ALIGN kept: used as Sizes.ALIGN in $generated:5
tovrin-tree: 1 file seen, 1 changed, 0 unchanged, 0 failed; 1 constant inlined, 3 kept; and 4 files of the project read for their uses, 1 ignored or excluded"
    expect_eq "files written" "$(diff -rq before run)" \
        "Files before/core/src/main/java/org/example/core/Sizes.java and run/core/src/main/java/org/example/core/Sizes.java differ"
}

# Only Java is rewritten: a PATH that is neither a .java file nor a folder is a usage
# error, and nothing is done; a listed name that is not is skipped and counted.
case_only_java() {
    fresh_tree src
    printf 'Set MAX in config.\n' >README.md
    cp README.md readme.before
    "$tree" -i src README.md >stdout 2>stderr
    expect_eq "README.md as a PATH: status" $? 2
    expect_eq "README.md as a PATH: standard error" "$(cat stderr)" \
        "tovrin-tree: README.md is neither a .java file nor a folder (tovrin-tree --help tells more)"
    expect_same "README.md" README.md readme.before
    expect_same_files "nothing done" src "$fixture/src"
    printf '%s\n' README.md src/q/User.java src/q >list
    "$tree" -v --files-from list -i >stdout 2>stderr
    expect_eq "listed README.md: status" $? 0
    expect_eq "listed README.md: standard error" "$(cat stderr)" "tovrin-tree: README.md: skipped, neither a .java file nor a folder
tovrin-tree: 2 files seen, 1 changed, 1 unchanged, 0 failed, 1 skipped (not .java); 1 constant inlined, 0 kept"
    expect_same "README.md" README.md readme.before
}

# Interrupted or killed while rewriting in place: each file holds its old content or
# its whole result, and no other file is left anywhere in the tree.
case_interrupted() {
    [ -n "${TOVRIN_EMULATED:-}" ] && skip "signals under an emulator"
    # Without job control a shell starts background commands with SIGINT ignored.
    set -m
    mkdir original expected
    for i in $(seq 1 2000); do
        printf 'class C%s {\n    private static final int K = %s;\n    int k = K;\n}\n' "$i" "$i" >"original/C$i.java"
        printf 'class C%s {\n    int k = %s;\n}\n' "$i" "$i" >"expected/C$i.java"
    done
    (cd original && md5sum -- *.java) >old.sums
    (cd expected && md5sum -- *.java) >new.sums
    for signal in INT:130 TERM:143 KILL:137; do
        rm -rf run
        cp -r original run
        touch -d '-1 minute' run/*.java
        touch started
        "$tree" -q -i -j2 run &
        pid=$!
        # The signal comes once the first file has been replaced.
        for _ in $(seq 1 500); do
            [ -n "$(find run -name '*.java' -newer started -print -quit)" ] && break
            sleep 0.01
        done
        kill -s "${signal%:*}" $pid 2>/dev/null
        wait $pid
        expect_eq "status after SIG${signal%:*}" $? "${signal#*:}"
        # Each file's sum must be its old one or its new one.
        (cd run && md5sum -- *.java) >run.sums
        mixed=$(awk 'FILENAME != "run.sums" { ok[$2 " " $1] = 1; next }
                     !ok[$2 " " $1] { print $2 }' old.sums new.sums run.sums)
        [ -z "$mixed" ] || fail "SIG${signal%:*}: neither old nor new: $mixed"
        # SIGKILL cannot be held off: landing between naming a complete new file and
        # its rename over the old one, it leaves that one file beside the tree. It
        # must hold a whole result; any other signal leaves nothing.
        if [ "${signal%:*}" = KILL ]; then
            for left in run/.tovrin-??????; do
                [ -e "$left" ] || continue
                grep -q -F -x "$(md5sum <"$left" | cut -d' ' -f1)" <(cut -d' ' -f1 new.sums) ||
                    fail "SIGKILL: $left is no whole result"
                rm -- "$left"
                break
            done
        fi
        expect_eq "SIG${signal%:*}: files" "$(listing run)" "$(listing original)"
        echo "SIG${signal%:*}: $(grep -c -F -x -f new.sums run.sums) of 2000 files done"
    done
}

# Ctrl-C in a terminal, while -i rewrites: the progress line is erased, and the last
# line says how many files were rewritten, which is how many now hold their result;
# the status is 130. The terminal is a pseudo-terminal, its Ctrl-C sent once the
# first file has been replaced.
case_interrupted_in_terminal() {
    [ -n "${TOVRIN_EMULATED:-}" ] && skip "signals under an emulator"
    command -v python3 >/dev/null || skip "no python3"
    mkdir run
    for i in $(seq 1 3000); do
        printf 'class C%s {\n    private static final int K = %s;\n    int k = K;\n}\n' "$i" "$i" >"run/C$i.java"
    done
    cp -r run original
    touch -d '-1 minute' run/*.java
    python3 - "$tree" <<'PYTHON' >terminal.out || fail "no terminal: $(cat terminal.out)"
import glob, os, pty, sys, time
pid, master = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "-i", "-j2", "run"])
start = time.time() - 30
seen = b""
def read_some():
    global seen
    try:
        seen += os.read(master, 65536)
        return True
    except OSError:
        return False
# Ctrl-C once a file has been replaced (newer than the minute-old inputs).
while not any(os.path.getmtime(f) > start for f in glob.glob("run/*.java")):
    if os.waitpid(pid, os.WNOHANG) != (0, 0): break
    time.sleep(0.005)
os.write(master, b"\x03")
while read_some(): pass
_, status = os.waitpid(pid, 0)
sys.stdout.write(repr(seen) + "\n")
sys.stdout.write(str(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)) + "\n")
PYTHON
    expect_eq status "$(sed -n 2p terminal.out)" 130
    written=$(for f in run/*.java; do cmp -s "$f" "original/${f#run/}" || echo "$f"; done | wc -l)
    python3 - "$written" <<'PYTHON' <terminal.out || fail "what the terminal shows: $(head -n 1 terminal.out)"
import ast, re, sys
seen = ast.literal_eval(sys.stdin.readline()).decode()
last = seen.rstrip("\r\n").split("\n")[-1]
# A progress line drawn is erased before the last line: spaces over it, from its start.
shown = re.sub(r"\r[^\r\n]*\r +\r", "", last)
assert "\r" not in shown, repr(last)
want = "tovrin-tree: interrupted; files rewritten: %s; every other file left as it was" % sys.argv[1]
assert shown == want, (shown, want)
PYTHON
    [ "$written" -gt 0 ] || fail "the interrupt came before any file was rewritten"
}

"case_$case_name"
exit $((failures > 0))
