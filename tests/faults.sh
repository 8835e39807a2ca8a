#!/usr/bin/env bash
# End-to-end checks of tovrin under faults and hostile surroundings.
# Usage: faults.sh TOVRIN CASE     (exit 0 pass, 1 fail, 77 skipped)
set -u
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
tovrin=$1
case_name=$2
work=$(mktemp -d)
mounted=""
cleanup() {
    [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

expect_ending() {  # file, text it must end with
    [ "$(tail -c ${#2} "$1")" == "$2" ] || fail "$1 does not end with '$2'"
}

# Skips the case unless the command after the reason succeeds: a tool or a device
# that not every system has (GNU tools, Linux's /dev and /proc).
require() {  # reason, command...
    "${@:2}" >/dev/null 2>&1 || skip "$1"
}
require_device() {  # path of a character device
    require "no $1 here" test -c "$1"
}

# The sanitizers reserve vast address space and slow every byte down.
skip_when_sanitized() {
    [ -z "${TOVRIN_SANITIZED:-}" ] || skip "under the sanitizers"
}

# Size in bytes and permission bits in octal, on GNU and BSD systems alike.
size_of() {
    wc -c <"$1" | tr -d ' '
}
mode_of() {
    stat -c %a "$1" 2>/dev/null || stat -f %Lp "$1"
}

# A small input, its rewrite and the trace of that rewrite.
make_sample() {
    printf 'class K {\n    static final int MAX = 0x10;\n    int a = MAX;\n}\n' >"$1"
}
printf 'class K {\n    int a = 0x10;\n}\n' >expected.java
printf 'lineno =%s\n' 1 1 1 1 1 2 3 3 3 3 3 3 3 3 3 4 4 5 5 >expected.trace

# An output with content of its own, and a copy of it to hold the output to.
make_old_output() {  # file
    echo "old content" >"$1"
    cp "$1" expected.old
}
# Old.java and In.java (whose first content is in original.java) as they were.
expect_outputs_kept() {
    expect_same_file Old.java expected.old
    expect_same_file In.java original.java
}

# No file other than these may remain in the folder: no temporary file.
expect_only_files() {
    expect_eq "files in $PWD" "$(ls -A | sort | tr '\n' ' ')" "$(printf '%s\n' "$@" | sort | tr '\n' ' ')"
}
expect_not_made() {  # file
    [ -e "$1" ] && fail "$1 was created"
}

# Checks of a run just made, given its status: one that succeeded, its output as
# expected; one that failed with its message, the whole of its trace in ./stdout, or
# the end of it.
expect_success() {  # what, status, output file, expected content
    expect_eq "$1" "$2" 0
    expect_same_file "$3" "$4"
}
expect_failure() {  # what, status, message
    expect_eq "$1" "$2" 1
    expect_eq stdout "$(cat stdout)" "$3"
}
expect_failure_ending() {  # what, status, message
    expect_eq "$1" "$2" 1
    expect_ending stdout "$3"
}

# Runs tovrin with the trace discarded and checks that it succeeded and wrote this.
expect_rewrite() {  # what, input, output, expected content
    "$tovrin" "$2" "$3" >/dev/null
    expect_success "$1" $? "$3" "$4"
}

# The sample's rewrite, in `$3`, and its trace, in ./stdout, of a run whose status is `$2`.
expect_sample_rewrite() {  # what, status, output file
    expect_success "$1" "$2" "$3" expected.java
    expect_same_file stdout expected.trace
}

# Writes `$2` through a FIFO, which takes a little at a time, and checks that what
# came out of it is `$3`.
expect_rewrite_through_fifo() {  # what, input, expected content
    mkfifo pipe
    cat pipe >Piped.java &
    "$tovrin" "$2" pipe >/dev/null
    expect_eq "$1" $? 0
    wait
    expect_same_file Piped.java "$3"
}

# Text made to size: `$1` bytes, each `$2`; a first line, then the lines
# "int vI = VALUE;" for I from `$3` to `$4`.
repeated() {  # count, byte
    head -c "$1" /dev/zero | tr '\0' "$2"
}
numbered_uses() {  # first line, value, first I, last I
    awk -v first="$1" -v value="$2" -v from="$3" -v to="$4" \
        'BEGIN { print first; for (i = from; i <= to; i++) printf "int v%d = %s;\n", i, value }'
}

case_in_place_same_path() {
    make_sample In.java
    chmod 751 In.java
    "$tovrin" In.java In.java >stdout
    expect_sample_rewrite status $? In.java
    expect_eq mode "$(mode_of In.java)" 751
    expect_only_files In.java expected.java expected.trace stdout
}

case_in_place_symbolic_link() {
    make_sample In.java
    chmod 604 In.java
    ln -s In.java Link.java
    expect_rewrite status In.java Link.java expected.java
    [ -L Link.java ] || fail "Link.java is no longer a symbolic link"
    expect_eq mode "$(mode_of In.java)" 604
    expect_only_files In.java Link.java expected.java expected.trace
}

case_in_place_hard_link() {
    make_sample In.java
    make_sample original.java
    ln In.java Hard.java
    expect_rewrite status In.java Hard.java expected.java
    expect_same_file In.java original.java
    expect_only_files In.java Hard.java original.java expected.java expected.trace
}

# The rewrite outgrows a small file system: the write of the replacement fails and
# the file keeps its old content.
case_in_place_disk_full() {
    mkdir fs
    mount -t tmpfs -o size=64k tmpfs fs 2>/dev/null || skip "cannot mount a tmpfs here"
    mounted=$work/fs
    { echo "final int A = 123456789;"; for i in $(seq 10000); do printf "A "; done; echo; } >fs/In.java
    cp fs/In.java original.java
    (cd fs && "$tovrin" In.java In.java >../stdout)
    expect_failure_ending status $? "Can not write file:In.java"
    expect_same_file fs/In.java original.java
    (cd fs && expect_only_files In.java)
}

case_output_device_full() {
    require_device /dev/full
    make_sample In.java
    "$tovrin" In.java /dev/full >stdout
    expect_failure_ending status $? "Can not write file:/dev/full"
}

# A device output is written to, never replaced.
case_output_null_device() {
    make_sample In.java
    "$tovrin" In.java /dev/null >stdout
    expect_eq status $? 0
    expect_same_file stdout expected.trace
    [ -c /dev/null ] || fail "/dev/null is no longer a device"
}

case_output_is_a_folder() {
    make_sample In.java
    mkdir Out
    "$tovrin" In.java Out >stdout
    expect_failure status $? "Can not write file:Out"
    # Without a trace it fails the same way, large input or small.
    numbered_uses "final int MAX = 7;" MAX 0 699999 >Large.java
    for entry in ":In.java:Out" ", large input:Large.java:Out" ", missing folder:Large.java:missing/Out.java"; do
        IFS=: read -r what input output <<<"$entry"
        "$tovrin" "$input" "$output" >/dev/null
        expect_eq "status without a trace$what" $? 1
    done
    expect_eq "folder left empty" "$(ls -A Out)" ""
}

# An existing output longer than the result ends where the result ends.
case_output_replaces_longer_file() {
    make_sample In.java
    repeated 3000000 x >Out.java
    expect_rewrite "small status" In.java Out.java expected.java
    # Long unchanged stretches, written straight from the text, between short pieces.
    stretches() {  # first line, value
        awk -v first="$1" -v value="$2" 'BEGIN { print first; for (j = 0; j < 3; j++) {
            for (i = 0; i < 50000; i++) printf "int v%d = 1;\n", i; print "int w = " value ";" } }'
    }
    stretches "final int MAX = 7;" MAX >Large.java
    stretches "" 7 >expected.large
    repeated 5000000 x >Out.java
    expect_rewrite "large status" Large.java Out.java expected.large
    # A write that fails part-way (the file size limit) leaves the old content whole.
    repeated 5000000 x >Out.java
    cp Out.java expected.old
    # The trace goes through a pipe, which the limit does not bound.
    (trap '' XFSZ && ulimit -f 1024 && exec "$tovrin" Large.java Out.java) | tail -c 100 >stdout
    expect_failure_ending "status past the size limit" "${PIPESTATUS[0]}" "Can not write file:Out.java"
    expect_same_file Out.java expected.old
    expect_only_files In.java Large.java Out.java expected.java expected.trace expected.large \
        expected.old stdout
}

# A long unchanged stretch, then thousands of one-byte pieces: blanks between uses and
# the values that replace them. The pieces come in batches, and a batch may end short
# of the page boundary it is cut at, or hold none; for several lengths of the stretch
# the output must still be whole.
case_output_of_many_short_pieces() {
    pieces() {  # first line, stretch, value
        echo "$1"
        repeated "$2" x
        for i in $(seq 3000); do printf ' %s' "$3"; done
        echo
    }
    for stretch in 1 4095 4096 4097 100000 1000000; do
        pieces "final int A = 7;" $stretch A >In.java
        pieces "" $stretch 7 >expected.pieces
        expect_rewrite "status after a stretch of $stretch" In.java Out.java expected.pieces
    done
}

case_input_is_a_folder() {
    mkdir In
    "$tovrin" In Out.java >stdout
    expect_failure status $? "Can not read file:In"
    expect_not_made Out.java
    echo old >Old.java
    "$tovrin" In Old.java >stdout
    expect_eq "Old.java" "$(cat Old.java)" old
}

# Reading this process's memory from address 0 fails with an I/O error.
case_input_read_error() {
    require "no /proc/self/mem here" test -e /proc/self/mem
    "$tovrin" /proc/self/mem Out.java >stdout
    expect_failure status $? "Can not read file:/proc/self/mem"
    expect_not_made Out.java
}

# Inputs of unknown size give what the same bytes give from a regular file.
case_input_of_unknown_size() {
    require "no timeout command" command -v timeout
    require_device /dev/zero
    make_sample In.java
    cat In.java | "$tovrin" /dev/stdin Out.java >stdout
    expect_sample_rewrite "pipe status" $? Out.java
    rm Out.java
    "$tovrin" <(cat In.java) Out.java >stdout
    expect_sample_rewrite "process substitution status" $? Out.java
    # Larger than any first guess at the size, arriving in many small reads.
    numbered_uses "final int MAX = 7;" MAX 1 30000 >Big.java
    numbered_uses "" 7 1 30000 >big.expected
    (cat Big.java | while IFS= read -r line; do printf '%s\n' "$line"; done) |
        "$tovrin" /dev/stdin BigOut.java >/dev/null
    expect_eq "slow pipe status" $? 0
    expect_same_file BigOut.java big.expected
    # The zero byte ends the text at once, so an endless source of zeros is empty.
    timeout 10 "$tovrin" /dev/zero Zero.java >stdout
    expect_eq "/dev/zero status" $? 0
    expect_eq "/dev/zero output size" "$(size_of Zero.java)" 0
    expect_eq "/dev/zero trace" "$(cat stdout)" "lineno =1"
}

# A large regular file, read into a block of its measured size, gives what the same
# bytes give through a pipe, read in growing blocks. A zero byte ends the text there.
case_large_input() {
    numbered_uses "final int MAX = 7;" MAX 0 699999 >Large.java
    # A zero byte near its end, then another near its start.
    for zero_at in none $(($(size_of Large.java) - 1000)) 1000; do
        if [ "$zero_at" != none ]; then
            printf '\0' | dd of=Large.java bs=1 seek="$zero_at" conv=notrunc status=none
        fi
        "$tovrin" Large.java Out.java >/dev/null
        expect_eq "status, zero byte at $zero_at" $? 0
        cat Large.java | "$tovrin" /dev/stdin Piped.java >/dev/null
        expect_same_file Out.java Piped.java
    done
    # The plain file's own rewrite, known without the tool: the first line goes.
    numbered_uses "" 7 0 699999 >expected.large
    numbered_uses "final int MAX = 7;" MAX 0 699999 >Large.java
    expect_rewrite status Large.java Out.java expected.large
    expect_rewrite_through_fifo "status through a pipe" Large.java expected.large
}

# A file past 2 GiB: the declaration on its first line is removed and the use on
# its last line replaced. One write cannot take more than 2 GiB, so the text goes out
# in parts; its bytes repeat every 7, so a part that began in the wrong place would
# show. Needs some 5 GiB of disk and memory.
case_input_over_2gib() {
    skip_when_sanitized
    require "no df that takes --output" df -k --output=avail .
    [ "$(df -k --output=avail . | tail -1)" -ge 6000000 ] || skip "not enough free disk"
    { echo "final int A = 7;"; yes abcdef | head -c 2200000000; echo; echo A; } >In.java
    "$tovrin" In.java Out.java >/dev/null
    expect_eq status $? 0
    expect_eq size "$(size_of Out.java)" $((1 + 2200000000 + 1 + 2))
    expect_eq tail "$(tail -c 4 Out.java | od -An -c)" "   b  \\n   7  \\n"
    expect_eq head "$(head -c 2 Out.java | od -An -c)" "  \\n   a"
    # Byte i of the output, past the line feed the declaration leaves, is byte i - 1
    # of the repeated "abcdef\n".
    for at in 2147479500 2147479552 2147483600 2199999980; do
        expect_eq "bytes at $at" "$(dd if=Out.java bs=1 skip=$at count=20 status=none | od -An -c)" \
            "$(awk -v at=$at 'BEGIN { for (i = 0; i < 20; i++) printf "%s", substr("abcdef\n", (at + i - 1) % 7 + 1, 1) }' | od -An -c)"
    done
}

# The input is cut short by someone else while the run waits on its trace reader:
# the text was read whole before, so the run finishes with what it read.
case_input_shrinks_during_run() {
    for i in $(seq 200000); do echo "int a = 1;"; done >In.java
    cp In.java original.java
    ( "$tovrin" In.java In.java; echo $? >status ) | { sleep 1; : >In.java; cat >stdout; }
    expect_eq status "$(cat status)" 0
    expect_same_file In.java original.java
    expect_only_files In.java original.java status stdout expected.java expected.trace
}

case_memory_exhausted() {
    skip_when_sanitized
    require "the shell cannot limit virtual memory" bash -c 'ulimit -v 300000'
    make_sample In.java
    # Too large to read within the limit.
    repeated 400000000 ' ' >Large.java
    (ulimit -v 300000 && exec "$tovrin" Large.java Out.java >stdout)
    expect_failure "status reading" $? "Not enough memory for file:Large.java"
    expect_not_made Out.java
    # Read within the limit, but the rewrite outgrows it.
    { echo "final int A = 123456789;"; repeated 60000000 A | sed 's/A/A /g'; } >Grows.java
    cp Grows.java original.java
    (ulimit -v 500000 && exec "$tovrin" Grows.java Grows.java >/dev/null 2>stderr)
    expect_eq "status rewriting" $? 1
    expect_same_file Grows.java original.java
    [ -s stderr ] && fail "stderr: $(head -c 200 stderr)"
    # A separate output file is not touched before the result is written.
    echo old >Old.java
    (ulimit -v 500000 && exec "$tovrin" Grows.java Old.java >/dev/null)
    expect_eq "status rewriting to another file" $? 1
    expect_eq Old.java "$(cat Old.java)" old
    (ulimit -v 500000 && exec "$tovrin" Grows.java New.java >/dev/null)
    expect_eq "status rewriting to a new file" $? 1
    expect_only_files In.java Large.java Grows.java Old.java original.java expected.java expected.trace stdout stderr
}

# A run killed at its Nth write to the output (strace's fault injection) leaves the
# output as it was: an existing one whole, a new one absent, and no file beside it.
case_killed_while_writing() {
    skip_when_sanitized
    require "strace cannot trace here" strace -o /dev/null true
    # Over 3 batches of spans: a use on every line.
    numbered_uses "final int MAX = 7;" MAX 0 4999 >In.java
    cp In.java original.java
    make_old_output Old.java
    for at in 1 2 3; do
        for target in Old.java In.java New.java; do
            strace -f -o /dev/null -e trace=writev -e inject=writev:signal=SIGKILL:when=$at \
                "$tovrin" In.java $target >/dev/null
            expect_eq "status, $target killed at write $at" $? 137
        done
        expect_outputs_kept
        [ -e New.java ] && fail "New.java exists after a kill at write $at"
        expect_only_files In.java original.java Old.java expected.old expected.java expected.trace
    done
}

# SIGINT and SIGTERM while the run waits on its trace reader: the output keeps its old
# content, nothing is left beside it, and the status tells the signal.
case_interrupted() {
    # Without job control a shell starts background commands with SIGINT ignored.
    set -m
    for i in $(seq 30000); do echo "int v = MAX;"; done >body
    { echo "final int MAX = 7;"; cat body; } >In.java
    cp In.java original.java
    mkfifo trace
    for signal in INT:130 TERM:143 HUP:129 QUIT:131; do
        for target in Old.java In.java; do
            make_old_output Old.java
            "$tovrin" In.java $target >trace &
            pid=$!
            exec 3<trace
            read -r first <&3  # the rewrite has begun
            sleep 0.2          # and the trace pipe is full
            kill -"${signal%:*}" $pid
            wait $pid
            expect_eq "status, $target after SIG${signal%:*}" $? "${signal#*:}"
            exec 3<&-
            expect_eq "first trace line" "$first" "lineno =1"
            expect_outputs_kept
            expect_only_files In.java original.java Old.java expected.old body trace \
                expected.java expected.trace
        done
    done
}

# Outputs that cannot be replaced by a new file are written in place: a file with a
# second hard link (both names see the result) and a FIFO.
case_output_written_in_place() {
    make_sample In.java
    echo "old content" >Out.java
    ln Out.java Other.java
    "$tovrin" In.java Out.java >/dev/null
    expect_success "status, hard link" $? Other.java expected.java
    expect_only_files In.java Out.java Other.java expected.java expected.trace
    expect_rewrite_through_fifo "status, FIFO" In.java expected.java
    [ -p pipe ] || fail "pipe is no longer a FIFO"
}

# A writable file in a folder where its user can make no new file is written in place;
# a new file there cannot be made at all. Run as nobody, from a copy of the program in
# this case's own folder, for the build's may lie where nobody cannot reach it.
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
case_output_in_read_only_folder() {
    require "cannot run as another user" test "$(id -u)" = 0
    require "cannot run as another user" "${as_nobody[@]}" true
    copy_for_user "${TOVRIN_PROGRAM:-$tovrin}" 65534
    make_sample In.java
    mkdir locked
    echo "old content" >locked/Out.java
    chmod 666 locked/Out.java
    chmod 555 locked
    "${as_nobody[@]}" "${copied[@]}" In.java locked/Out.java >stdout
    expect_success "status, read-only folder" $? locked/Out.java expected.java
    expect_eq "files in locked" "$(ls -A locked)" Out.java
    "${as_nobody[@]}" "${copied[@]}" In.java locked/New.java >stdout
    expect_failure "status, new file in a read-only folder" $? "Can not write file:locked/New.java"
    chmod 755 locked
}

# Without a null device to guard the standard descriptors with, nothing is opened.
case_no_null_device() {
    make_sample In.java
    require "cannot hide /dev here" unshare -m true
    unshare -m bash -c 'mount -t tmpfs tmpfs /dev && exec "$0" In.java Out.java >&-' "$tovrin"
    expect_eq status $? 1
    expect_not_made Out.java
}

case_standard_streams_closed() {
    make_sample In.java
    "$tovrin" In.java Out.java <&- >&- 2>&-
    expect_success status $? Out.java expected.java
}

case_trace_reader_quits_early() {
    make_sample In.java
    for i in $(seq 20000); do echo "int v = MAX;"; done >>In.java
    "$tovrin" In.java Out.java | head -1 >first
    expect_eq status "${PIPESTATUS[0]}" 0
    expect_eq "first line" "$(cat first)" "lineno =1"
    { cat expected.java; for i in $(seq 20000); do echo "int v = 0x10;"; done; } >long.expected
    expect_same_file Out.java long.expected
}

# A standard output that fails (other than a reader that quit) fails the run, once
# the output file is written, and says so where it can be read.
case_trace_output_fails() {
    require_device /dev/full
    make_sample In.java
    "$tovrin" In.java Out.java >/dev/full 2>stderr
    expect_eq status $? 1
    expect_same_file Out.java expected.java
    expect_eq stderr "$(cat stderr)" "Can not write the trace to standard output"
}

"case_$case_name"
[ "$failures" -eq 0 ]
