#!/usr/bin/env bash
# The program in a real window under Xvfb: the title screen (blinking spark
# included) and the main menu look exactly like the headless dumps once
# scaled down, the window presents frames only when something changed, keys
# typed in the window reach the program, and the window ends the program
# cleanly (its close button, Ctrl+C in the window, SIGINT, F1 running the
# external program; no display; no audio device).
set -u
bin=$1

# Without the tools this cannot run: exit status 77 tells CTest it was skipped.
for tool in Xvfb xdotool import convert compare identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

source "${BASH_SOURCE%/*}/window_checks.bash"
startXvfb 1920x1440x24

# Title and menu do not depend on the pictures: an empty bank will do.
printf '\375\0\0\0\0\0\0' >GLIMMIX.bin
mkdir headless window
"$bin" --headless --keys '{shot title}x{shot menu}C{shot construct}' --out headless >/dev/null ||
    fail "the headless run failed"
"$bin" --headless --keys 'xd{shot scene}' --out headless >/dev/null || fail "the headless run failed"
editorKeys='{right}{right}{right}{up}{up}{f7}{right}{right}{right}{right}{right}{up}{up}{up}{right}{right}'
"$bin" --headless --keys "xc1{enter}99{enter}4$editorKeys{f10}{shot drawn}" --out headless >/dev/null ||
    fail "the headless run failed"

# The program writes a line to STARVELLO_READY_FD each time it starts waiting for a key.
mkfifo ready
exec 4<>ready
resetSigint=
env --default-signal=INT true 2>/dev/null && resetSigint="env --default-signal=INT"
start() {
    # SIGINT back to its default for the program, as if started from a
    # terminal, even when this script was started with it ignored.
    STARVELLO_READY_FD=5 STARVELLO_PRESENTS_FD=6 $resetSigint "$@" 5>ready 6>"$work/presents" 4<&- 2>"$work/stderr" &
    prog=$!
    waitReady
    win=$(timeout 20 xdotool search --sync --name '^STARVELLO$' | head -1)
    [ -n "$win" ] || fail "no window"
    timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
}
waitReady() {
    read -r -t 20 -u 4 _ || fail "the program did not come to wait for a key"
}
# Frames the window has presented since it started.
presents() { wc -l <"$work/presents"; }
# Ends within 10 s with status 0?
endsCleanly() {
    # Up to a minute: a window closing on a loaded machine can take its time.
    for _ in $(seq 600); do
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
# centre, and the headless dump NAME. CROP picks the picture out of a window
# of size WINDOW; SIZE is the dump's size.
difference() {
    local name=$1 crop=${2:-} size=${3:-320x200} window=${4:-}
    timeout 20 import -window "$win" "window/$name.png" || fail "no screenshot"
    if [ -n "$window" ] && [ "$(identify -format %wx%h "window/$name.png")" != "$window" ]; then
        echo "all (the window is not $window yet)"
        return
    fi
    convert "window/$name.png" ${crop:+-crop "$crop" +repage} -sample "$size"\! "window/$name-small.png"
    compare -metric AE "window/$name-small.png" "headless/$name.png" null: 2>&1
}
# The window shows the dump NAME within a few seconds (catching blinking
# text in its visible phase, and a resize once it has happened)?
shows() {
    local d
    for _ in $(seq 40); do
        d=$(difference "$@")
        [ "$d" = 0 ] && return 0
        sleep 0.07
    done
    fail "the window does not show $1: $d pixels differ (see window/$1.png)"
}

# --- title: the window is 960 x 720, the picture fills it, and it matches
# the dump in the spark's visible phase and differs from it only by the
# spark in the other.
SDL_AUDIODRIVER=dummy start "$bin"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 960x720 ] || fail "window is $geometry"
# The window carries its own icon, for window lists and task switchers.
if command -v xprop >/dev/null; then
    xprop -id "$win" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no 64 x 64 icon"
fi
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
# Its blinking is all that changes: a frame at each change of phase (3.8 a
# second), not one every frame interval.
n=$(presents)
sleep 2
n=$(($(presents) - n))
[ "$n" -ge 4 ] && [ "$n" -le 12 ] || fail "the title presented $n frames in 2 s; its spark changes 7 or 8 times"

# --- a typed key leads to the main menu, as in the headless run.
xdotool key x
waitReady
shows menu
# Over a still screen the window presents nothing.
n=$(presents)
sleep 1.5
n=$(($(presents) - n))
[ "$n" = 0 ] || fail "the window presented $n frames over the still main menu"

# --- resized, the picture is the largest 4:3 picture that fits, centred,
# black at the sides: 1100 x 700 holds 933 x 700, the whole height.
xdotool windowmove "$win" 0 0 windowsize "$win" 1100 700
cp headless/menu.png headless/resized.png
shows resized 933x700+83+0 320x200 1100x700
border=$(convert window/resized.png -fill black -draw "rectangle 83,0 1015,699" -format '%[fx:maxima]' info:)
[ "$border" = 0 ] || fail "the border around the picture is not black"
# At 5x 6 the picture is an exact enlargement.
xdotool windowsize "$win" 1600 1200
cp headless/menu.png headless/large.png
shows large 1600x1200+0+0 320x200 1600x1200
xdotool windowsize "$win" 1200 900

# --- a shifted key arrives as the capital it types: "C" opens the
# construction set, an 80-column screen, which fills the same picture.
xdotool key shift+c
waitReady
shows construct 1200x900+0+0 640x200 1200x900

# --- Ctrl+C in the window ends the program.
xdotool key ctrl+c
endsCleanly "Ctrl+C in the window"

# --- SIGINT ends it too, even over a still screen where the window's thread
# sleeps until an event, and an audio device that cannot open is reported
# once and the program goes on silently.
SDL_AUDIODRIVER=no-such-driver start "$bin"
xdotool key x
waitReady
if [ -z "$resetSigint" ] && grep -q '^SigIgn:.*[2367abef]$' /proc/$$/status; then
    echo "note: SIGINT is ignored here; ending with SIGTERM instead"
    kill -TERM "$prog"
else
    kill -INT "$prog"
fi
endsCleanly "SIGINT"
[ "$(grep -c 'no audio device' "$work/stderr")" = 1 ] || fail "expected one warning about the audio device"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "unexpected messages on stderr"

# --mute opens no audio device and says nothing about it.
# With --integer-scale the picture stays the largest whole multiple of
# 320 x 240: 3x in 1200 x 900, black all round.
SDL_AUDIODRIVER=no-such-driver start "$bin" --mute --integer-scale
xdotool windowmove "$win" 0 0 windowsize "$win" 1200 900
cp headless/title.png headless/whole.png
shows whole 960x720+120+90 320x200 1200x900
border=$(convert window/whole.png -fill black -draw "rectangle 120,90 1079,809" -format '%[fx:maxima]' info:)
[ "$border" = 0 ] || fail "with --integer-scale, the border around the picture is not black"
kill -TERM "$prog"
endsCleanly "SIGTERM with --mute"
[ ! -s "$work/stderr" ] || fail "--mute printed something"

# --- the graphics screen: the demo's scene under its first question; then
# F1 closes the window and runs return30 from PATH.
mkdir bin
printf '#!/bin/sh\ngrep SigBlk /proc/self/status >"%s/ran"\n' "$work" >bin/return30
chmod +x bin/return30
PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy start "$bin"
xdotool key x
waitReady
xdotool key d
waitReady
shows scene
xdotool key F1
endsCleanly "F1"
[ -f ran ] || fail "F1 did not run return30"
blocked=$(awk '{print $2}' ran)
[ $((0x$blocked & 0x4002)) = 0 ] || fail "return30 started with SIGINT or SIGTERM blocked ($blocked)"
xdotool search --name '^STARVELLO$' >/dev/null && fail "the window is still open after F1"

# --- arrows, F7 and F10 in the skyline editor draw the same skyline as the
# same keys headless: it shows in the scene under the first question.
SDL_AUDIODRIVER=dummy start "$bin"
for key in x c 1 Return 9 9 Return; do
    xdotool key "$key"
    waitReady
done
# The editor polls between its paced drawing; keys come at a typist's pace
# so the 16-key buffer never overflows.
xdotool key --delay 60 4 Right Right Right Up Up F7 Right Right Right Right Right Up Up Up Right Right F10
waitReady
# The pixel under the pen blinks while the editor runs, so it is captured
# in either state.
d=$(difference drawn)
[ "$d" -le 1 ] 2>/dev/null || fail "the drawn skyline differs from the headless one in $d pixels"
# The window's close button (what a window manager sends: WM_DELETE_WINDOW).
if command -v python3 >/dev/null; then
    python3 - "$win" <<'PY' || fail "could not send the close request"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
PY
    endsCleanly "the close button"
else
    kill -TERM "$prog"
    endsCleanly "SIGTERM"
fi

# The program's window, found and focused, in $win.
findWindow() {  # what
    win=$(timeout 20 xdotool search --sync --name '^STARVELLO$' | head -1)
    [ -n "$win" ] || fail "no window $1"
    timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null
}

# --- a report descriptor that is not open is ignored with a warning: the
# window's own connection may take that number, and must not get the lines.
STARVELLO_READY_FD=5 STARVELLO_PRESENTS_FD=3 SDL_AUDIODRIVER=dummy $resetSigint "$bin" 5>ready 3<&- 4<&- \
    2>"$work/stderr" &
prog=$!
waitReady
findWindow "with a closed report descriptor"
xdotool key x
waitReady
grep -q "STARVELLO_PRESENTS_FD=3 is not a descriptor open for writing; ignored" "$work/stderr" ||
    fail "no warning for a closed report descriptor: $(cat "$work/stderr")"
kill -TERM "$prog"
endsCleanly "SIGTERM with a closed report descriptor"

# --- a report reader that has gone (SIGPIPE once killed the program) or
# that never reads (a full pipe once froze the window, and SIGTERM with it):
# the lines are dropped, the window goes on and ends cleanly.
STARVELLO_READY_FD=7 SDL_AUDIODRIVER=dummy $resetSigint "$bin" 7> >(exec true) 4<&- 2>"$work/stderr" &
prog=$!
findWindow "with a gone reader"
for key in x Escape x Escape; do
    xdotool key $key
    sleep 0.3
done
kill -0 "$prog" 2>/dev/null || { wait "$prog"; fail "a gone reader ended the program: status $?"; }
kill -TERM "$prog"
endsCleanly "SIGTERM with a gone reader"
mkfifo stuck
exec 8<>stuck
# The pipe at its smallest (a page), filled: the next line finds no room.
python3 -c 'import fcntl, os; size = fcntl.fcntl(8, fcntl.F_SETPIPE_SZ, 4096); os.write(8, b"x" * size)' ||
    fail "cannot fill a pipe"
STARVELLO_READY_FD=5 STARVELLO_PRESENTS_FD=8 SDL_AUDIODRIVER=dummy $resetSigint "$bin" 5>ready 4<&- \
    2>"$work/stderr" &
prog=$!
waitReady
findWindow "with a stuck reader"
xdotool key x
waitReady
kill -TERM "$prog"
endsCleanly "SIGTERM with a stuck reader"
exec 8<&-

# --- no display: one line naming --headless, exit status 1.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "without a display: exit status $status"
[ "$(wc -l <err.txt)" = 1 ] && grep -q -- --headless err.txt || fail "without a display: $(cat err.txt)"

echo "window tests passed"
