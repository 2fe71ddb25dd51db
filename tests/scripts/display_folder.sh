#!/usr/bin/env bash
# Where displays are saved and loaded from the command line, and the reason
# a failed save or load writes to stderr beside the error screen.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
src=$2
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
cd "$dir"
# A display of one short routine, no songs, a skyline of its own.
printf ' 1 1 0 \r\n 1  1 \r\n \r\n' > tiny.fir

# The error screen's reasons, one line each on stderr.
mkdir taken.fir
check "save onto a folder's name" 0 "starvello: cannot save taken.fir: a folder is in its place" \
    "$bin" --headless --show tiny --keys 'sytaken{enter}'
check "load of a display that is not there" 0 "starvello: cannot load nothing.fir: no such display" \
    "$bin" --headless --keys 'xrnothing{enter}'
err=$("$bin" --headless --keys 'xrnothing{enter}{after 1}{shot gone}' 2>&1 >/dev/null)
[ "$err" = "starvello: cannot load nothing.fir: no such display" ] || fail "one line on stderr: $err"
grep -q "ERROR" gone.txt || fail "the error screen stays: $(cat gone.txt)"

# --folder: the folder must be there and take files.
check "a missing folder" 2 "starvello: --folder: nowhere: no such folder" "$bin" --folder nowhere --headless --keys x
check "a file, not a folder" 2 "--folder: tiny.fir: not a folder" "$bin" --folder tiny.fir --headless --keys x
readonly_dir=$(readonly_folder)
check "a folder that cannot be written" 2 "--folder: $readonly_dir: cannot be written: " \
    "$bin" --folder "$readonly_dir" --headless --keys x
check "without --headless too" 2 "--folder: nowhere: no such folder" "$bin" --folder nowhere
# A save and a load there, and nothing in the current folder.
mkdir shows
cp tiny.fir shows/
check "a show from the folder, saved there" 0 "" "$bin" --folder shows --headless --show tiny --keys 'sysaved{enter}'
[ -s shows/saved.fir ] && [ ! -e saved.fir ] || fail "the save did not go to --folder: $(ls . shows)"
check "a load from the folder" 0 "" "$bin" --folder shows --headless --keys 'xrsaved{enter}{after 2}{shot loaded}'
grep -q ERROR loaded.txt && fail "the load from --folder failed: $(cat loaded.txt)"
check "the last of --folder and --user-folder counts" 0 "" \
    env XDG_DATA_HOME="$dir/unused" "$bin" --user-folder --folder shows --headless --keys 'xq'
[ -e unused ] && fail "--user-folder before --folder made its folder"

# The menu entry's command keeps displays in the user's data folder, made on
# first use, whatever the current folder.
# Its arguments, split at blanks as the menu splits them.
read -ra entry_args <<<"$(sed -n 's/^Exec=starvello//p' "$src/packaging/starvello.desktop" | head -1)"
mkdir elsewhere
cd elsewhere
xdg=$dir/data
check "the entry's command makes its folder" 0 "" env XDG_DATA_HOME="$xdg" "$bin" "${entry_args[@]}" --headless --keys xq
[ -d "$xdg/starvello/displays" ] || fail "no $xdg/starvello/displays after the entry's command"
[ "$(stat -c %a "$xdg/starvello/displays")" = 700 ] || fail "the displays folder is not the user's own"
cp ../tiny.fir "$xdg/starvello/displays/"
check "the entry's command saves there" 0 "" \
    env XDG_DATA_HOME="$xdg" "$bin" "${entry_args[@]}" --headless --show tiny --keys 'symine{enter}'
[ -s "$xdg/starvello/displays/mine.fir" ] && [ -z "$(ls)" ] || fail "the save did not go to the data folder"
# Without XDG_DATA_HOME (or with a relative one), it is under HOME.
check "under HOME" 0 "" env -u XDG_DATA_HOME HOME="$dir/home" "$bin" "${entry_args[@]}" --headless --keys xq
check "a relative XDG_DATA_HOME is ignored" 0 "" \
    env XDG_DATA_HOME=relative HOME="$dir/home" "$bin" "${entry_args[@]}" --headless --keys xq
[ -d "$dir/home/.local/share/starvello/displays" ] && [ ! -e relative ] || fail "no displays folder under HOME"
check "a data folder that cannot be made" 2 "cannot make the displays folder" \
    env XDG_DATA_HOME=/proc/none "$bin" --user-folder --headless --keys xq
# From a terminal, without --folder: the current folder, as before.
cp ../tiny.fir .
check "no --folder" 0 "" "$bin" --headless --show tiny --keys 'syhere{enter}'
[ -s here.fir ] || fail "without --folder the save did not go to the current folder"
exit $fails
