#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace zolt
{

class TCanvas;

// Lines of text with embedded anchors (<A HREF="...">text</A>), word-wrapped
// into a rectangle of a canvas, and the link under a point afterwards. Used by
// owner-drawn list items.

// One drawn link, relative to the rectangle: text lines and pixels.
struct TLink {
    int startline = 0;
    int startx = 0;
    int endline = 0;
    int endx = 0;
    QString href;
};
using TLinks = QList<TLink>;

enum TOwnerDrawStateFlag : unsigned { odSelected = 1 };
using TOwnerDrawState = unsigned;

// Takes the next piece off the front of s: plain text, or a link's text with
// its href. An unknown tag gives empty text and href.
void NextHTMLPiece(QString &s, QString &text, QString &href);

// Height in pixels the lines need between the rectangle's left and right edges.
int HTMLTextHeight(TCanvas &canvas, const QRect &rect, int indent, const QStringList &lines);

// Draws the lines into rect (first piece bold, links blue and underlined, all
// white when selected) and replaces links with the links drawn. indent is the
// x offset of wrapped continuation lines.
void DrawHTMLText(TCanvas &canvas, TLinks &links, TOwnerDrawState state, const QStringList &lines, int indent,
                  const QRect &rect);

// The link under a point relative to the rectangle's top left, or null.
const TLink *LinkAtPos(TCanvas &canvas, const TLinks &links, int x, int y);
QString LinkHrefAtPos(TCanvas &canvas, const TLinks &links, int x, int y);

} // namespace zolt
