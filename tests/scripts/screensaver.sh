#!/usr/bin/env bash
# The screensaver under Xvfb, as a screensaver host runs it: drawing into a
# window another program made (named by XSCREENSAVER_WINDOW, and following
# it when it is resized), into the root
# window (-root), and into a full-screen window of its own that a move of
# the mouse or a key ends. Each show's scene, held before its first
# firework, matches the headless saver's dump of the same moment, scaled;
# a display that does not load is skipped with a line on stderr; SIGTERM
# ends it with status 0, the host's window left as it was.
set -u
bin=$1
tool=$(dirname "$bin")/tests/foreign_window

# Without the tools this cannot run: exit status 77 tells CTest it was skipped.
for need in Xvfb xdotool xwininfo import convert compare identify; do
    if ! command -v "$need" >/dev/null; then
        echo "skipped: $need is not installed"
        exit 77
    fi
done
[ -x "$tool" ] || { echo "skipped: no $tool"; exit 77; }

source "${BASH_SOURCE%/*}/window_checks.bash"
# A 4:3 display of our own, so the root window holds the picture exactly.
startXvfb 1280x960x24
unset XSCREENSAVER_WINDOW
export SDL_AUDIODRIVER=dummy

# Two displays of one short routine over two skylines, and one that does
# not load (its name sorts first, so it is skipped before the first show).
mkdir shows headless window
printf ' 1 1 0 \r\n 1  1 \r\n' >shows/a.fir
printf ' 1 3 0 \r\n 2  1 \r\n' >shows/b.fir
printf 'not a display\r\n' >shows/0broken.fir

# The headless saver's dump of each show's held scene: a shot as the
# scene is held, and the run ends there, its script used up.
for show in a b; do
    "$bin" --headless --screensaver "shows/$show" --keys "{shot $show}" --out headless >/dev/null 2>&1 ||
        fail "the headless saver of $show failed"
    [ -s "headless/$show.png" ] || fail "the headless saver made no dump of $show"
done

# The saver writes a line to STARVELLO_READY_FD each time it holds a scene.
mkfifo ready
exec 4<>ready
start() {
    STARVELLO_READY_FD=5 STARVELLO_PRESENTS_FD=6 "$@" 5>ready 6>"$work/presents" 4<&- 2>"$work/stderr" &
    prog=$!
}
waitReady() {
    read -r -t 30 -u 4 _ || fail "the saver did not come to hold a show's scene${1:+ ($1)}"
}
presents() { wc -l <"$work/presents"; }
# Pixels differing between the headless dump NAME and the screenshot SHOT
# of WINDOW, its picture (CROP) sampled at each source pixel's centre.
difference() {
    local name=$1 window=$2 crop=$3 shot=$4
    import -window "$window" "window/$shot.png" || fail "no screenshot $shot"
    convert "window/$shot.png" -crop "$crop" +repage -sample 320x200\! "window/$shot-small.png"
    compare -metric AE "window/$shot-small.png" "headless/$name.png" null: 2>&1
}
# Black outside the picture (a rectangle x1,y1 x2,y2 of the screenshot NAME).
blackAround() {
    local max
    max=$(convert "window/$1.png" -fill black -draw "rectangle $2" -format '%[fx:maxima]' info:)
    [ "$max" = 0 ] || fail "$1: the window is not black around the picture"
}
# SIGTERM ends the saver with status 0, soon (the bench measures how soon).
endsOnSigterm() {
    local t0 t1 status
    t0=$(date +%s%N)
    kill -TERM "$prog"
    for _ in $(seq 200); do kill -0 "$prog" 2>/dev/null || break; sleep 0.01; done
    t1=$(date +%s%N)
    kill -0 "$prog" 2>/dev/null && fail "$1: the saver did not end on SIGTERM"
    wait "$prog"
    status=$?
    prog=
    [ "$status" = 0 ] || fail "$1: exit status $status after SIGTERM"
    echo "$1: ended $(((t1 - t0) / 1000000)) ms after SIGTERM"
}
# Ends by itself, with status 0, within 10 s?
endsBy() {
    local status
    for _ in $(seq 100); do
        if ! kill -0 "$prog" 2>/dev/null; then
            wait "$prog"
            status=$?
            prog=
            [ "$status" = 0 ] || fail "$1: exit status $status"
            return 0
        fi
        sleep 0.1
    done
    fail "$1 did not end the saver"
}

# --- another program's window, 1000 x 600: the picture is 800 x 600 in
# its middle. Both shows of the folder play in turn; the broken display
# is skipped, with one line.
"$tool" 1000 600 >host.id &
host=$!
helpers=$host
for _ in $(seq 100); do [ -s host.id ] && break; sleep 0.1; done
id=$(cat host.id)
[ -n "$id" ] || fail "the foreign window did not open"
XSCREENSAVER_WINDOW=$id start "$bin" --screensaver shows
for show in a b; do
    waitReady "$show"
    d=$(difference "$show" "$id" 800x600+100+0 "foreign-$show")
    [ "$d" = 0 ] || fail "the saver's $show in the foreign window differs from the dump in $d pixels"
    blackAround "foreign-$show" "100,0 899,599"
done
[ "$(wc -l <"$work/stderr")" = 1 ] && grep -q '^starvello: skipping the display shows/0broken: ' "$work/stderr" ||
    fail "expected one line for the broken display"
# The show goes on (frames keep coming) until SIGTERM ends it.
n=$(presents)
for _ in $(seq 100); do [ "$(presents)" -gt $((n + 5)) ] && break; sleep 0.05; done
[ "$(presents)" -gt $((n + 5)) ] || fail "the show does not play in the foreign window"
import -window "$id" window/foreign-show.png  # to look at (KEEP=1)
# The host makes its window 600 x 700: the picture follows, 600 x 450 in
# its middle, black above and below (the host's own grey nowhere).
xdotool windowsize "$id" 600 700
for _ in $(seq 100); do
    import -window "$id" window/foreign-resized.png
    max=$(convert window/foreign-resized.png -fill black -draw "rectangle 0,125 599,574" -format '%[fx:maxima]' info:)
    lit=$(convert window/foreign-resized.png -crop 600x450+0+125 +repage -format '%[fx:maxima]' info:)
    [ "$max" = 0 ] && [ "$lit" != 0 ] && break
    sleep 0.05
done
[ "$max" = 0 ] && [ "$lit" != 0 ] || fail "the picture does not follow the foreign window to 600 x 700"
endsOnSigterm "the foreign window"
xwininfo -id "$id" >/dev/null 2>&1 || fail "the foreign window is gone after the saver"
[ "$(xwininfo -id "$id" | sed -n 's/.*Width: //p')" = 600 ] || fail "the foreign window changed size"
kill "$host"
wait "$host" 2>/dev/null
helpers=

# A window id that names nothing: one line, and no saver.
check=$(XSCREENSAVER_WINDOW=0x7ffffff "$bin" --screensaver 2>&1)
[ $? = 1 ] && grep -q "no such window" <<<"$check" || fail "a window that is not there: $check"

# --- the root window, 1280 x 960, filled.
start "$bin" --screensaver -root shows/a
waitReady "-root"
d=$(difference a root 1280x960+0+0 root-a)
[ "$d" = 0 ] || fail "the saver on the root window differs from the dump in $d pixels"
endsOnSigterm "-root"

# --- a full-screen window of its own: a move of the mouse ends it (a
# nudge of a few pixels does not), and so does a key.
start "$bin" --screensaver shows/b
waitReady "its own window"
win=$(timeout 20 xdotool search --sync --name '^STARVELLO$' | head -1)
[ -n "$win" ] || fail "no window of its own"
[ "$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')" = 1280x960 ] || fail "not full screen"
d=$(difference b "$win" 1280x960+0+0 own-b)
[ "$d" = 0 ] || fail "the saver in its own window differs from the dump in $d pixels"
xdotool mousemove_relative 2 1
# Frames still come after the nudge: the saver is still there.
n=$(presents)
for _ in $(seq 100); do [ "$(presents)" -gt $((n + 2)) ] && break; sleep 0.05; done
kill -0 "$prog" 2>/dev/null || fail "a nudge of the mouse ended the saver"
xdotool mousemove_relative 200 150
endsBy "a move of the mouse"
start "$bin" --screensaver
waitReady "the demo"
win=$(timeout 20 xdotool search --sync --name '^STARVELLO$' | head -1)
timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key space
endsBy "a key"
[ ! -s "$work/stderr" ] || fail "the demo printed something"

echo "screensaver tests passed"
