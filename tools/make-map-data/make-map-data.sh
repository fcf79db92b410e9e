#!/bin/sh
# Makes the built-in map data, resources/map/world.tinymap, once; the file is
# committed and neither the build nor CI runs this.
#
# Source: the GSHHG shorelines (LGPL-3+) of Debian's package gmt-gshhg-low,
# dumped as polygons per level with Debian's gmt:
#     gmt coast -Rd -D<resolution> -M -W -A0/<level>/<level>
# (resolution "i", intermediate, by default; levels 1 land, 2 lakes, 3 islands
# in lakes, 4 ponds on such islands). The dump comes in pieces per bin; the
# program zolt_make_map_data reads each level as a Mapgen file, joins the
# pieces whose ends meet (within 0.1 km), closes every curve, drops points
# nearer than the minimum distance (2 km by default) to the next one kept, and
# curves shorter than three times that, and encodes the four layers in the
# compact form with 60 step units per degree (one unit is about 1.85 km).
#
# Needs: apt-get install gmt gmt-gshhg-low
# Usage, from the source folder:
#     cmake --build build --target zolt_make_map_data
#     tools/make-map-data/make-map-data.sh [resolution] [mindist-km]
set -eu
res=${1:-i}
mindist=${2:-2}
out=resources/map/world.tinymap
tool=build/tools/make-map-data/zolt_make_map_data
command -v gmt >/dev/null || { echo "gmt is missing: apt-get install gmt gmt-gshhg-low" >&2; exit 1; }
[ -x "$tool" ] || { echo "build $tool first: cmake --build build --target zolt_make_map_data" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for level in 1 2 3 4; do
    # Mapgen form: "# -b" starts a curve, points are "lon<TAB>lat".
    gmt coast -Rd -D"$res" -M -W -A0/$level/$level |
        awk 'BEGIN { print "# -b" } /^>/ { print "# -b"; next } { print }' >"$tmp/level$level.dat"
done
"$tool" "$out" "$mindist" "$tmp/level1.dat" "$tmp/level2.dat" "$tmp/level3.dat" "$tmp/level4.dat"
