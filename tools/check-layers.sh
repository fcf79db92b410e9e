#!/bin/sh
# Checks the folder layering: a code folder includes its own headers and those of
# lower layers only, never a folder beside it or above it.
#
#   platform, metafile, pluginprobe < model < gedcom, templates < output < controls
#       < people, records, designer < shell
#
# Prints every offending include as "file:line: ..." and exits 1 when there is one.
# Usage: tools/check-layers.sh [source root]

root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

rank() {
    case "$1" in
    platform | metafile | pluginprobe) echo 0 ;;
    model) echo 1 ;;
    gedcom | templates) echo 2 ;;
    output) echo 3 ;;
    controls) echo 4 ;;
    people | records | designer) echo 5 ;;
    shell) echo 6 ;;
    *) echo -1 ;;
    esac
}

folders="platform metafile pluginprobe model gedcom templates output controls people records designer shell"
bad=0
for folder in $folders; do
    [ -d "$folder" ] || continue
    own=$(rank "$folder")
    # file:line:#include "dir/..."; one awk for all hits (a process per include took minutes).
    out=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([.][.]/)*[A-Za-z_]+/' "$folder" \
        --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.c' 2>/dev/null |
        awk -v folder="$folder" -v own="$own" '
        function rank(f) {
            if (f == "platform" || f == "metafile" || f == "pluginprobe") return 0
            if (f == "model") return 1
            if (f == "gedcom" || f == "templates") return 2
            if (f == "output") return 3
            if (f == "controls") return 4
            if (f == "people" || f == "records" || f == "designer") return 5
            if (f == "shell") return 6
            return -1
        }
        {
            # file and line are the first two colon-separated fields; the include follows.
            p1 = index($0, ":"); rest = substr($0, p1 + 1)
            p2 = index(rest, ":"); where = substr($0, 1, p1 + p2 - 1)
            inc = substr(rest, p2 + 1); sub(/^[ \t]+/, "", inc)
            path = substr(inc, index(inc, "\"") + 1)
            while (substr(path, 1, 3) == "../") path = substr(path, 4)
            target = substr(path, 1, index(path, "/") - 1)
            if (target == folder) next
            r = rank(target)
            if (r < 0) next
            if (r >= own) print where ": " inc " (" folder " may not use " target ")"
        }')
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
