#!/usr/bin/env bash
# Unpacks the JDK's own sources and runs the corpus check over them.
# Usage: jdk_corpus.sh CORPUS_CHECK SRC_ZIP    (exit 77 when the sources are missing)
set -eu
. "$(cd "$(dirname "$0")" && pwd)/checks.sh"
check=$1
zip=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack_jdk_sources "$zip" "$work"
"$check" "$work"
