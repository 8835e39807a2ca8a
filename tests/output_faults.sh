#!/usr/bin/env bash
# End-to-end checks of the output file under an attacker, a full disk, long names and
# odd signal masks.
# Usage: output_faults.sh TOVRIN CASE     (exit 0 pass, 1 fail, 77 skipped)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tovrin=$1
case_name=$2
work=$(mktemp -d)
mounts=()
cleanup() {
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1


# Every entry of a folder with its content (or a link's target), mode and owner.
folder_state() {
    (cd "$1" && for f in $(ls -A); do
        if [ -L "$f" ]; then
            echo "$f -> $(readlink "$f")"
        else
            echo "$f $(stat -c '%a %U' "$f") $(cksum <"$f")"
        fi
    done)
}

# A small input, its rewrite and the count of its trace lines.
make_sample() {
    printf 'class K {\n    static final int MAX = 0x10;\n    int a = MAX;\n}\n' >"$1"
}
printf 'class K {\n    int a = 0x10;\n}\n' >expected.java
sample_trace_lines=19

# An input whose rewrite is some 600 KB, and that rewrite.
make_big() {
    awk 'BEGIN { print "class B { static final int M = 7;";
        for (i = 0; i < 40000; i++) printf "int v%d = M + %d;\n", i, i; print "}" }' >"$1"
}

need_root() {
    [ "$(id -u)" == 0 ] || skip "needs root"
}
need_tools() {
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "needs $tool"; done
}

# Mounts a tmpfs with the given options on the folder `$1`, or skips.
mount_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o "$2" tmpfs "$1" 2>/dev/null || skip "cannot mount a tmpfs here"
    mounts+=("$work/$1")
}

# Runs as an ordinary user, or skips: `as_user UID COMMAND...`.
as_user() {
    local id=$1
    shift
    setpriv --reuid="$id" --regid="$id" --clear-groups "$@"
}
need_other_users() {
    need_root
    as_user 65534 true 2>/dev/null || skip "cannot run as another user"
    chmod 755 "$work"
}

# Runs a command with no descriptor open but the standard three, whatever the test
# runner left open.
only_standard_streams() {
    (
        for fd in /proc/$BASHPID/fd/*; do
            fd=${fd##*/}
            [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
        done
        exec "$@"
    )
}

# The output's folder, or the output itself, is swapped for a symbolic link to a
# protected folder while the run writes its result (the write held back by strace):
# the protected file keeps its content and mode, and the result stays in the folder
# the run began with.
case_folder_swapped_during_commit() {
    # strace would hold back the emulator's calls, not the program's.
    [ -z "${TOVRIN_EMULATED:-}" ] || skip "under an emulator"
    command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null ||
        skip "strace cannot trace here"
    make_sample In.java
    for swap in folder file; do
        rm -rf prot att
        : >stdout
        mkdir -p prot att/d
        echo SECRET >prot/victim
        chmod 600 prot/victim
        echo mine >att/d/victim
        chmod 666 att/d/victim
        # The leak checker cannot work under ptrace.
        ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=writev \
            -e inject=writev:delay_enter=3000000:when=1 "$tovrin" In.java att/d/victim >stdout &
        local pid=$! waited=0
        # The trace is whole before the result is written.
        while [ "$(wc -l <stdout)" -lt $sample_trace_lines ] && [ $waited -lt 100 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if [ $swap == folder ]; then
            mv att/d att/old
            ln -s "$work/prot" att/d
            kept=att/old/victim
        else
            mv att/d/victim att/d/old
            ln -s "$work/prot/victim" att/d/victim
            kept=att/d/victim
        fi
        wait $pid
        expect_eq "status, $swap swapped" $? 0
        expect_eq "protected file, $swap swapped" "$(cat prot/victim)" SECRET
        expect_eq "protected mode, $swap swapped" "$(stat -c %a prot/victim)" 600
        expect_eq "protected folder, $swap swapped" "$(ls -A prot)" victim
        [ -L "$kept" ] && fail "$kept is still a link"
        expect_same_file "$kept" expected.java
    done
}

# A new file cannot be made beside an output for want of descriptors, inodes or room:
# the run fails, and the output's folder is as it was (old bytes, nothing beside).
# Row: description, input, output, prefix command (may be empty).
expect_refused() {
    local what=$1 input=$2 output=$3
    shift 3
    local folder before
    folder=$(dirname "$output")
    before=$(folder_state "$folder")
    "$@" "$tovrin" "$input" "$output" >stdout
    expect_eq "status, $what" $? 1
    local message="Can not write file:$output"
    expect_eq "message, $what" "$(tail -c ${#message} stdout)" "$message"
    expect_eq "folder after $what" "$(folder_state "$folder")" "$before"
}

# Too few descriptors to open the output, or to make the new file. An emulator or the
# sanitizers need descriptors of their own.
case_descriptors_exhausted() {
    [ -z "${TOVRIN_EMULATED:-}${TOVRIN_SANITIZED:-}" ] || skip "under an emulator or the sanitizers"
    command -v prlimit >/dev/null && [ -d /proc/self/fd ] || skip "needs prlimit and /proc"
    make_big Big.java
    make_sample In.java
    mkdir plain
    head -c 100000 Big.java >plain/Out.java
    for limit in 4 5; do
        expect_refused "$limit descriptors" In.java plain/Out.java \
            only_standard_streams prlimit --nofile=$limit:$limit
    done
}

case_new_file_cannot_be_made() {
    make_big Big.java
    make_sample In.java
    mount_tmpfs inodes size=4m,nr_inodes=8
    head -c 100000 Big.java >inodes/Out.java
    for i in $(seq 20); do : 2>/dev/null >inodes/fill$i || break; done
    expect_refused "inodes exhausted" In.java inodes/Out.java

    mount_tmpfs full size=512k
    head -c 100000 Big.java >full/Out.java
    ln -s Target.java full/Link.java
    expect_refused "full disk, dangling link" Big.java full/Link.java
    expect_refused "full disk, regular file" Big.java full/Out.java
}

# A hard-linked output is written in place: on a full disk it keeps its old bytes, and
# runs that write it at the same time each leave one whole result.
case_hard_linked_output() {
    # Inputs of the same shape, so that both runs write at the same time, with results
    # of different lengths.
    for input in A:7 B:123456; do
        awk -v name=${input%:*} -v value=${input#*:} 'BEGIN {
            print "class " name " { static final int M = " value ";";
            for (i = 0; i < 100000; i++) printf "int a%d = M;\n", i; print "}" }' >${input%:*}.java
    done
    "$tovrin" A.java A.expected >/dev/null
    "$tovrin" B.java B.expected >/dev/null
    echo old >Out.java
    ln Out.java Other.java
    for pair in $(seq 20); do
        "$tovrin" A.java Out.java >/dev/null &
        "$tovrin" B.java Out.java >/dev/null &
        wait
        cmp -s Out.java A.expected || cmp -s Out.java B.expected ||
            fail "pair $pair left a mixed file of $(stat -c %s Out.java) bytes"
    done

    make_big Big.java
    mount_tmpfs full size=512k
    head -c 100000 Big.java >full/Out.java
    ln full/Out.java full/Other.java
    expect_refused "full disk, hard link" Big.java full/Out.java
}

# Names of 255 bytes, the most a name may have: a new output, and one replaced.
case_long_name() {
    make_sample In.java
    local name
    name=$(printf 'L%.0s' $(seq 250)).java
    expect_eq "name length" ${#name} 255
    "$tovrin" In.java "$name" >/dev/null
    expect_eq "status, new" $? 0
    expect_same_file "$name" expected.java
    echo old >"$name"
    "$tovrin" In.java "$name" >/dev/null
    expect_eq "status, replaced" $? 0
    expect_same_file "$name" expected.java
    expect_eq "files" "$(ls -A | LC_ALL=C sort | tr '\n' ' ')" "In.java $name expected.java "
}

# A replaced file keeps its POSIX ACL (and with it the group's permission) and its
# user extended attributes.
case_attributes_kept() {
    need_tools setfacl getfacl setfattr getfattr
    make_sample In.java
    echo old >Out.java
    chmod 640 Out.java
    setfacl -m u:nobody:rw Out.java 2>/dev/null || skip "no ACLs on this file system"
    setfattr -n user.origin -v "kept here" Out.java 2>/dev/null ||
        skip "no user extended attributes on this file system"
    getfacl -cp Out.java >acl.before
    "$tovrin" In.java Out.java >/dev/null
    expect_eq status $? 0
    expect_same_file Out.java expected.java
    expect_eq ACL "$(getfacl -cp Out.java)" "$(cat acl.before)"
    expect_eq "user.origin" "$(getfattr --only-values -n user.origin Out.java)" "kept here"
}

# The two messages for an input: one that is not there, one that may not be read.
case_input_cannot_be_opened() {
    need_other_users
    copy_for_user "${TOVRIN_PROGRAM:-$tovrin}" 65534
    make_sample In.java
    chmod 600 In.java
    for entry in "Missing.java:Can not find file:Missing.java" \
        "In.java:Can not read file:In.java" \
        "In.java/x:Can not find file:In.java/x"; do
        as_user 65534 "${copied[@]}" "${entry%%:*}" Out.java >stdout
        expect_eq "status, ${entry%%:*}" $? 1
        expect_eq "message, ${entry%%:*}" "$(cat stdout)" "${entry#*:}"
    done
    [ -e Out.java ] && fail "Out.java was created"
}

# A run started with SIGTERM blocked, and one pending, keeps it blocked to the end.
case_signal_blocked_at_start() {
    # An emulator keeps a signal mask of its own.
    [ -z "${TOVRIN_EMULATED:-}" ] || skip "under an emulator"
    command -v perl >/dev/null && perl -MPOSIX -e 1 2>/dev/null || skip "needs perl's POSIX"
    make_sample In.java
    for target in Out.java In.java; do
        cp In.java In.saved
        perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM));
            kill "TERM", $$; exec @ARGV or exit 99' "$tovrin" In.java $target >/dev/null
        expect_eq "status, $target" $? 0
        expect_same_file $target expected.java
        mv In.saved In.java
    done
}

# Writable files that the system will not let another be renamed over are written in
# place, as a hard-linked file is: another user's file in another user's sticky folder,
# and a file mounted over its entry (a bind mount).
case_output_cannot_be_renamed_over() {
    need_other_users
    copy_for_user "${TOVRIN_PROGRAM:-$tovrin}" 2000
    make_sample In.java
    chmod 644 In.java
    mkdir shared
    chmod 1777 shared
    echo old >shared/Out.java
    chown 65534 shared/Out.java
    chmod 666 shared/Out.java
    as_user 2000 "${copied[@]}" In.java shared/Out.java >/dev/null
    expect_eq "status, sticky folder" $? 0
    expect_same_file shared/Out.java expected.java
    expect_eq "owner, sticky folder" "$(stat -c %u shared/Out.java)" 65534
    expect_eq "files, sticky folder" "$(ls -A shared)" Out.java

    if [ -n "${TOVRIN_NO_MOUNT_ROOT:-}" ]; then
        echo "bind-mount row left out: this build cannot tell a mounted file"
        return
    fi
    mkdir bound
    echo old >bound/Out.java
    echo "mounted content" >Source.java
    mount --bind Source.java bound/Out.java 2>/dev/null || skip "cannot bind-mount a file here"
    mounts+=("$work/bound/Out.java")
    "$tovrin" In.java bound/Out.java >/dev/null
    expect_eq "status, bind mount" $? 0
    expect_same_file Source.java expected.java
    expect_eq "files, bind mount" "$(ls -A bound)" Out.java
}

# Outputs that are no regular file and are reached through a link that names no path
# (/dev/fd/N, /dev/stdout on a pipe) take the result where the link leads.
case_output_through_a_descriptor() {
    [ -e /dev/fd/3 ] || [ -d /dev/fd ] || skip "no /dev/fd here"
    make_sample In.java
    "$tovrin" In.java /dev/fd/3 3>&1 >/dev/null | cat >piped.java
    expect_eq "status, /dev/fd/3 on a pipe" "${PIPESTATUS[0]}" 0
    expect_same_file piped.java expected.java
    "$tovrin" In.java /dev/stdout 2>&1 | tail -c "$(wc -c <expected.java)" >stdout.java
    expect_eq "status, /dev/stdout on a pipe" "${PIPESTATUS[0]}" 0
    expect_same_file stdout.java expected.java
}

"case_$case_name"
[ "$failures" -eq 0 ]
