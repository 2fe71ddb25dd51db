#!/usr/bin/env bash
# The .deb as CPack builds it from this build: named with the version, its
# dependencies taken from the libraries the binary links, unpacked into a
# folder it runs from there with its own bank, and lintian finds no error.
# Skipped (status 77) when a packaging tool is missing, and in sanitizer
# builds, whose binary is not one to ship.
set -u
bin=$1
src=$2
build=$(dirname "$bin")
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if grep -q '^STARVELLO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "skipped: a sanitizer build"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
version=$("$bin" --version | awk '{print $2}')
deb=$work/out/starvello_${version}_$(dpkg --print-architecture).deb
[ -s "$deb" ] || { fail "no $(basename "$deb") in: $(ls "$work/out")"; exit 1; }

# Reproducible: packed again a second later, the .deb is the same bytes,
# and every file in it has the last commit's time (SOURCE_DATE_EPOCH).
sleep 1
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/again" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
cmp -s "$deb" "$work/again/$(basename "$deb")" || fail "two packings of one commit differ"
if epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null); then
    want=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
    times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
    [ "$times" = "$want" ] || fail "the files' times are not the last commit's ($want): $times"
fi

control=$(dpkg-deb -f "$deb")
for want in "Package: starvello" "Version: $version" "Section: games" "Depends: .*libsdl2" "Depends: .*libpng"; do
    grep -q "^$want" <<<"$control" || fail "control has no '$want'"
done

dpkg-deb -x "$deb" "$work/root"
prog=$work/root/usr/games/starvello
[ -x "$prog" ] || fail "no usr/games/starvello in the package"
grep -qx 'Exec=/usr/games/starvello --user-folder' "$work/root/usr/share/applications/starvello.desktop" ||
    fail "the menu entry does not run /usr/games/starvello"
# The screensaver's program runs /usr/games/starvello, beside it in the package.
saver=$work/root/usr/libexec/xscreensaver/starvello
[ -x "$saver" ] && grep -q '/games/starvello" --screensaver' "$saver" ||
    fail "usr/libexec/xscreensaver/starvello does not run usr/games/starvello --screensaver"
for f in usr/share/xscreensaver/config/starvello.xml usr/share/applications/screensavers/starvello.desktop; do
    [ -s "$work/root/$f" ] || fail "no $f in the package"
done
file "$prog" | grep -q 'stripped' && ! file "$prog" | grep -q 'not stripped' || fail "the binary is not stripped"

# Run from the unpacked folder, in another folder: the bank beside it is used
# (a blank one there takes the skyline off the scene).
mkdir "$work/elsewhere" "$work/shots"
cd "$work/elsewhere"
scene() {
    rm -f "$work/shots/scene.png"
    "$prog" --headless --out "$work/shots" --keys 'xc1{enter}99{enter}1{shot scene}' >/dev/null 2>&1 ||
        fail "the unpacked program failed"
    cp "$work/shots/scene.png" "$1" 2>/dev/null || fail "no scene from the unpacked program"
}
scene "$work/real.png"
{ printf '\xfd\0\0\0\0\xc4\x66'; head -c 26308 /dev/zero; } >"$work/root/usr/share/starvello/GLIMMIX.bin"
scene "$work/blank.png"
cmp -s "$work/real.png" "$work/blank.png" && fail "the unpacked program did not use the bank beside it"

# lintian: no errors; warnings and notes are shown for the record.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /'
[ "$status" -eq 0 ] || fail "lintian reports errors"
exit $fails
