#!/bin/sh
# Checks the folder layering: a code folder includes its own headers and those of
# lower layers only, never a folder beside it or above it.
#
#   platform, metafile < model < gedcom, templates < output < controls
#       < people, records, designer < shell
#
# Prints every offending include as "file:line: ..." and exits 1 when there is one.
# Usage: tools/check-layers.sh [source root]

root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

rank() {
    case "$1" in
    platform | metafile) echo 0 ;;
    model) echo 1 ;;
    gedcom | templates) echo 2 ;;
    output) echo 3 ;;
    controls) echo 4 ;;
    people | records | designer) echo 5 ;;
    shell) echo 6 ;;
    *) echo -1 ;;
    esac
}

folders="platform metafile model gedcom templates output controls people records designer shell"
bad=0
for folder in $folders; do
    [ -d "$folder" ] || continue
    own=$(rank "$folder")
    # file:line:#include "dir/..."
    out=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([.][.]/)*[A-Za-z_]+/' "$folder" \
        --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.c' 2>/dev/null |
        while IFS= read -r hit; do
            target=$(printf '%s\n' "$hit" | sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([.][.]\/)*([A-Za-z_]+)\/.*/\2/')
            [ "$target" = "$folder" ] && continue
            r=$(rank "$target")
            [ "$r" -lt 0 ] && continue
            if [ "$r" -ge "$own" ]; then
                where=$(printf '%s\n' "$hit" | cut -d: -f1,2)
                inc=$(printf '%s\n' "$hit" | cut -d: -f3- | sed -E 's/^[[:space:]]+//')
                echo "$where: $inc ($folder may not use $target)"
            fi
        done)
    if [ -n "$out" ]; then
        printf '%s\n' "$out"
        bad=1
    fi
done
if [ "$bad" -ne 0 ]; then
    echo "check-layers: includes against the folder layering (see README, Layout)" >&2
    exit 1
fi
exit 0
