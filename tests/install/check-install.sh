#!/bin/sh
# check-install.sh BUILD_DIR APP_ID
# Installs BUILD_DIR under the prefix /usr into a temporary DESTDIR, then checks the tree, the
# desktop entry and the AppStream metadata with their validators, and that the installed program
# finds its help file where it was installed.
set -eu
build=$1
id=$2
validate_desktop=${DESKTOP_FILE_VALIDATE:-desktop-file-validate}
appstreamcli=${APPSTREAMCLI:-appstreamcli}

root=$(mktemp -d "${TMPDIR:-/tmp}/tavimor-install.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
root=$(cd "$root" && pwd -P) # the program reports its own folder with links resolved
usr=$root/usr
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 || {
    cat "$root/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
}

# The tree.
for f in bin/tavimor bin/tavimor-db; do
    [ -f "$usr/$f" ] && [ -x "$usr/$f" ] || fail "$f is not an installed program"
done
for f in share/tavimor/jiajiao.chm share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg; do
    [ -s "$usr/$f" ] || fail "$f is missing or empty"
done
extra=$(cd "$usr/bin" && ls | grep -v -x -e tavimor -e tavimor-db || true)
[ -z "$extra" ] || fail "bin/ holds more than the two programs: $extra"

# PNG icons of the size their folder names (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$signature" = 89504e470d0a1a0a ] || fail "$png is not a PNG file"
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
done

# The desktop entry: valid, and naming what was installed.
desktop=$usr/share/applications/$id.desktop
if ! out=$("$validate_desktop" "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
entry() { grep -m1 "^$1=" "$desktop" | cut -d= -f2-; }
[ "$(entry Name)" = Tavimor ] || fail "Name is '$(entry Name)'"
[ "$(entry 'Name\[zh_CN\]')" = 家教中心客户管理系统 ] || fail "Name[zh_CN] is '$(entry 'Name\[zh_CN\]')'"
[ "$(entry Categories)" = "Office;" ] || fail "Categories is '$(entry Categories)'"
exec_program=$(entry Exec | cut -d' ' -f1)
[ -x "$usr/bin/$exec_program" ] || fail "Exec names '$exec_program', which is not installed in bin/"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)', the icons are named $id"

# The AppStream metadata: valid (no network), launching this desktop entry.
metainfo=$usr/share/metainfo/$id.metainfo.xml
"$appstreamcli" validate --no-net --pedantic "$metainfo" >"$root/appstream.log" 2>&1 || {
    cat "$root/appstream.log" >&2
    fail "appstreamcli validate"
}
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo's id is not $id"

# The installed programs run from the tree alone (no path into the build), and the program finds
# the help file that was installed, not the one in the build tree.
for f in tavimor tavimor-db; do
    if readelf -d "$usr/bin/$f" | grep -E 'R(UN)?PATH' | grep -q -F "$build"; then
        fail "$f still searches the build tree for libraries"
    fi
done
"$usr/bin/tavimor-db" --help >/dev/null 2>&1 || fail "the installed tavimor-db --help fails"
if help=$("$usr/bin/tavimor" --help-file); then
    [ "$help" = "$usr/share/tavimor/jiajiao.chm" ] || fail "the installed program opens '$help' as its help file"
else
    fail "the installed program finds no help file"
fi
# The program in the build tree goes on using the help file beside it.
built=$(cd "$build/bin" && pwd -P)
[ "$("$built/tavimor" --help-file)" = "$built/jiajiao.chm" ] || fail "the built program does not open $built/jiajiao.chm"
# Taken away, the help file is missed and said so.
rm -f "$usr/share/tavimor/jiajiao.chm"
if "$usr/bin/tavimor" --help-file >/dev/null 2>&1; then
    fail "the installed program reports a help file that is not there"
fi

[ "$failed" -eq 0 ] && echo "install tree, desktop entry, metainfo and help file: all as expected"
exit "$failed"
