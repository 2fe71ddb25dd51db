#!/usr/bin/env bash
# The headless command line: how runs end, their status and their output.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A blank bank of its own, so these runs do not depend on the artwork.
{ printf '\xfd\0\0\0\0\xc4\x66'; head -c 26308 /dev/zero; } > GLIMMIX.bin
check "quit from the main menu" 0 "run: return30.exe" "$bin" --headless --keys 'xq'
check "boss key" 0 "run: return30" "$bin" --headless --keys 'x{f1}'
check "malformed script" 2 "position 3" "$bin" --headless --keys 'ab{nope}'
check "out of virtual time" 3 "gave up" "$bin" --headless --max-seconds 5 --keys '{at 50}x'
check "headless-only option without --headless" 2 "need --headless" "$bin" --keys x
check "bad clock" 2 "HH:MM:SS" "$bin" --headless --clock 25:00:00
check "help" 0 "--keys-file" "$bin" --help

# Numbers: only finite ones in range; none turns the time limit off.
for n in nan inf -inf 1e308 10000001 0 -1 '' ' 5' 5x 0x10; do
    check "--max-seconds '$n'" 2 "--max-seconds wants" "$bin" --headless --max-seconds "$n" --keys x
done
for t in nan inf 1e308 -1 +1 0x10 10000001; do
    check "{at $t}" 2 "expected a number of seconds" "$bin" --headless --keys "{at $t}x"
    check "{after $t}" 2 "expected a number of seconds" "$bin" --headless --keys "{after $t}x"
done
for c in 99999999999:00:00 12:00 12:00:00x ' 12:00:00' 12:-1:00 24:00:00 1:2:345; do
    check "--clock '$c'" 2 "HH:MM:SS" "$bin" --headless --clock "$c"
done
check "--max-seconds 1e3" 0 "run: return30.exe" "$bin" --headless --max-seconds 1e3 --keys 'x{after 0.5}q'

# Key script files: a folder, or more than 1 MB (refused before reading).
mkdir folder
check "--keys-file naming a folder" 2 "folder is a folder" "$bin" --headless --keys-file folder
truncate -s 2M huge.keys
check "--keys-file over 1 MB" 2 "larger than 1 MB" "$bin" --headless --keys-file huge.keys
check "--keys-file: a pipe of over 1 MB" 2 "larger than 1 MB" \
    bash -c 'exec "$0" --headless --keys-file <(head -c 2000000 /dev/zero)' "$bin"
printf 'xq' > menu.keys
check "--keys-file" 0 "run: return30.exe" "$bin" --headless --keys-file menu.keys
rm -rf folder huge.keys menu.keys

# A save past the file size limit fails like a full disk: the error screen,
# then the menu after the show (x), then quit (q); nothing is left behind.
cp "$src/tests/fixtures/display_example.fir" example.fir
cp "$src/tests/fixtures/user_skyline.sky" example.sky
check "save past the file size limit" 0 "run: return30" \
    bash -c 'ulimit -f 0; exec "$0" --headless --show example --keys "sysaved{enter}xq"' "$bin"
left=$(ls | grep -v -e '^GLIMMIX.bin$' -e '^example\.' || true)
[ -z "$left" ] || fail "save past the file size limit left: $left"
rm -f example.fir example.sky
# Stopped by a signal while recording the sound: the WAV's header is
# finished, and says how much sound it holds.
wav_frames() { python3 -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' "$1" 2>/dev/null || echo 0; }
# A background job ignores SIGINT and SIGQUIT: env sets them back to their
# defaults, as a terminal has them, where it can.
signals="TERM HUP" reset=
env --default-signal=INT,QUIT true 2>/dev/null && signals="INT TERM HUP QUIT" reset="env --default-signal=INT,QUIT"
for sig in $signals; do
    $reset "$bin" --headless --keys '{at 3000}x' --max-seconds 4000 --audio cut.wav 2>cut.err &
    pid=$!
    # Written under a temporary name beside it until it is whole. Waits for
    # that state however slow the build (ctest's timeout is the watchdog).
    while kill -0 $pid 2>/dev/null; do
        [ "$(stat -c %s cut.wav.*.part 2>/dev/null || echo 0)" -gt 1000000 ] && break
        sleep 0.05
    done
    kill -$sig $pid
    wait $pid
    status=$?
    size=$(stat -c %s cut.wav)
    frames=$(wav_frames cut.wav)
    [ "$status" = 1 ] && grep -q "interrupted" cut.err && [ "$frames" -gt 0 ] && [ $((size - frames * 2)) -lt 100 ] ||
        fail "SIG$sig during --audio: status $status, $size bytes, $frames frames in the header, $(cat cut.err)"
    rm -f cut.wav cut.err
done
# Killed outright: the WAV's temporary stays until the next run to that name.
"$bin" --headless --keys '{at 3000}x' --max-seconds 4000 --audio cut.wav 2>/dev/null &
pid=$!
while kill -0 $pid 2>/dev/null; do compgen -G 'cut.wav.*.part' >/dev/null && break; sleep 0.05; done
kill -KILL $pid
wait $pid 2>/dev/null
compgen -G 'cut.wav.*.part' >/dev/null || fail "SIGKILL during --audio: no temporary left to clear"
"$bin" --headless --keys x --audio cut.wav >/dev/null 2>&1
left=$(ls cut.wav*)
[ "$left" = cut.wav ] || fail "SIGKILL during --audio: the next run left $left"
rm -f cut.wav

# A run that may be long but is short: a plain PCM WAV, which Python's wave
# reads (it takes no WAVE_FORMAT_EXTENSIBLE before 3.12).
"$bin" --headless --keys '{at 36}x' --max-seconds 50000 --audio long.wav >/dev/null 2>&1
[ "$(wav_frames long.wav)" -ge $((36 * 48000)) ] || fail "a short WAV of a long limit: $(wav_frames long.wav) frames"
rm -f long.wav

# Outputs: one that cannot be opened is refused before the run (status 2),
# one whose writing fails ends it with the message (status 1).
mkdir out folder folder.mp4
while IFS='|' read -r what want text args; do
    eval "set -- $args"
    check "$what" "$want" "$text" "$bin" --headless "$@"
done <<'CASES'
--notes in a missing folder|2|cannot write the notes missing/n.txt|--notes missing/n.txt --keys x
--audio in a missing folder|2|cannot write the sound missing/a.wav|--audio missing/a.wav --keys x
--trace in a missing folder|2|cannot write the trace missing/t.txt|--trace missing/t.txt --keys x
--notes naming a folder|2|--notes: folder is a folder|--notes folder --keys x
--audio naming a folder|2|--audio: folder is a folder|--audio folder --keys x
--video naming a folder|2|--video: folder.mp4 is a folder|--video folder.mp4 --keys x
--notes on a full disk|1|cannot write the notes /dev/full|--notes /dev/full --show demo --max-seconds 30
--trace on a full disk|1|cannot write the trace /dev/full|--trace /dev/full --keys x
--audio on a full disk|2|cannot write the sound /dev/full|--audio /dev/full --keys x
--notes empty|2|--notes wants a file name|--notes '' --keys x
--trace empty|2|--trace wants a file name|--trace '' --keys x
--audio empty|2|--audio wants a file name|--audio '' --keys x
--out empty|2|--out wants a folder|--out '' --keys x
CASES
check "{shot} that cannot be written" 1 "cannot write the shot menu into out" \
    bash -c 'ulimit -f 0; exec "$0" --headless --out out --keys "x{shot menu}q"' "$bin"
if [ "$(id -u)" != 0 ]; then  # root writes through permissions
    mkdir locked && touch locked/trace.txt && chmod 555 locked
    check "--out that cannot be written" 2 "--out: cannot write into locked" "$bin" --headless --out locked --keys x
    # No temporary beside it: a file of one's own is written where it is.
    check "--trace in a folder that takes no new files" 0 "" "$bin" --headless --trace locked/trace.txt --keys x
    [ -s locked/trace.txt ] || fail "--trace in a folder that takes no new files: nothing written"
    chmod 755 locked && rm -r locked
fi
check "--audio past the file size limit" 1 "cannot write the sound cut.wav" \
    bash -c 'ulimit -f 100; exec "$0" --headless --audio cut.wav --keys "{after 5}x"' "$bin"
rm -rf out folder folder.mp4 cut.wav
[ -e missing ] && fail "a refused output made its folder"

[ -c /dev/full ] || fail "a run replaced /dev/full"

# A link (or a hard link) planted at an output's name is replaced by the
# output, never written through: the file it leads to stays as it was.
mkdir out
while IFS='|' read -r what name args; do
    eval "set -- $args"
    echo precious > victim.txt
    if [ "$what" = "hard link" ]; then ln victim.txt "$name"; else ln -s "$PWD/victim.txt" "$name"; fi
    "$bin" --headless "$@" >/dev/null 2>&1
    [ "$(cat victim.txt)" = precious ] || fail "$what planted at $name: written through"
    [ -f "$name" ] && [ ! -L "$name" ] && [ -s "$name" ] || fail "$what planted at $name: no output in its place"
    rm -f out/* "$name" victim.txt
done <<'CASES'
a link|out/menu.png|--out out --keys 'x{shot menu}'
a link|out/menu.txt|--out out --keys 'x{shot menu}'
a link|out/final.attr|--out out --keys x
hard link|out/menu.png|--out out --keys 'x{shot menu}'
a link|notes.txt|--notes notes.txt --show demo --max-seconds 40
a link|trace.txt|--trace trace.txt --keys x
a link|sound.wav|--audio sound.wav --keys '{at 1}x'
a link|poster.png|--video v.mp4 --video-size 320x240 --poster poster.png --keys '{at 1}x'
CASES
rm -rf out v.mp4
# Devices and pipes are written where they are; a link to one is followed
# only when it is this user's or root's (/dev/stdout is one).
out=$("$bin" --headless --trace /dev/stdout --keys x 2>&1)
grep -q . <<<"$out" || fail "--trace /dev/stdout: nothing on stdout"
"$bin" --headless --trace /dev/stdout --keys x >traced.txt 2>&1
[ -s traced.txt ] && [ -L /dev/stdout ] || fail "--trace /dev/stdout into a file: $(ls -l /dev/stdout traced.txt)"
rm -f traced.txt
mkfifo pipe.txt
cat pipe.txt > piped.txt &
reader=$!
timeout 20 "$bin" --headless --trace pipe.txt --keys x >/dev/null 2>&1 || fail "--trace into a FIFO: status $?"
wait $reader
[ -p pipe.txt ] && [ -s piped.txt ] || fail "--trace into a FIFO: $(ls -l pipe.txt piped.txt)"
rm -f pipe.txt piped.txt
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then  # another user's link to a device is replaced
    ln -s /dev/null theirs.txt && chown -h nobody theirs.txt
    "$bin" --headless --trace theirs.txt --keys x >/dev/null 2>&1
    [ -f theirs.txt ] && [ ! -L theirs.txt ] && [ -s theirs.txt ] && [ -c /dev/null ] ||
        fail "another user's link to /dev/null: $(ls -l theirs.txt)"
    rm -f theirs.txt
fi

# Two outputs naming one file (or an output naming an input): refused
# before the run, whether the file is there yet or not.
mkdir out
printf 'x' > old.txt
ln old.txt linked.txt
printf 'xq' > menu.keys
cp "$src/tests/fixtures/display_example.fir" example.fir
cp "$src/tests/fixtures/user_skyline.sky" example.sky
while IFS='|' read -r what args; do
    eval "set -- $args"
    check "$what" 2 "name the same file" "$bin" --headless "$@"
done <<'CASES'
--audio and --video|--audio same.mp4 --video same.mp4 --keys x
--trace and --notes, not there yet|--trace new.txt --notes ./new.txt --keys x
--trace and --notes, one file under two names|--trace old.txt --notes linked.txt --keys x
--trace and a shot|--out out --trace out/menu.txt --keys 'x{shot menu}'
--trace and the final shot|--out out --trace out/final.png --keys x
--trace over the key script|--keys-file menu.keys --trace menu.keys
--poster and --trace|--video v.mp4 --poster p.png --trace p.png --keys x
--notes over the display shown|--show example --notes example.fir
CASES
[ "$(cat old.txt)" = x ] || fail "a refused run wrote old.txt"
ls new.txt same.mp4 out/* 2>/dev/null && fail "a refused run wrote files"
check "two shots of one name" 0 "" "$bin" --headless --out out --keys '{shot a}x{shot a}'
check "two outputs into /dev/null" 0 "" "$bin" --headless --notes /dev/null --trace /dev/null --keys x
rm -rf out old.txt linked.txt menu.keys example.fir example.sky

mkdir out
check "final shot" 0 "" "$bin" --headless --out out --keys 'x{shot menu}'
for f in out/menu.png out/menu.txt out/menu.attr out/final.png; do
    [ -s "$f" ] || { echo "FAIL: no $f"; fails=$((fails + 1)); }
done
grep -q "Your choice ??" out/menu.txt || { echo "FAIL: menu.txt"; fails=$((fails + 1)); }
exit $fails
