#!/usr/bin/env bash
# Installs a build into an empty prefix and packs it as a .deb, then checks what
# each holds, and has lintian check the package where it is installed.
# Usage: package_check.sh BUILD_DIR    (exit 0 pass, 1 fail, 77 skipped)
# Skips where the packaging tools are absent, or where the build makes no Debian
# package (TOVRIN_NO_DEB_REASON says why); with TOVRIN_CI set, missing tools fail.
set -u
build=$1

skip() {
    if [ -n "${TOVRIN_CI:-}" ]; then
        echo "FAIL: $* (CI checks the package)"
        exit 1
    fi
    echo "skipped: $*"
    exit 77
}
[ -z "${TOVRIN_NO_DEB_REASON:-}" ] || { echo "skipped: $TOVRIN_NO_DEB_REASON"; exit 77; }
for tool in cpack dpkg-deb; do
    command -v $tool >/dev/null || skip "no $tool to build the package"
done
# lintian is a check of its own, left out (and said so) where it is not installed.
command -v lintian >/dev/null || [ -z "${TOVRIN_CI:-}" ] || skip "no lintian"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail=1
for file in bin/tovrin share/man/man1/tovrin.1.gz bin/tovrin-tree share/man/man1/tovrin-tree.1.gz; do
    [ -f "$work/prefix/$file" ] || { echo "install lacks $file"; fail=1; }
done
[ -x "$work/prefix/bin/tovrin" ] || { echo "installed tovrin is not executable"; fail=1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || { echo "cpack failed"; exit 1; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb"; exit 1; }
deb=${debs[0]}
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tovrin ./usr/share/man/man1/tovrin.1.gz ./usr/bin/tovrin-tree \
    ./usr/share/man/man1/tovrin-tree.1.gz ./usr/share/doc/tovrin/copyright \
    ./usr/share/doc/tovrin/changelog.Debian.gz; do
    grep -q " $file\$" <<<"$contents" || { echo "package lacks $file"; fail=1; }
done
for field in Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || { echo "package has no $field"; fail=1; }
done
# Debian's own checker, where it is installed: no error and no warning.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" || { echo "lintian found faults"; fail=1; }
else
    echo "lintian not installed: the package was not checked by it"
fi
exit $fail
