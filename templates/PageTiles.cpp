/*
 * Cuts a sheet into overlapping tiles; TileCount and TileStart derive the same advance from
 * EffectiveTileOverlap, so both need the same arguments to agree.
 */
#include "templates/PageTiles.h"

#include <algorithm>
#include <climits>
#include <cmath>

double EffectiveTileOverlap(double paper, double marginA, double marginB, double overlap)
{
    const double area = paper - marginA - marginB;
    return std::min(overlap, area - 1.0);
}

int TileCount(double size, double paper, double marginA, double marginB, double overlap)
{
    if (!(size > paper)) return 1;
    const double advance = paper - marginA - marginB - EffectiveTileOverlap(paper, marginA, marginB, overlap);
    // Paper 210 with margins 10 and 10 and overlap 10 advances by 180, so size 500 gives trunc(290
    // / 180) + 2 = 3 tiles.
    const double n = std::trunc((size - paper) / advance) + 2;
    // A sheet of absurd size must not overflow the count.
    return n < double(INT_MAX / 4) ? int(n) : INT_MAX / 4;
}

double TileStart(int index, int tiles, double paper, double marginA, double marginB, double overlap)
{
    if (tiles < 2) return marginA;
    const double advance = paper - marginA - marginB - EffectiveTileOverlap(paper, marginA, marginB, overlap);
    return marginA + index * advance;
}
