#!/usr/bin/env bash
# Installs a build into an empty prefix and packs it as a .deb, then checks what
# each holds. Usage: package_check.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail=1
for file in bin/tovrin share/man/man1/tovrin.1.gz bin/tovrin-tree share/man/man1/tovrin-tree.1.gz; do
    [ -f "$work/prefix/$file" ] || { echo "install lacks $file"; fail=1; }
done
[ -x "$work/prefix/bin/tovrin" ] || { echo "installed tovrin is not executable"; fail=1; }

if ! command -v dpkg-deb >/dev/null; then
    echo "skipped the package: no dpkg-deb"
    # Debian's own checker, where it is installed: no error and no warning.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" || { echo "lintian found faults"; fail=1; }
else
    echo "lintian not installed: the package was not checked by it"
fi
exit $fail
fi
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || { echo "cpack failed"; exit 1; }
deb=$(ls "$work"/package/*.deb)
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
