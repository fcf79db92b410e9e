#pragma once

#include <QList>
#include <QStringView>

// Right-to-left and joining scripts: a text is put in visual order (the Unicode
// bidirectional algorithm, with the paragraph direction of its first strong
// character) and its right-to-left runs are shaped with HarfBuzz, so that Arabic
// comes out joined and Hebrew and Arabic read from the right. Left-to-right runs
// keep the measurer's plain design advances, so Latin text is as wide inside such
// a text as on its own. Measuring, drawing and the PDF writer all take their
// glyphs from here.
namespace zolt
{

class TFontFace;

// Whether a text holds a right-to-left character, a bidi control, or a
// character of a joining script: only such texts are shaped.
bool NeedsShaping(QStringView text);

struct TShapedGlyph {
    const TFontFace *face = nullptr; // the face that draws it
    quint32 index = 0;               // glyph number in that face
    double advance = 0;              // design units of the text's face
    double xOffset = 0, yOffset = 0; // from the pen position, y up, same units
    qsizetype cluster = 0;           // the logical text units the glyph stands for
    qsizetype clusterEnd = 0;        // (one past the last)
    bool rightToLeft = false;        // from a right-to-left run
};

// The glyphs of a text in a face, left to right as they are drawn. Every unit of
// the text belongs to the cluster of some glyph.
// Long texts are shaped once and kept for a while, so that drawing one again (a piece
// at a time) costs no new shaping.
QList<TShapedGlyph> ShapeText(const TFontFace &face, QStringView text);
// Drops the kept glyphs: their faces are about to go.
void ForgetShapedTexts();

} // namespace zolt
