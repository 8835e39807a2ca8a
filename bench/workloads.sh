# shellcheck shell=bash
# Workloads shared by the bench scripts, sourced by them. Each function makes its files
# only when they are missing, so a second run reuses them.

# Installs the Debian packages named that are not installed yet (needs root then).
install_missing() {
    local need=() package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
    done
    if [ ${#need[@]} -gt 0 ]; then
        apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >/dev/null
    fi
}

# Real Java text under $1, from openjdk-17-source: util.java, big.java, same.java,
# same1.java, same100.java and Many.java.
prepare_text_workloads() {
    local work=$1
    [ -f "$work/util.java" ] && return 0
    rm -rf "$work/src"
    unzip -q -o /usr/lib/jvm/openjdk-17/src.zip 'java.base/*' -d "$work/src"
    # The java.util sources, about 9 MB.
    find "$work/src/java.base/java/util" -name '*.java' -print0 | sort -z | xargs -0 cat >"$work/util.java"
    # Real Java text of about 72 MB: java.base again and again.
    find "$work/src/java.base" -name '*.java' -print0 | sort -z | xargs -0 cat >"$work/base.java"
    : >"$work/big.java"
    while [ "$(stat -c %s "$work/big.java")" -lt 72000000 ]; do cat "$work/base.java" >>"$work/big.java"; done
    truncate -s 72000000 "$work/big.java"
    # The same text with "final" spelled otherwise: nothing is collected, so the
    # output is exactly as large as the input.
    sed 's/final/FINAL/g' "$work/big.java" >"$work/same.java"
    cp "$work/same.java" "$work/same1.java"
    truncate -s 1000000 "$work/same1.java"
    cat "$work/same.java" "$work/same.java" >"$work/same100.java"
    truncate -s 100000000 "$work/same100.java"
    # 20,000 constants and 120,000 uses of them.
    awk 'BEGIN {
        print "public class Many {"
        for (i = 0; i < 20000; i++) printf "    static final int C%d = %d;\n", i, i * 7
        print "    static int sum() {"; print "        int s = 0;"
        for (i = 0; i < 120000; i++) printf "        s += C%d;\n", (i * 7919) % 20000
        print "        return s;"; print "    }"; print "}"
    }' >"$work/Many.java"
    rm -rf "$work/src" "$work/base.java"
}

# The JDK 17 source tree, every .java file of src.zip, at $1/jdk.
prepare_jdk_tree() {
    local work=$1
    [ -d "$work/jdk" ] || unzip -q /usr/lib/jvm/openjdk-17/src.zip '*.java' -d "$work/jdk"
}

# Four copies of the JDK tree side by side, at $1/jdk4.
prepare_jdk4_tree() {
    local work=$1 i
    [ -d "$work/jdk4" ] && return 0
    prepare_jdk_tree "$work"
    mkdir "$work/jdk4"
    for i in 1 2 3 4; do cp -r "$work/jdk" "$work/jdk4/copy$i"; done
}
