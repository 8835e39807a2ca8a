#!/usr/bin/env bash
# Unpacks the JDK's own sources and runs the corpus check over them.
# Usage: jdk_corpus.sh CORPUS_CHECK SRC_ZIP    (exit 77 when the sources are missing)
set -eu
check=$1
zip=$2
if [ ! -f "$zip" ] || ! command -v unzip >/dev/null; then
    echo "skipped: $zip or unzip missing (Debian package openjdk-17-source)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" '*.java' -d "$work"
"$check" "$work"
