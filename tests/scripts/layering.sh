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

[ $fails -eq 0 ] && echo "layering: every include is in its place"
exit $fails
