#!/usr/bin/env bash
# Display links on the command line: --link prints the link of issued
# version 1 byte for byte, with the page before it; --qr draws it; --show
# plays a link as it plays the display's files, to the same video; a bad
# link is refused with its reason.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
links=$src/tests/fixtures/links
cp "$links/drawn_skyline_v1.fir" show.fir
cp "$links/drawn_skyline_v1.sky" show.sky
frozen=$(cat "$links/drawn_skyline_v1.link")

[ "$("$bin" --link show)" = "#$frozen" ] || fail "--link alone does not print the frozen link"
[ "$("$bin" --link "$links/drawn_skyline_v1.fir" --page-url 'http://127.0.0.1:8000/#old')" = "http://127.0.0.1:8000/#$frozen" ] ||
    fail "--link with a folder and --page-url"
[ "$(STARVELLO_PAGE_URL=https://example.org/starvello/ "$bin" --link show)" = "https://example.org/starvello/#$frozen" ] ||
    fail "STARVELLO_PAGE_URL"
[ "$(STARVELLO_PAGE_URL=https://example.org/ "$bin" --link show --page-url http://127.0.0.1:8000/)" = "http://127.0.0.1:8000/#$frozen" ] ||
    fail "--page-url goes before STARVELLO_PAGE_URL"
"$bin" --link show --qr >qr.txt || fail "--qr"
grep -q $'\xe2\x96\x88' qr.txt || fail "--qr draws no blocks"
"$bin" --link show --qr code.png >/dev/null || fail "--qr code.png"
if command -v zbarimg >/dev/null; then
    [ "$(zbarimg -q --raw code.png 2>/dev/null)" = "#$frozen" ] || fail "the QR code does not read back as the link"
else
    file code.png | grep -q 'PNG image' || fail "--qr code.png wrote no PNG"
fi
check "a display that is not there" 1 "cannot load the display none.fir: no such display" "$bin" --link none
check "--qr without --link" 2 "--page-url and --qr need --link" "$bin" --qr
check "--link with a run" 2 "--link prints a link and runs nothing" "$bin" --link show --headless

# A picture of noise makes a link all the same, with a warning.
head -c 7 show.sky >noise.sky
head -c 3300 /dev/urandom >>noise.sky
printf ' 1 4 0 \r\n 1  1 \r\n' >noise.fir
"$bin" --link noise >noise.link 2>noise.err || fail "a noisy picture makes no link"
grep -q "some chat apps cut links longer than 2000" noise.err || fail "no warning for a long link: $(cat noise.err)"

# The link plays as the display does: the same video, frame for frame and
# sample for sample (a name of four letters, as "link" has, keeps the keys
# typed to the same instants).
small=(--video-size 320x240 --video-workers 1)
"$bin" --headless --show show --video by-name.mp4 "${small[@]}" 2>/dev/null || fail "--show show"
"$bin" --headless --show "http://127.0.0.1:8000/#$frozen" --video by-link.mp4 "${small[@]}" 2>/dev/null ||
    fail "--show LINK"
cmp -s by-name.mp4 by-link.mp4 || fail "--show LINK and --show NAME make different videos"
"$bin" --headless --show "#$frozen" --keys '{shot menu}' --out . >/dev/null || fail "--show #LINK"
grep -q "(s) save this display on disk" menu.txt || fail "--show #LINK does not end at the post-show menu"
[ ! -e link.fir ] || fail "--show LINK stored the display"

# --open starts where the page starts at the link: the summary, then a key.
"$bin" --headless --open "#$frozen" --keys '{shot summary} {after 60}{shot menu}' --out . >/dev/null || fail "--open"
grep -q "tap or press a key to play" summary.txt || fail "--open does not start at the summary"
grep -q "(a) see this display again" menu.txt || fail "--open: a key does not play the show to its menu"
[ ! -e link.fir ] || fail "--open stored the display"
check "--open with a bad link" 1 "--open: cannot open the link: it is cut short" "$bin" --headless --open "#${frozen:0:50}"
check "--open and --show" 2 "--open and --show are two ways to start" "$bin" --headless --open "#$frozen" --show show

# The README's example opens (five routines over San Antonio).
example=$(grep -o 'http://127.0.0.1:8000/#1\.[A-Za-z0-9_-]*' "$src/README.md" | head -1)
"$bin" --headless --open "$example" --keys '{shot example}' --out . >/dev/null || fail "the README's link: $example"
grep -q "5 routines over San Antonio" example.txt || fail "the README's link is not the five routines over San Antonio"

cut=${frozen:0:100}
check "a link cut short" 1 "--show: cannot open the link: it is cut short" "$bin" --headless --show "#$cut"
check "a newer link" 1 "made by a newer STARVELLO (link version 2" "$bin" --headless --show "#2.${frozen:2}"
check "not a link" 1 "it is not a STARVELLO display link" "$bin" --headless --show "x#hello"

[ "$fails" = 0 ] && echo "share_link_cli: all checks passed"
[ "$fails" = 0 ]
