#!/usr/bin/env bash
# The folders' layering (docs/ARCHITECTURE.md): each folder includes only its
# own headers and those of the folders below it, and an outside library's
# headers appear only in the folder that uses it.
set -u
cd "$2" || exit 1

# The folders a folder's code may include.
# A host (hosts/NAME/) may include the machine and its own folder only.
declare -A below=(
    [machine]="machine"
    [hosts]="machine hosts"
    [video]="machine video"
    [shell]="machine shell"
    [music]="machine shell music"
    [effects]="machine shell effects"
    [editing]="machine shell editing"
    [show]="machine shell music effects show"
    [tools]="machine shell tools"
    [app]="machine hosts video shell music effects editing show app"
)
# The program table names the editing and show screens it runs.
exceptions=" shell/program.cpp:editing/steps.h shell/program.cpp:show/steps.h "

fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

for folder in "${!below[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do
        while IFS= read -r header; do
            [[ $exceptions == *" $file:$header "* ]] && continue
            top=${header%%/*}
            [ "$top" = "$header" ] && continue  # a header beside the file
            [[ " ${below[$folder]} " == *" $top "* ]] || fail "$file includes $header"
            # A host knows no other host.
            if [[ $file == hosts/*/* && $header == hosts/*/* && ${file%/*} != "${header%/*}" ]]; then
                fail "$file includes another host's header $header"
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$folder" -name '*.cpp' -print0 -o -name '*.h' -print0)
done

# Outside libraries, each in its backend's folder (or its one file) only.
library() {  # folder/ or file, pattern of the library's headers, name
    local hits
    hits=$(grep -rlE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($2)" \
        app machine hosts video shell editing show effects music tools 2>/dev/null | grep -v "^$1")
    [ -z "$hits" ] || fail "$3 headers outside $1: $hits"
}
library hosts/sdl/ 'SDL' SDL
library video/ 'libav|libsw' FFmpeg
library hosts/web/ 'emscripten' Emscripten
library machine/png_file.cpp 'png\.h|pngconf\.h' libpng

# One list of folders, the others checked against it. Every folder of the
# program's code is in the table above, has its row in docs/ARCHITECTURE.md
# with the same folders it may include, and is built by the CMake files; a
# folder the table names is there.
sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }
built=$(cat CMakeLists.txt cmake/*.cmake hosts/web/web.cmake)
tops=$(find . -mindepth 1 -maxdepth 1 -type d ! -name tests ! -name bench ! -name 'build*' ! -name '.*' ! -name web)
for dir in $(find $tops -maxdepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||; s|/[^/]*$||' | sort -u); do
    [ -n "${below[${dir%%/*}]+x}" ] || fail "$dir/ holds code but is not in layering.sh's table"
    grep -q "^| \`$dir/\` |" docs/ARCHITECTURE.md || fail "$dir/ holds code but has no row in docs/ARCHITECTURE.md"
    if compgen -G "$dir/*.cpp" >/dev/null; then
        grep -qE "(^|[^a-z_])$dir(/|\)| |$)" <<<"$built" || fail "$dir/ holds sources that no CMake file builds"
    fi
done
for folder in "${!below[@]}"; do
    [ -d "$folder" ] || fail "layering.sh's table names $folder/, which is not there"
done
above=""
while IFS= read -r row; do
    dir=$(sed -n 's/^| `\([a-z/]*\)\/` |.*/\1/p' <<<"$row")
    [ -n "$dir" ] || continue
    top=${dir%%/*}
    [ -n "${below[$top]+x}" ] || continue
    may=$(awk -F'|' '{print $(NF-1)}' <<<"$row")
    if [[ $may == *"anything below"* ]]; then
        want="$above $top"
    else
        want=$(grep -o '`[a-z/]*/`' <<<"$may" | tr -d '`' | sed 's|/$||' | tr '\n' ' ')
        [[ $may == *"its own folder"* ]] && want="$want $top"
    fi
    above="$above $top"
    [ "$(sorted <<<"$want")" = "$(sorted <<<"${below[$top]}")" ] ||
        fail "docs/ARCHITECTURE.md says $dir/ may include $(sorted <<<"$want"), layering.sh says $(sorted <<<"${below[$top]}")"
done < <(grep '^| `' docs/ARCHITECTURE.md)

[ $fails -eq 0 ] && echo "layering: every include is in its place"
exit $fails
