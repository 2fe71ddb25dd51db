#!/usr/bin/env bash
# --show and --video on the command line: what they refuse before running,
# what a failed export leaves behind (nothing), and the progress line.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
src=$2
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
cd "$dir"
cp "$src/tests/fixtures/display_example.fir" example.fir
cp "$src/tests/fixtures/user_skyline.sky" example.sky
no_video_left() {  # what
    local left
    left=$(find . -name '*.mp4*' -o -name '*.webm*' -o -name '*.part')
    [ -z "$left" ] || fail "$1: left $left"
    rm -f -- $left
}

small=(--video-size 320x240)
check "unknown extension" 2 "must end in .mp4 or .webm" "$bin" --headless --show demo --video show.avi
no_video_left "unknown extension"
check "folder that does not exist" 2 "cannot write the video nowhere/show.mp4" \
    "$bin" --headless --show demo --video nowhere/show.mp4
readonly_dir=$(readonly_folder)
check "read-only folder" 2 "cannot write the video $readonly_dir/show.mp4" \
    "$bin" --headless --show demo --video "$readonly_dir/show.mp4"
no_video_left "read-only folder"
check "neither 4:3 nor 16:9" 2 "--video-size 1600x1000: wants" "$bin" --headless --show demo --video a.mp4 --video-size 1600x1000
check "past level 5.2" 2 "level 5.2" "$bin" --headless --show demo --video a.mp4 --video-size 3840x2880
check "a height that wraps when multiplied" 2 "--video-size 320x1073742064: wants" \
    "$bin" --headless --show demo --video a.mp4 --video-size 320x1073742064
check "unknown quality" 2 "--video-quality wants small, normal or high" \
    "$bin" --headless --show demo --video a.mp4 --video-quality best
check "quality without video" 2 "--video-quality needs --video" "$bin" --headless --show demo --video-quality small
check "unknown start" 2 "--video-from wants show or start" "$bin" --headless --show demo --video a.mp4 --video-from title
check "start without a show" 2 "--video-from needs --show" "$bin" --headless --keys x --video a.mp4 --video-from start
check "poster without video" 2 "--poster needs --video" "$bin" --headless --show demo --poster p.png
check "poster that is not a PNG" 2 "--poster: p.jpg: the name must end in .png" \
    "$bin" --headless --show demo --video a.mp4 --poster p.jpg
check "video of nothing" 2 "--video needs --show or --keys" "$bin" --headless --video n.mp4
for name in .mp4 sub/.webm; do
    check "no base name: $name" 2 "the name needs something before its extension" \
        "$bin" --headless --show demo --video "$name"
done
check "{at S} before the show" 2 "{at 3} is before the show" \
    "$bin" --headless --show example --video-from start --keys '{at 3}{shot early}' --video a.mp4
no_video_left "refused options"
check "size without video" 2 "--video-size needs --video" "$bin" --headless --show demo --video-size 640x480
check "video without --headless" 2 "need --headless" "$bin" --video a.mp4
check "show without --headless" 2 "need --headless" "$bin" --show demo
check "display that is not there" 1 "cannot load the display missing.fir" \
    "$bin" --headless --show missing --video missing.mp4
no_video_left "display that is not there"
printf ' 2 1 0 \r\n 1 \r\n' > short.fir
check "display that ends early" 1 "cannot load the display short.fir" "$bin" --headless --show short --video short.mp4
no_video_left "display that ends early"
rm short.fir
# Larger than any display (a first line, then 1 GB of NULs: sparse), or a
# FIFO in its place: refused before it is read, without waiting on it.
printf ' 0 1 0 \r\n' > huge.fir && truncate -s 1G huge.fir
check "display of 1 GB" 1 "cannot load the display huge.fir: larger than 4096 bytes" "$bin" --headless --show huge
mkfifo pipe.fir
check "a FIFO for a display" 1 "cannot load the display pipe.fir: not a regular file" \
    timeout 20 "$bin" --headless --show pipe
rm huge.fir pipe.fir

# Disk full half-way: a file size limit makes the writes fail (EFBIG) once
# the video passes 300 kB; the signal that limit sends is ignored here.
check "write failure mid-way" 1 "cannot write the video full.mp4" \
    bash -c "ulimit -f 300; exec \"\$0\" --headless --show example --video full.mp4 ${small[*]}" "$bin"
no_video_left "write failure mid-way"

# Interrupted (Ctrl+C, killed, the terminal closed, Ctrl+\\): the unfinished
# file is removed. A background job ignores SIGINT and SIGQUIT: env sets them
# back to their defaults, as a terminal has them, where it can.
signals="TERM HUP" reset=
env --default-signal=INT,QUIT true 2>/dev/null && signals="INT TERM HUP QUIT" reset="env --default-signal=INT,QUIT"
for sig in $signals; do
    $reset "$bin" --headless --show demo --video cut.mp4 2>cut.err &
    pid=$!
    for _ in $(seq 600); do compgen -G 'cut.mp4.*.part' >/dev/null && break; sleep 0.1; done
    kill -$sig $pid
    wait $pid
    status=$?
    [ "$status" = 1 ] && grep -q "interrupted; the unfinished video was removed" cut.err ||
        fail "SIG$sig: status $status, $(cat cut.err)"
    rm -f cut.err
    no_video_left "SIG$sig"
done

# Names are file names: a protocol-looking name is a file in the folder,
# and nothing goes to stdout. A short run (cut by --max-seconds) is enough.
for name in pipe:1.webm md5:x.mp4; do
    out=$("$bin" --headless --show example --video "$name" "${small[@]}" --max-seconds 14 2>/dev/null)
    [ -z "$out" ] || fail "$name: wrote ${#out} bytes to stdout"
    [ -s "$name" ] || fail "$name: no such file"
    rm -f -- "$name"
    no_video_left "$name"
done

# The display's name: with .fir, or in another folder (which the run then
# works in).
mkdir sub
cp example.fir example.sky sub/
for name in example.fir sub/example sub/example.fir "$dir/sub/example"; do
    check "--show $name" 3 "gave up after 12 virtual seconds" "$bin" --headless --show "$name" --max-seconds 12
done
rm -r sub

# In segments: a worker that dies takes the export with it, and nothing is left.
check "workers without a video" 2 "--video-workers needs --video" "$bin" --headless --show demo --video-workers 2
check "no workers" 2 "--video-workers wants a number" "$bin" --headless --show demo --video a.mp4 --video-workers 0
"$bin" --headless --show demo --video dies.mp4 --video-workers 3 2>dies.err &
pid=$!
worker=
# Up to a minute for the workers to start: a sanitizer build on a busy machine is slow.
for _ in $(seq 600); do
    compgen -G 'dies.mp4.*.part/*.part' >/dev/null && worker=$(pgrep -P $pid | head -1) && [ -n "$worker" ] && break
    sleep 0.1
done
[ -n "$worker" ] && kill -KILL "$worker" || fail "a worker killed: no worker was seen at work"
wait $pid
status=$?
[ "$status" = 1 ] && grep -q "a worker failed (stopped by signal 9).*the unfinished video was removed" dies.err ||
    fail "a worker killed: status $status, $(cat dies.err)"
rm -f dies.err
no_video_left "a worker killed"

# A worker's part is never an option: --video-part is unknown, and the
# variable an export hands a worker its part in is refused without that
# export's descriptors (its progress pipe, its folder of parts held locked).
echo precious > victim.txt
check "--video-part" 2 "unknown option --video-part" \
    "$bin" --headless --show demo --video x.mp4 "${small[@]}" --video-workers 1 --video-part queue:1:0:600:victim.txt
check "a worker's part, no export" 2 "is for the workers an export starts" \
    env STARVELLO_VIDEO_PART=queue:1:0:600:victim.txt "$bin" --headless --show demo --video x.mp4 "${small[@]}"
check "a worker's part, a folder of one's own" 2 "is for the workers an export starts" \
    bash -c 'STARVELLO_VIDEO_PART=sound:0:600:victim.txt exec "$0" --headless --show example --video x.mp4 3< <(:) 4<.' \
    "$bin"
[ "$(cat victim.txt)" = precious ] || fail "a worker's part wrote over victim.txt"
no_video_left "a worker's part"

# What exports killed by SIGKILL left (a temporary, a folder of parts) goes
# with the next export to that name; what a live export holds locked, what
# another user owns and other names stay. A link planted at the poster's name
# is replaced, though the workers' poster is copied into place.
mkdir parts.mp4.4242-0.part
echo x >parts.mp4.4242-0.part/0.mkv
echo x >parts.mp4.4242-0.part/0.mkv.err
echo x >parts.mp4.Ab12Cd.part
echo x >parts.mp4.notes.part
exec {live}>parts.mp4.Live00.part
flock "$live"  # held by this script until it closes the descriptor
kept="parts.mp4.Live00.part parts.mp4.notes.part"
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    echo x >parts.mp4.Other0.part && chown nobody parts.mp4.Other0.part
    kept="$kept parts.mp4.Other0.part"
fi
echo precious > victim.txt
ln -s victim.txt poster.png
check "an export over debris" 0 "" \
    "$bin" --headless --show example --video parts.mp4 "${small[@]}" --video-workers 2 --poster poster.png
exec {live}>&-
[ "$(cat victim.txt)" = precious ] && [ -f poster.png ] && [ ! -L poster.png ] ||
    fail "the workers' poster went through a link: $(ls -l poster.png)"
left=$(ls -d parts.mp4.* | sort | tr '\n' ' ')
[ "$left" = "$(tr ' ' '\n' <<<"$kept" | sort | tr '\n' ' ')" ] || fail "debris: left $left, want $kept"
[ -s parts.mp4 ] || fail "no parts.mp4"
rm -rf parts.mp4* poster.png victim.txt

# No room for the workers' parts (they take the video's size again until
# the join is done), where the video alone fits: one encoder, said so.
if unshare -rm true 2>/dev/null; then
    mkdir small
    check "too little room for the parts" 0 "for their parts: one encoder" \
        unshare -rm bash -c 'mount -t tmpfs -o size=1200k none small && "$0" "$@" && [ -s small/room.mp4 ]' "$bin" \
        --headless --show example --video small/room.mp4 "${small[@]}" --video-workers 3
    # The workers' poster onto another file system is copied, not renamed:
    # the link planted there is replaced all the same.
    echo precious > victim.txt
    check "a poster on another file system" 0 "" unshare -rm bash -c \
        'mount -t tmpfs none small && ln -s "$PWD/victim.txt" small/p.png && "$0" "$@" && [ ! -L small/p.png ] &&
         [ -s small/p.png ]' "$bin" --headless --show example --video cross.mp4 "${small[@]}" --video-workers 2 \
        --poster small/p.png
    [ "$(cat victim.txt)" = precious ] || fail "the poster was copied through a link"
    rm -f cross.mp4 victim.txt
    rmdir small
fi
# Too few processes for every worker (ulimit -u; root is not held to it):
# as many workers as could start, or one encoder. (LeakSanitizer needs a
# thread of its own at the end: there is none to spare here.) The limit
# counts every process and thread of the user, so the run takes a user id
# of its own, which no other test shares; how many workers start under 4
# still depends on how soon each one's encoder threads appear, so that case
# wants fewer workers, not a number of them.
uid=$((40000 + $$ % 20000))
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
    setpriv --reuid=$uid --regid=$uid --clear-groups test -x "$bin"; then
    chmod 755 "$dir"
    mkdir -m 777 nproc
    cp example.fir example.sky nproc/
    while IFS='|' read -r limit text; do
        check "ulimit -u $limit" 0 "$text" setpriv --reuid=$uid --regid=$uid --clear-groups \
            bash -c "cd nproc && ulimit -u $limit && exec env ASAN_OPTIONS=detect_leaks=0 \"\$0\" --headless \
                     --show example --video u.mp4 \
                     ${small[*]} --video-workers 3 && test -s u.mp4" "$bin"
        rm -f nproc/u.mp4
    done <<'CASES'
3|(ulimit -u)
2|too few processes for workers (ulimit -u): one encoder
CASES
    rm -rf nproc
fi

# A show, its keys after its menu, and the video in place.
check "show then keys" 0 "run: return30" "$bin" --headless --show example --keys q --video ok.webm "${small[@]}" --max-seconds 100
[ -s ok.webm ] || fail "no ok.webm"
rm -f ok.webm

# The progress line: on a terminal only.
if command -v script >/dev/null; then
    out=$(script -qec "'$bin' --headless --show example --video tty.mp4 ${small[*]} --max-seconds 15" /dev/null)
    grep -q 'video: .* s recorded, .* frames, .*x real time' <<<"$out" || fail "no progress line on a terminal: $out"
fi
err=$("$bin" --headless --show example --video notty.mp4 "${small[@]}" --max-seconds 15 2>&1 >/dev/null)
grep -q 'recorded' <<<"$err" && fail "progress line off a terminal: $err"
exit $fails
