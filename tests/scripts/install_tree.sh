#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: every file in its place, the
# installed program finds its own bank from any folder, and the desktop entry,
# the metainfo and the manual page pass their validators. A validator that is
# not installed is skipped (status 77 when everything else passed).
set -u
bin=$1
src=$2
build=$(dirname "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fails=0
skipped=()
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}
have() {
    command -v "$1" >/dev/null || { skipped+=("$1"); return 1; }
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

for f in bin/starvello share/starvello/GLIMMIX.bin share/applications/starvello.desktop \
    share/man/man6/starvello.6.gz share/doc/starvello/copyright; do
    [ -s "$prefix/$f" ] || fail "no $f"
done
# The licence, in the machine-readable form Debian reads.
copyright=$prefix/share/doc/starvello/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
    grep -q '^License: Expat$' "$copyright" && grep -q '^Copyright: .*the STARVELLO authors' "$copyright" ||
    fail "the copyright file does not give the MIT (Expat) licence: $(head -8 "$copyright")"
[ -s "$prefix/share/doc/starvello/README.md" ] || fail "no README in the doc folder"
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
[ -n "$metainfo" ] || fail "no metainfo"

# Each icon is as large as its folder says (the PNG header's width and height).
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/starvello.png
    dims=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "icon $icon is $dims"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/starvello.svg" 2>/dev/null || fail "no scalable icon"

# The installed program, started from another folder, runs on the bank
# installed beside it: a blank bank put there instead takes the skyline (drawn
# from the bank) off the scene, and a bank in the current folder still comes first.
mkdir "$work/elsewhere" "$work/shots"
cd "$work/elsewhere"
scene() {  # out-file: the scene under the first question, New York City's skyline
    rm -f "$work/shots/scene.png"
    "$prefix/bin/starvello" --headless --out "$work/shots" --keys 'xc1{enter}99{enter}1{shot scene}' >/dev/null 2>&1 ||
        fail "the installed program failed ($PWD)"
    cp "$work/shots/scene.png" "$1" 2>/dev/null || fail "no scene from the installed program"
}
blank() { { printf '\xfd\0\0\0\0\xc4\x66'; head -c 26308 /dev/zero; } >"$1"; }
scene "$work/real.png"
mv "$prefix/share/starvello/GLIMMIX.bin" "$work/GLIMMIX.bin"
blank "$prefix/share/starvello/GLIMMIX.bin"
scene "$work/blank.png"
cmp -s "$work/real.png" "$work/blank.png" && fail "the installed program did not use the bank installed beside it"
mv "$work/GLIMMIX.bin" "$prefix/share/starvello/GLIMMIX.bin"
blank GLIMMIX.bin
scene "$work/here.png"
cmp -s "$work/blank.png" "$work/here.png" || fail "the bank in the current folder did not come first"
rm GLIMMIX.bin

# The menu entry runs the installed program and shows the installed icon.
entry=$prefix/share/applications/starvello.desktop
exec_cmd=$(sed -n 's/^Exec=//p' "$entry" | head -1)
[ -x "$prefix/bin/${exec_cmd%% *}" ] || fail "the menu entry runs '$exec_cmd', not the installed program"
grep -qx 'Icon=starvello' "$entry" || fail "the menu entry's icon is not starvello"
grep -q '^Categories=.*Game;' "$entry" || fail "the menu entry is not in the Game category"
if have desktop-file-validate; then
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi

# The screensaver where screensaver hosts look: a program that runs the
# installed one with --screensaver (headless here: the first show's scene,
# the run ending with its script), its XScreenSaver settings and its
# xfce4-screensaver and MATE entry.
saver=$prefix/libexec/xscreensaver/starvello
[ -x "$saver" ] || fail "no executable libexec/xscreensaver/starvello"
rm -f "$work/shots/held.png"
"$saver" --headless --keys '{shot held}' --out "$work/shots" >/dev/null 2>&1 && [ -s "$work/shots/held.png" ] ||
    fail "libexec/xscreensaver/starvello does not run the installed program's screensaver"
xml=$prefix/share/xscreensaver/config/starvello.xml
grep -q '<screensaver name="starvello"' "$xml" 2>/dev/null || fail "no XScreenSaver settings for starvello"
for arg in --root '--folder %' --shuffle --sound; do
    grep -qF -- "\"$arg\"" "$xml" 2>/dev/null || fail "the XScreenSaver settings have no $arg"
done
if have xmllint; then
    out=$(xmllint --noout "$xml" 2>&1) || fail "xmllint: $out"
fi
saverEntry=$prefix/share/applications/screensavers/starvello.desktop
grep -q '^Exec=.*/libexec/xscreensaver/starvello' "$saverEntry" 2>/dev/null ||
    fail "the screensaver entry does not run libexec/xscreensaver/starvello"
if have desktop-file-validate; then
    # No menu category is its own: it belongs in no menu (a hint says so).
    out=$(desktop-file-validate "$saverEntry" 2>&1) || fail "desktop-file-validate: $out"
    out=$(grep -v 'does not contain a registered main category' <<<"$out")
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi

# The metainfo names the entry, and its screenshots are the ones committed.
if [ -n "$metainfo" ]; then
    grep -q '<launchable type="desktop-id">starvello.desktop</launchable>' "$metainfo" || fail "metainfo: no launchable"
    grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo: no MIT project licence"
    for shot in $(sed -n 's|.*<image>.*/\([^/]*\.png\)</image>.*|\1|p' "$metainfo"); do
        [ -s "$src/docs/screenshots/$shot" ] || fail "metainfo: screenshot $shot is not in docs/screenshots"
    done
    if have appstreamcli; then
        out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"
    fi
fi

# The manual page renders without a warning and names every option --help does.
if have groff; then
    page=$(zcat "$prefix/share/man/man6/starvello.6.gz")
    out=$(groff -man -ww -z <<<"$page" 2>&1)
    [ -z "$out" ] || fail "groff: $out"
    text=$(groff -man -Tascii -P-cbou <<<"$page" 2>/dev/null)
    for option in $("$bin" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "$option" <<<"$text" || fail "the manual page does not describe $option"
    done
    grep -q 'EXIT STATUS' <<<"$text" || fail "the manual page has no exit statuses"
fi

[ "$fails" -eq 0 ] || exit 1
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped: ${skipped[*]} not installed"
    exit 77
fi
exit 0
