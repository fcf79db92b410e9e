#pragma once

// How a sheet larger than the paper is cut into tiles of paper: printing and the PDF
// of a sheet too large for one PDF page cut it alike.

// The overlap actually used between paper tiles: the given overlap, cut so
// that one tile advances at least 1 mm past the previous one (margins and
// overlap as large as the paper would otherwise give endless tiles).
double EffectiveTileOverlap(double paper, double marginA, double marginB, double overlap);
// Tiles needed for a sheet of the given size (1 when it fits on the paper).
int TileCount(double size, double paper, double marginA, double marginB, double overlap);
// Start of tile index (from 0) on the sheet, in mm.
double TileStart(int index, int tiles, double paper, double marginA, double marginB, double overlap);
