# Shared by the scripts that run the program in a real window under Xvfb
# (sourced): a work folder, removed at the end (kept with KEEP=1); fail,
# which shows the program's stderr; and a display of our own. At the end
# the program ($prog), the helpers ($helpers, process ids) and Xvfb go.
work=$(mktemp -d)
xvfb=
prog=
helpers=
cleanup() {
    for pid in $prog $helpers $xvfb; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -s "$work/stderr" ] && { echo "--- program's stderr:"; cat "$work/stderr"; }
    exit 1
}
# An Xvfb display of SIZE (WxHxDEPTH); Xvfb picks a free number and writes
# it to fd 3. The script then works in $work, and LeakSanitizer leaves the
# system libraries' own leftovers at exit (D-Bus, SDL's per-thread error
# buffers, Xlib's) alone.
startXvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    unset WAYLAND_DISPLAY
    cd "$work" || exit 1
    printf 'leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libX11.so\n' >lsan.supp
    export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}
