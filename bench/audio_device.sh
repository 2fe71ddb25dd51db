#!/usr/bin/env bash
# Runs the demo with music in a real window under Xvfb, with SDL's disk audio
# driver: the dummy driver's pacing, but every sample the device played is
# kept in DIR/device.raw (48 kHz mono 16-bit) for bench/audio to check.
#   audio_device.sh STARVELLO DIR SECONDS
set -u
bin=$1 dir=$2 seconds=$3
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 2; }
done
xvfb= prog=
cleanup() {
    [ -n "$prog" ] && kill "$prog" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
cd "$dir" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display 2>xvfb.log &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 display)"
unset WAYLAND_DISPLAY
mkfifo ready
exec 4<>ready
waitReady() { read -r -t 30 -u 4 _ || { echo "the program did not come to wait for a key"; exit 1; }; }
# Job control on while starting it, so that it does not inherit SIGINT ignored.
set -m
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/device.raw" STARVELLO_READY_FD=5 "$bin" 5>ready 4<&- 2>stderr &
prog=$!
set +m
waitReady
win=$(xdotool search --sync --name '^STARVELLO$' | head -1)
xdotool windowfocus --sync "$win" 2>/dev/null
for key in x d y n; do
    xdotool key "$key"
    [ "$key" = n ] || waitReady
done
sleep "$seconds"
kill -INT "$prog"
wait "$prog" 2>/dev/null
prog=
[ -s device.raw ] || { echo "no audio written"; cat stderr; exit 1; }
exit 0
