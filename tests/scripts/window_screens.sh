#!/usr/bin/env bash
# The program in a real window under Xvfb: the title screen (blinking spark
# included) and the main menu look exactly like the headless dumps once
# scaled down, keys typed in the window reach the program, and the window
# ends the program cleanly (Ctrl+C in the window, SIGINT, F1 running the
# external program; no display; no audio device).
set -u
bin=$1

for tool in Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done

work=$(mktemp -d)
xvfb=
prog=
cleanup() {
    [ -n "$prog" ] && kill "$prog" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -s "$work/stderr" ] && { echo "--- program's stderr:"; cat "$work/stderr"; }
    exit 1
}

# A display of our own; Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY

# Title and menu do not depend on the pictures: an empty bank will do.
cd "$work" || exit 1
printf '\375\0\0\0\0\0\0' >GLIMMIX.bin
mkdir headless window
"$bin" --headless --keys '{shot title}x{shot menu}' --out headless >/dev/null ||
    fail "the headless run failed"

# The program writes a line to STARVELLO_READY_FD each time it starts waiting for a key.
mkfifo ready
exec 4<>ready
start() {
    # Job control on while starting it, so that the program, like one started
    # from a terminal, does not inherit SIGINT ignored.
    set -m
    STARVELLO_READY_FD=5 "$@" 5>ready 4<&- 2>"$work/stderr" &
    prog=$!
    set +m
    waitReady
    win=$(xdotool search --sync --name '^STARVELLO$' | head -1)
    [ -n "$win" ] || fail "no window"
    xdotool windowfocus --sync "$win" 2>/dev/null
}
waitReady() {
    read -r -t 20 -u 4 _ || fail "the program did not come to wait for a key"
}
# Ends within 10 s with status 0?
endsCleanly() {
    for _ in $(seq 100); do
        if ! kill -0 "$prog" 2>/dev/null; then
            wait "$prog"
            local status=$?
            prog=
            [ "$status" = 0 ] || fail "$1: exit status $status"
            return 0
        fi
        sleep 0.1
    done
    fail "$1: the program did not end"
}
# Pixels differing between the window, sampled at each source pixel's
# centre, and the headless dump NAME.
difference() {
    import -window "$win" "window/$1.png" || fail "no screenshot"
    convert "window/$1.png" -sample 320x200\! "window/$1-small.png"
    compare -metric AE "window/$1-small.png" "headless/$1.png" null: 2>&1
}

# --- title: the window is 960 x 720, the picture fills it, and it matches
# the dump in the spark's visible phase and differs from it only by the
# spark in the other.
SDL_AUDIODRIVER=dummy start "$bin"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 960x720 ] || fail "window is $geometry"
same=0 blinked=0
for _ in $(seq 30); do
    d=$(difference title)
    if [ "$d" = 0 ]; then
        same=$((same + 1))
    elif [ "$d" -gt 0 ] 2>/dev/null && [ "$d" -le 64 ]; then
        blinked=$((blinked + 1))
    else
        fail "title differs from the headless dump in $d pixels (see window/title.png)"
    fi
    [ $same -gt 0 ] && [ $blinked -gt 0 ] && break
    sleep 0.07
done
[ $same -gt 0 ] || fail "the title never matched the headless dump"
[ $blinked -gt 0 ] || fail "the spark on the title does not blink"

# --- a typed key leads to the main menu, as in the headless run.
xdotool key x
waitReady
d=$(difference menu)
[ "$d" = 0 ] || fail "main menu differs from the headless dump in $d pixels"

# --- resized, the picture is the largest whole multiple of 320 x 240 that
# fits, centred, with black all round.
xdotool windowmove "$win" 0 0 windowsize "$win" 1200 900
for _ in $(seq 50); do
    import -window "$win" window/resized.png || fail "no screenshot"
    [ "$(identify -format %wx%h window/resized.png)" = 1200x900 ] &&
        convert window/resized.png -crop 960x720+120+90 +repage -sample 320x200\! window/resized-small.png &&
        [ "$(compare -metric AE window/resized-small.png headless/menu.png null: 2>&1)" = 0 ] && break
    sleep 0.1
done
[ "$(compare -metric AE window/resized-small.png headless/menu.png null: 2>&1)" = 0 ] ||
    fail "the resized window does not show the menu at 3x in its middle"
border=$(convert window/resized.png -fill black -draw "rectangle 120,90 1079,809" -format '%[fx:maxima]' info:)
[ "$border" = 0 ] || fail "the border around the picture is not black"

# --- Ctrl+C in the window ends the program.
xdotool key ctrl+c
endsCleanly "Ctrl+C in the window"

# --- SIGINT ends it too, and an audio device that cannot open is reported
# once and the program goes on silently.
SDL_AUDIODRIVER=no-such-driver start "$bin"
kill -INT "$prog"
endsCleanly "SIGINT"
[ "$(grep -c 'no audio device' "$work/stderr")" = 1 ] || fail "expected one warning about the audio device"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "unexpected messages on stderr"

# --mute opens no audio device and says nothing about it.
SDL_AUDIODRIVER=no-such-driver start "$bin" --mute
kill -INT "$prog"
endsCleanly "SIGINT with --mute"
[ ! -s "$work/stderr" ] || fail "--mute printed something"

# --- F1 closes the window and runs return30 from PATH.
mkdir bin
printf '#!/bin/sh\necho ran >"%s/ran"\n' "$work" >bin/return30
chmod +x bin/return30
PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy start "$bin"
xdotool key F1
endsCleanly "F1"
[ -f ran ] || fail "F1 did not run return30"
xdotool search --name '^STARVELLO$' >/dev/null && fail "the window is still open after F1"

# --- no display: one line naming --headless, exit status 1.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "without a display: exit status $status"
[ "$(wc -l <err.txt)" = 1 ] && grep -q -- --headless err.txt || fail "without a display: $(cat err.txt)"

echo "window tests passed"
