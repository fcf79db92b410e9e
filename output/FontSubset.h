#pragma once

#include <QByteArray>
#include <QSet>

namespace zolt
{

// A TrueType font with the outlines of only the given glyphs (and the parts of
// composite glyphs they use, and glyph 0); every other glyph becomes empty. The
// glyph numbers, cmap and names stay, so text that refers to the kept glyphs
// draws the same. A font that is not TrueType or cannot be read is returned as it is.
QByteArray SubsetTrueTypeGlyphs(const QByteArray &sfnt, const QSet<quint32> &glyphs);

} // namespace zolt
