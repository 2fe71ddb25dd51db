#!/usr/bin/env bash
# The manual page agrees with the program: every option --help lists has an
# entry under OPTIONS, every default --help gives is the entry's default, and
# every environment variable the sources read is under ENVIRONMENT.
set -u
source "${BASH_SOURCE%/*}/cli_checks.bash"
bin=$1
src=$2
page=$(dirname "$bin")/packaging/starvello.6
[ -s "$page" ] || { echo "FAIL: no $page"; exit 1; }

# The page's plain text: font requests joined as roff joins them (.BR and
# the like alternate fonts with no space between their arguments; .B and .I
# take their arguments as words), escapes as the characters they print.
plain() {
    sed -e 's/\\-/-/g' -e 's/\\(mu/x/g' -e 's/\\(aq/'"'"'/g' -e 's/\\e/\\/g' -e 's/\\f[BIRP]//g' "$page" | awk '
        /^\.(B|I|BI|IB|BR|RB|IR|RI) / {
            joiner = ($1 == ".B" || $1 == ".I") ? " " : ""
            rest = substr($0, length($1) + 2); out = ""; n = 0
            while (rest != "") {
                sub(/^ +/, "", rest)
                if (rest == "") break
                if (substr(rest, 1, 1) == "\"") { rest = substr(rest, 2); i = index(rest, "\""); arg = i ? substr(rest, 1, i - 1) : rest; rest = i ? substr(rest, i + 1) : "" }
                else { i = index(rest, " "); arg = i ? substr(rest, 1, i - 1) : rest; rest = i ? substr(rest, i) : "" }
                out = out (n++ ? joiner : "") arg
            }
            print out; next
        }
        { print }'
}
# The entries (.TP) of one section, one a line: "TAG<TAB>TEXT".
entries() {  # section name
    plain | awk -v want="$1" '
        /^\.SH / { insection = (substr($0, 5) == want); next }
        !insection { next }
        /^\.TP/ { if (tag != "") print tag "\t" text; tag = ""; text = ""; expect = 1; next }
        /^\.(PP|RS|RE|EX|EE|br)/ { next }
        expect { tag = $0; expect = 0; next }
        tag != "" { text = text " " $0 }
        END { if (tag != "") print tag "\t" text }'
}
options=$(entries OPTIONS)
environment=$(entries ENVIRONMENT)

# Each option of --help, with the text beside it (continuation lines joined).
help=$("$bin" --help | awk '
    /^  --/ { if (opt != "") print opt "\t" text; opt = $1; sub(/^  --[a-z-]+ */, ""); text = $0; next }
    /^   +/ && opt != "" { sub(/^ +/, ""); text = text " " $0; next }
    END { if (opt != "") print opt "\t" text }')
[ -n "$help" ] || fail "--help lists no options"

# A value as both sides may word it: "the current folder" and "current folder" alike.
normal() { sed -e 's/\<the //g' -e 's/[.,;:]$//' <<<"$1"; }

while IFS=$'\t' read -r option text; do
    entry=$(awk -F'\t' -v o="$option" '{ n = split($1, w, /[ ,|]+/); for (i = 1; i <= n; i++) if (w[i] == o) { print $2; exit } }' <<<"$options")
    if [ -z "$entry" ]; then
        fail "--help lists $option, but the manual page's OPTIONS has no entry for it"
        continue
    fi
    default=$(grep -o '(default[^)]*)' <<<"$text" | head -1 | sed -E 's/^\(default:? *//; s/\)$//')
    [ -n "$default" ] || default=$(grep -oE '[a-z0-9]+ \(default\)' <<<"$text" | head -1 | sed 's/ (default)//')
    [ -n "$default" ] || continue
    wanted=$(normal "$default")
    grep -qiF -- "default $wanted" <<<"$(normal "$entry")" ||
        grep -qiF -- "default: $wanted" <<<"$(normal "$entry")" ||
        grep -qiF -- "$wanted (default)" <<<"$(normal "$entry")" ||
        fail "$option: --help says the default is '$default'; the manual page's entry says: $entry"
done <<<"$help"

# Every variable the program reads, by the name its sources ask for.
read_vars=$(cd "$src" && grep -rhoE '(getenv|descriptorFrom)\("[A-Z][A-Z0-9_]*"\)' \
    app machine hosts video shell editing show effects music | grep -oE '"[A-Z0-9_]+"' | tr -d '"' | sort -u)
[ -n "$read_vars" ] || fail "found no environment variable in the sources"
for var in $read_vars; do
    where=$(cd "$src" && grep -rlE "(getenv|descriptorFrom)\(\"$var\"\)" app machine hosts video shell editing show effects music |
        head -1)
    cut -f1 <<<"$environment" | grep -qE "^$var(=|$| )" ||
        fail "$where reads $var, but the manual page's ENVIRONMENT has no entry for it"
done
exit $fails
