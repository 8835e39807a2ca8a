#!/usr/bin/env bash
# tovrin-tree when the text of a file was not seen whole and unchanged by every pass:
# that file fails, is left as it is, and the run keeps every constant that it might
# use. The faults are injected by tests/support/fault_inject.c (LD_PRELOAD).
# Usage: tree_faults.sh TOVRIN_TREE ROW     (exit 0 pass, 1 fail, 77 skipped)
#        tree_faults.sh --rows              (the names of the rows, one a line)
#
# The fixture, made in each row's folder:
#   p/A.java  STEP, private, used only here (inlined); SIZE (line 5), package-private,
#             used here and in p/B.java (kept without a fault)
#   p/B.java  uses A.SIZE
#   p/C.java  no constant
# A file's opens are counted in the order of the passes: the first pass opens every
# file once (open 1), the uses pass once more (open 2), the rewrite a file it writes or
# that -o copies (open 3). A file that keeps every constant is opened by the rewrite
# only under -o, to be written.
set -u

# Each row: its name | the arguments | the fault | a command the fault runs (at the
# open it names) | a setup of the fixture | the statuses allowed | the path of the
# failed file, or - | its reason (an extended regular expression).
# The fault is the library's settings (TOVRIN_FAULT_ less its prefix), "ulimit=N" (ten
# runs with that many descriptors, a fresh tree each), or "mode000=PATH" (that file
# unreadable, run as nobody when root). Every row expects p/A.java to declare SIZE
# after the run, every file to hold its old text or its whole result, and the tree to
# compile (where javac is).
rows() {
    cat <<'ROWS'
first_open|-i p|FILE=A.java OPEN=1 CALL=open ERRNO=EIO||:|2|p/A.java|Input/output error
first_read_no_memory|-i p|FILE=A.java OPEN=1 CALL=read ERRNO=ENOMEM||:|2|p/A.java|Cannot allocate memory|Not enough memory
unreadable|-v -i p|mode000=p/B.java||:|2|p/B.java|Permission denied
changed_between_passes|-i p|FILE=B.java OPEN=2|printf '// late\n' >>p/B.java|:|2|p/B.java|changed during the run; left as it is
moved_between_passes|-i p|FILE=B.java OPEN=2|mv p/B.java p/B.java.moved|:|2|p/B.java|.+
changed_before_rewrite|-i p|FILE=A.java OPEN=3|printf '// late\n' >>p/A.java|:|2|p/A.java|changed during the run; left as it is
use_added_before_rewrite|-i p|FILE=A.java OPEN=3|printf 'class C2 { int c = A.SIZE; }\n' >>p/C.java|rm p/B.java|0,2|p/C.java|.+
uses_from_first_pass|-v -i --uses-from p p/A.java|FILE=B.java OPEN=1 CALL=open ERRNO=EIO||:|2|p/B.java|Input/output error
uses_from_uses_pass|-v -i --uses-from p p/A.java|FILE=B.java OPEN=2 CALL=open ERRNO=EIO||:|2|p/B.java|Input/output error
output_folder|-o out p|FILE=B.java OPEN=2 CALL=open ERRNO=EIO||:|2|p/B.java|Input/output error
check|--check p|FILE=B.java OPEN=2 CALL=open ERRNO=EIO||:|2|p/B.java|Input/output error
json|--json -i p|FILE=B.java OPEN=2 CALL=open ERRNO=EIO||:|2|p/B.java|Input/output error
folder_unlisted|-i p q|FILE=q OPEN=1 CALL=open ERRNO=EACCES||rm p/B.java && mkdir q && printf 'package p;\n\nclass D {\n    int d = A.SIZE;\n}\n' >q/D.java|2|q|Permission denied
hard_link_cut_short|-i p|FILE=A.java OPEN=1 CALL=short-write ERRNO=EIO||ln p/A.java A.hard|2|p/A.java|.+
few_descriptors|-j 8 -i p|ulimit=7||fillers|0,2|-|
kept_whole_not_read_again|--check p|FILE=A.java OPEN=3 CALL=open ERRNO=EIO||sed -i -e '/STEP = 2/d' -e 's/SIZE \* STEP/SIZE/' p/A.java|0|-|
kept_whole_read_for_o|-o out p|FILE=A.java OPEN=3 CALL=open ERRNO=EIO||sed -i -e '/STEP = 2/d' -e 's/SIZE \* STEP/SIZE/' p/A.java|2|p/A.java|Input/output error
kept_whole_no_memory|--memory 0 --check p|FILE=A.java OPEN=3 CALL=open ERRNO=EIO||sed -i -e '/STEP = 2/d' -e 's/SIZE \* STEP/SIZE/' p/A.java|2|p/A.java|Input/output error
ROWS
    # The uses pass (B's second open) with each call and error: -i, and with -v the
    # reason A keeps SIZE.
    for call in open read; do
        for error in EIO:'Input/output error' EMFILE:'Too many open files' \
            EACCES:'Permission denied' ENOMEM:'Cannot allocate memory|Not enough memory'; do
            echo "uses_${call}_${error%%:*}|-v -i p|FILE=B.java OPEN=2 CALL=$call ERRNO=${error%%:*}||:|2|p/B.java|${error#*:}"
        done
    done
}

if [ "${1:-}" = --rows ]; then
    rows | cut -d'|' -f1
    exit 0
fi

. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tree=$1
row=$2
line=$(rows | grep "^$row|") || { echo "no row $row"; exit 1; }
IFS='|' read -r _ args fault command setup statuses named reason <<<"$line"
library=${TOVRIN_FAULT_LIBRARY:-}
[ -n "$library" ] || skip "no fault library in this build"
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

fixture() {  # folder
    mkdir -p "$1/p"
    # STEP comes first, so that a result cut short differs from the old text.
    printf 'package p;\n\nclass A {\n    private static final int STEP = 2;\n    static final int SIZE = 16;\n    int[] cells = new int[SIZE * STEP];\n}\n' >"$1/p/A.java"
    printf 'package p;\n\nclass B {\n    int[] row = new int[A.SIZE];\n}\n' >"$1/p/B.java"
    printf 'package p;\n\nclass C {\n    int c = 3;\n}\n' >"$1/p/C.java"
    (cd "$1" && eval "$setup")
}
# Forty files of 200 KB between A and B, which the workers hold open while they read
# them, so that with few descriptors B's open meets theirs.
fillers() {
    local i body
    body=$(for i in $(seq 1 3000); do printf '    // line %s, of which there are many to read\n' "$i"; done)
    for i in $(seq 10 49); do
        printf 'package p;\n\nclass AB%s {\n%s\n}\n' "$i" "$body" >"p/AB$i.java"
    done
}
# Every file and folder below a folder, with its kind, but for -o's folder.
listing() {
    (cd "$1" && find . -path ./out -prune -o -printf '%y %p\n' | LC_ALL=C sort)
}
paths=p
[ "$row" = folder_unlisted ] && paths="p q"

# start: the fixture; new: each file's whole result, from a run without a fault; after:
# the fixture as the fault's command leaves it, each file's old text.
fixture start
cp -a start new
(cd new && "$tree" -q -i $paths) || fail "the run without a fault failed"
grep -q 'static final int SIZE = 16;' new/p/A.java && [ "$row" = use_added_before_rewrite ] &&
    fail "without B, SIZE is kept all the same: the row shows nothing"
cp -a start after
[ -z "$command" ] || (cd after && eval "$command")
# What the same arguments print without a fault, for --check.
cp -a start quiet
(cd quiet && "$tree" $args >../fault_free.stdout 2>/dev/null)

# The run with its fault, in run/, into run.stdout, run.stderr and status.
run_faulted() {
    rm -rf run
    cp -a start run
    local -a environment=() runner=("$tree")
    case $fault in
    ulimit=*) ;;
    mode000=*)
        chmod 000 "run/${fault#*=}"
        if cat "run/${fault#*=}" >/dev/null 2>&1; then
            # root reads everything; nobody cannot.
            command -v setpriv >/dev/null || skip "no one to lose the right to read"
            chmod 777 "$work"
            chmod -R a+rwX run
            chmod 000 "run/${fault#*=}"
            copy_for_user "${TOVRIN_TREE_PROGRAM:-$tree}" 65534
            runner=(setpriv --reuid=65534 --regid=65534 --clear-groups "${copied[@]}")
        fi
        ;;
    *)
        environment=("LD_PRELOAD=$library")
        for setting in $fault; do environment+=("TOVRIN_FAULT_$setting"); done
        [ -z "$command" ] || environment+=("TOVRIN_FAULT_RUN=$command")
        ;;
    esac
    # shellcheck disable=SC2086
    (cd run && case $fault in ulimit=*) ulimit -n "${fault#*=}" ;; esac &&
        exec env "${environment[@]}" "${runner[@]}" $args) >run.stdout 2>run.stderr
    status=$?
    case $fault in mode000=*) chmod -R u+rwX run ;; esac
}

# Every file of the folder holds its old text (in after/) or its whole result (in new/);
# none is missing and none was added.
expect_old_or_new() {  # folder
    expect_eq "files of $1" "$(listing "$1")" "$(listing after)"
    while IFS= read -r file; do
        cmp -s "$1/$file" "after/$file" || cmp -s "$1/$file" "new/$file" ||
            fail "$file is neither its old text nor its whole result"
    done < <(cd "$1" && find . -path ./out -prune -o -type f -printf '%P\n')
}

# javac takes the tree as the run left it: -o's results where there are some, the
# files as they are elsewhere.
expect_compiles() {
    command -v javac >/dev/null || { echo "no javac: the tree is not compiled"; return; }
    rm -rf compiled classes
    cp -a run compiled
    rm -rf compiled/out
    [ -d run/out ] && cp run/out/*.java compiled/p/
    javac -d classes compiled/p/*.java $([ -d compiled/q ] && echo compiled/q/*.java) \
        >javac.out 2>&1 || { fail "javac refuses the tree"; head -20 javac.out; }
}

check_run() {
    case ",$statuses," in *",$status,"*) ;; *) fail "status $status, expected $statuses" ;; esac
    [ "$status" = 2 ] && [ "$named" != - ] && check_failed_file
    a=run/p/A.java
    [ -f run/out/A.java ] && a=run/out/A.java
    grep -q 'static final int SIZE = 16;' "$a" || fail "$a no longer declares SIZE"
    expect_old_or_new run
    if [ -d run/out ]; then
        while IFS= read -r file; do
            expect_same_file "run/out/$file" "new/p/$file"
        done < <(cd run/out && find . -type f -printf '%P\n')
    fi
    case " $args " in
    *" --check "*) expect_same_file run.stdout fault_free.stdout ;;
    *" -v "*)
        [ "$named" = p/B.java ] && ! grep -q -x -F "p/A.java:5: SIZE kept: p/B.java could not be read" run.stderr &&
            fail "no line tells why SIZE is kept: $(grep SIZE run.stderr)"
        ;;
    esac
    case $row in hard_link_cut_short) [ run/p/A.java -ef run/A.hard ] || fail "A's names are no longer one file" ;; esac
    expect_compiles
}

# The failed file is told of, with the reason of its first failure, and counted.
check_failed_file() {
    case " $args " in
    *" --json "*)
        grep -q -E "^\{\"path\":\{\"text\":\"$named\"\},\"status\":\"failed\",\"error\":\{\"path\":\{\"text\":\"$named\"\},\"reason\":\"($reason)\"" run.stdout ||
            fail "no failed object for $named: $(grep -F "\"$named\"" run.stdout)"
        grep -q '^{"totals":{.*"failed":1,' run.stdout || fail "totals: $(tail -n 1 run.stdout)"
        grep -q -F '{"path":{"text":"p/A.java"},"status":"changed","inlined":1,' run.stdout ||
            fail "A's object: $(grep -F '"p/A.java"' run.stdout)"
        ;;
    *)
        grep -q -E "^tovrin-tree: $named: ($reason)\$" run.stderr ||
            fail "no message for $named: $(cat run.stderr)"
        [ "$statuses" = 2 ] && ! tail -n 1 run.stderr | grep -q ', 1 failed;' &&
            fail "summary: $(tail -n 1 run.stderr)"
        ;;
    esac
}

runs=1
case $fault in ulimit=*) runs=10 ;; esac
for i in $(seq 1 $runs); do
    [ "$runs" = 1 ] || row="$2, run $i"
    run_faulted
    echo "$row: status $status"
    sed 's/^/  stderr: /' run.stderr | head -5
    check_run
done
exit $((failures > 0))
