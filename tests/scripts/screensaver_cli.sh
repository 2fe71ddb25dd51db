#!/usr/bin/env bash
# The screensaver's command line: its options go with --screensaver only,
# a bad window id is refused, and headless it plays a folder's shows (or
# the demo, when the folder has none or cannot be read) up to its first
# held scene, where a shot is taken and the used-up script ends the run.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
dir=$(mktemp -d)
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
cd "$dir" || exit 1

check "--shuffle alone" 2 "--shuffle, --sound, -root and -window-id need --screensaver" "$bin" --shuffle
check "a display name alone" 2 "unexpected tiny: displays to play go with --screensaver" "$bin" tiny
check "a bad window id" 2 "-window-id 12x: not a window id" "$bin" --screensaver -window-id 12x
check "--show with the saver" 2 "--screensaver plays shows of its own" "$bin" --headless --screensaver --show demo
check "--integer-scale headless" 2 "--integer-scale is for the window" "$bin" --headless --integer-scale

mkdir shows out
printf ' 1 3 0 \r\n 2  1 \r\n' >shows/tiny.fir
held() {  # description, expected line on stderr ("" for none), saver's arguments...
    local what=$1 want=$2
    shift 2
    rm -f out/held.txt
    check "$what" 0 "$want" "$bin" --headless --screensaver "$@" --keys '{shot held}' --out out
    [ -s out/held.txt ] || fail "$what: no shot of the held scene"
    if [ -z "$want" ]; then
        err=$("$bin" --headless --screensaver "$@" --keys '{shot held}' --out out 2>&1 >/dev/null)
        [ -z "$err" ] || fail "$what: said $err"
    fi
}
held "the folder given" "" shows
held "--folder" "" --folder shows
held "a folder with no display" "starvello: the folder out/: no displays there" --folder out
held "a missing folder" "starvello: the folder nowhere/: No such file or directory" --folder nowhere
if [ "$(id -u)" != 0 ]; then
    mkdir locked && chmod 000 locked
    held "a folder that cannot be read" "starvello: the folder locked/: Permission denied" --folder locked
fi
echo "screensaver command line checked"
exit $fails
