#!/usr/bin/env bash
# The headless command line: how runs end, their status and their output.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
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
mkdir out
check "final shot" 0 "" "$bin" --headless --out out --keys 'x{shot menu}'
for f in out/menu.png out/menu.txt out/menu.attr out/final.png; do
    [ -s "$f" ] || { echo "FAIL: no $f"; fails=$((fails + 1)); }
done
grep -q "Your choice ??" out/menu.txt || { echo "FAIL: menu.txt"; fails=$((fails + 1)); }
exit $fails
