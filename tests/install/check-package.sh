#!/bin/sh
# check-package.sh BUILD_DIR APP_ID
# Builds the Debian package of BUILD_DIR with cpack into a temporary folder and checks that it
# depends on what the program needs at run time (the libraries it links, which dpkg-shlibdeps finds,
# and what it loads by name: Qt's SQL drivers, the help reader, the fonts), holds the install tree
# with the documents Debian wants (changelog, machine-readable copyright, manual pages), and, when
# lintian is installed, that lintian finds neither an error nor a warning in it.
set -eu
build=$1
id=$2

out=$(mktemp -d "${TMPDIR:-/tmp}/tavimor-package.XXXXXX")
trap 'rm -rf "$out"' EXIT INT TERM
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
}
set -- "$out"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || {
    echo "FAIL: cpack made no single .deb: $*" >&2
    exit 1
}
deb=$1

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6svg6 libqt6charts6 \
    libqt6sql6-sqlite libqt6sql6-psql libsodium23 libarchive13 libzstd1 libxxhash0 libchm1 libxlsxwriter4 \
    fonts-arphic-uming fonts-wqy-microhei; do
    # a whole name in the comma-separated list, with or without a version
    echo ", $depends," | grep -q -E ", $package( \([^)]*\))?," || fail "Depends does not name $package"
done
[ "$(dpkg-deb -f "$deb" Package)" = tavimor ] || fail "the package is not called tavimor"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for f in ./usr/bin/tavimor ./usr/bin/tavimor-db ./usr/share/tavimor/jiajiao.chm \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/doc/tavimor/copyright ./usr/share/doc/tavimor/changelog.gz \
    ./usr/share/man/man1/tavimor.1.gz ./usr/share/man/man1/tavimor-db.1.gz; do
    echo "$contents" | grep -q -x -F "$f" || fail "the package does not hold $f"
done

# The maintainer has an address; the description's lines fit 80 columns.
echo "$(dpkg-deb -f "$deb" Maintainer)" | grep -q -E '^[^<>]+ <[^@<>]+@[^@<>]+\.[a-z]+>$' ||
    fail "the maintainer has no address: $(dpkg-deb -f "$deb" Maintainer)"
long=$(dpkg-deb -f "$deb" Description | awk 'length($0) > 80')
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

# The manual page of tavimor-db names every command the tool has.
man=$out/man
mkdir "$man"
dpkg-deb -x "$deb" "$man"
page=$(zcat "$man/usr/share/man/man1/tavimor-db.1.gz")
for command in $("$man/usr/bin/tavimor-db" --help | sed -n '/^命令：/,/^$/p' | awk 'NF > 1 { print $1 }'); do
    echo "$page" | grep -q -x -F ".SS $command" || fail "the manual page of tavimor-db has no section $command"
done

# What a distribution's checker says: no error, no warning.
if command -v lintian >/dev/null 2>&1; then
    lintian --no-cfg --allow-root "$deb" >"$out/lintian.log" 2>&1 || true
    cat "$out/lintian.log"
    if grep -E '^[EW]: ' "$out/lintian.log" >/dev/null; then
        fail "lintian reports errors or warnings"
    fi
else
    echo "SKIP: lintian is not installed; the package was not checked with it"
fi

[ "$failed" -eq 0 ] && echo "package $(basename "$deb"): dependencies and contents as expected"
exit "$failed"
