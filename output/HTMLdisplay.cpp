/*
 * Wraps lines of text holding simple anchor tags into a rectangle, draws them and finds the link
 * under a point. NextHTMLPiece cuts each source line into text runs and links, and WrapPiece
 * places them one after another through a shared cursor. Measuring and drawing run the same loop
 * and differ in the callback that receives the placed fragments. Drawing also fills the list of
 * links, which the hit test reads later, so a chart of links is only as current as the last
 * drawing. Font changes made here stay on the canvas.
 */
#include "output/HTMLdisplay.h"

#include "output/Canvas.h"

#include <QtGlobal>

#include <cmath>
#include <functional>

namespace zolt
{

namespace
{

// What is kept of a line behind a tag.
constexpr qsizetype kMaxLineRest = 16384;

constexpr TColor clLinkBlue = 0xFF0000; // blue in the high byte

// Depends on the font set on the canvas at the time of the call, so callers set the font first.
int LineHeight(TCanvas &canvas)
{
    return canvas.textExtent(QStringLiteral("Xg")).height();
}

// Scales the face's ascent from font units to pixels: 1536 units at 2048 per em and 16 pixels give
// 12. Without a usable face it returns 0, which also avoids dividing by zero.
int Ascent(TCanvas &canvas)
{
    const TFontFace *face = canvas.fontFace();
    if (!face || face->unitsPerEm() <= 0)
        return 0;
    return int(std::lround(face->ascent() * canvas.fontPixelSize() / face->unitsPerEm()));
}

// Carried from piece to piece, so that text behind a link goes on where the link ended. x counts
// from the rectangle's left edge, not from the canvas's.
struct WrapCursor {
    int line = 0;
    int x = 0;
    bool atLineStart = true; // nothing placed on this line yet
};

using PlaceFn = std::function<void(const QString &piece, int x, int line)>;

// Longest prefix (at least one character, never half a surrogate pair) whose
// width still leaves it left of the right edge.
qsizetype FittingPrefix(TCanvas &canvas, const QString &piece, int room)
{
    // The whole piece is not tried, because the caller has already found it too wide. If no prefix
    // fits, best stays 1.
    qsizetype lo = 1, hi = piece.size() - 1;
    qsizetype best = 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (canvas.textExtent(piece.left(mid)).width() < room) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // A cut behind a high surrogate would split a character: step back one unit, or take both
    // units when the pair comes first, even if it is too wide.
    if (best < piece.size() && best > 1 && piece.at(best - 1).isHighSurrogate())
        --best;
    else if (best == 1 && piece.size() > 1 && piece.at(0).isHighSurrogate())
        best = 2;
    return best;
}

// Wraps one piece of text from the cursor on. addPerPiece: the extra pixel
// drawing adds behind every placed piece.
void WrapPiece(TCanvas &canvas, QString piece, const QRect &rect, int indent, int lh, WrapCursor &cur,
               int addPerPiece, const PlaceFn &place)
{
    const int right = rect.left() + rect.width();
    auto newLine = [&] {
        ++cur.line;
        cur.x = indent;
        cur.atLineStart = true;
    };
    // Each round places what fits on the current line and takes the rest to the next one.
    while (!piece.isEmpty()) {
        QString carry;
        while (canvas.textExtent(piece).width() + rect.left() + cur.x >= right) {
            if (piece.contains(QLatin1Char(' '))) {
                // Cut before the last blank until the piece fits: the longest prefix
                // ending before a blank that fits, else the first word.
                QList<qsizetype> blanks;
                // With 10 pixels per character and a width of 100, "aaaa bbbb cccc" has blanks at
                // 4 and 9. Both prefixes fit (40 and 90), so the cut is at 9 and " cccc" is
                // carried over.
                for (qsizetype i = 0; i < piece.size(); ++i)
                    if (piece.at(i) == QLatin1Char(' ')) blanks.append(i);
                qsizetype lo = 0, hi = blanks.size() - 1, best = -1;
                while (lo <= hi) {
                    const qsizetype mid = (lo + hi) / 2;
                    if (canvas.textExtent(piece.left(blanks[mid])).width() + rect.left() + cur.x < right) {
                        best = mid;
                        lo = mid + 1;
                    } else {
                        hi = mid - 1;
                    }
                }
                const qsizetype blank = blanks[best >= 0 ? best : 0];
                carry = piece.mid(blank) + carry;
                piece.truncate(blank);
            } else if (!cur.atLineStart) {
                // Not even the first word fits behind what is already on this line. On the fresh
                // line the carried text is joined on again, since more of it may fit there.
                newLine();
                piece += carry;
                carry.clear();
            } else {
                // A word wider than the line at the line's start: break it, but
                // always keep one character so that every line makes progress.
                if (piece.size() <= 1)
                    break;
                const qsizetype keep = FittingPrefix(canvas, piece, right - rect.left() - cur.x);
                if (keep >= piece.size())
                    break;
                carry = piece.mid(keep) + carry;
                piece.truncate(keep);
                if (canvas.textExtent(piece).width() + rect.left() + cur.x >= right)
                    break; // the one character that must go on this line anyway
            }
        }
        if (!piece.isEmpty()) {
            // The callback gets pixels: the fragment's left edge and the top of its line.
            place(piece, rect.left() + cur.x, rect.top() + cur.line * lh);
            cur.x += canvas.textExtent(piece).width() + addPerPiece;
            cur.atLineStart = false;
        }
        // Blanks at a break are dropped. If nothing else was carried, no new line is opened, so
        // trailing blanks add no height.
        qsizetype lead = 0;
        while (lead < carry.size() && carry.at(lead) == QLatin1Char(' '))
            ++lead;
        piece = carry.mid(lead);
        if (!piece.isEmpty())
            newLine();
    }
}

} // namespace

// Takes the next piece off the front of s. A non-empty s always gets shorter, so callers can loop
// until it is empty. A tag other than an anchor leaves text and href empty and so disappears.
void NextHTMLPiece(QString &s, QString &text, QString &href)
{
    text.clear();
    href.clear();
    if (s.startsWith(QLatin1Char('<'))) {
        qsizetype end = s.indexOf(QLatin1Char('>'));
        const qsizetype tagLen = end < 0 ? s.size() : end + 1;
        const QString tag = s.left(end < 0 ? s.size() : end); // without ">"
        const bool anchor = s.size() > 1 && (s.at(1) == QLatin1Char('A') || s.at(1) == QLatin1Char('a'));
        s = s.mid(tagLen, kMaxLineRest);
        if (!anchor)
            return;
        // For <A HREF="p12"> this leaves HREF="p12", then p12" and, with the closing quote
        // chopped, p12. Without HREF=" everything behind the first three characters is the target.
        href = tag.mid(3);
        const qsizetype at = href.indexOf(QLatin1String("HREF=\""));
        if (at >= 0) {
            href = href.mid(at + 6);
            href.chop(1);
        }
        const qsizetype close = s.indexOf(QLatin1String("</A>"), 0, Qt::CaseInsensitive);
        if (close < 0) {
            // No closing tag: the rest of the line is the link's text.
            text = s;
            s.clear();
        } else {
            text = s.left(close);
            s = s.mid(close + 4);
        }
        return;
    }
    const qsizetype lt = s.indexOf(QLatin1Char('<'));
    if (lt < 0) {
        text = s;
        s.clear();
    } else {
        text = s.left(lt);
        s = s.mid(lt);
    }
}

// Wraps with a callback that draws nothing and counts the lines; the rectangle's height plays no
// part. Four lines of 15 pixels give 60.
int HTMLTextHeight(TCanvas &canvas, const QRect &rect, int indent, const QStringList &lines)
{
    if (rect.width() <= 0)
        return 0;
    TCanvasFont f = canvas.font();
    f.style = 0;
    canvas.setFont(f);
    const int lh = LineHeight(canvas);
    WrapCursor cur;
    const PlaceFn none = [](const QString &, int, int) {};
    for (const QString &source : lines) {
        QString s = source;
        while (!s.isEmpty()) {
            QString text, href;
            NextHTMLPiece(s, text, href);
            WrapPiece(canvas, text, rect, indent, lh, cur, 0, none);
        }
        // An empty source line still takes one line. Source lines start at 0; indent applies only
        // to their continuation lines.
        ++cur.line;
        cur.x = 0;
        cur.atLineStart = true;
    }
    return lh * cur.line;
}

void DrawHTMLText(TCanvas &canvas, TLinks &links, TOwnerDrawState state, const QStringList &lines, int indent,
                  const QRect &rect)
{
    // Cleared before the early returns, so no links of an earlier drawing survive.
    links.clear();
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const bool selected = state & odSelected;
    const TColor textColor = selected ? clWhite : clBlack;
    canvas.setPen(clBlack);
    TCanvasFont f = canvas.font();
    f.color = textColor;
    // Bold lasts until the first piece has been handled; the reset at the end of the loop then
    // makes the rest plain. The line height is taken once, from the bold font.
    f.style = fsBold;
    canvas.setFont(f);
    const int lh = LineHeight(canvas);
    if (lh <= 0)
        return;
    const int ascent = Ascent(canvas);
    WrapCursor cur;
    // A line is drawn when it lies wholly inside the rectangle.
    auto fits = [&](int line) { return qint64(line + 1) * lh <= rect.height(); };
    bool firstPlaced = false;
    int firstX = 0, firstLine = 0;
    const PlaceFn draw = [&](const QString &piece, int x, int y) {
        const int line = (y - rect.top()) / lh;
        if (!firstPlaced) {
            firstPlaced = true;
            firstX = x - rect.left();
            firstLine = line;
        }
        if (fits(line))
            canvas.textOut(x, y + ascent, piece);
    };
    for (const QString &source : lines) {
        // A source line that has been started is wrapped to its end; the draw callback skips its
        // lines below the rectangle.
        if (!fits(cur.line))
            break;
        QString s = source;
        while (!s.isEmpty()) {
            QString text, href;
            NextHTMLPiece(s, text, href);
            TCanvasFont pf = canvas.font();
            const bool isLink = !href.isEmpty();
            if (isLink) {
                pf.color = selected ? clWhite : clLinkBlue;
                pf.style |= fsUnderline;
                canvas.setFont(pf);
            }
            // Reset for each piece, so that the start belongs to this link and a link without
            // placed text is not recorded.
            firstPlaced = false;
            WrapPiece(canvas, text, rect, indent, lh, cur, 1, draw);
            if (isLink && firstPlaced) {
                TLink link;
                // The link starts where its first fragment was placed, so that
                // a link moved to the next line is not hit on the line before.
                link.startline = firstLine;
                link.startx = firstX;
                link.endline = cur.line;
                link.endx = cur.x;
                link.href = href;
                links.append(link);
            }
            pf = canvas.font();
            pf.color = textColor;
            pf.style = 0;
            canvas.setFont(pf);
        }
        ++cur.line;
        cur.x = 0;
        cur.atLineStart = true;
    }
}

// x and y count from the top left of the rectangle drawn into, and the canvas font must give the
// same line height as in drawing. The result points into links and is valid only while that list
// is unchanged.
const TLink *LinkAtPos(TCanvas &canvas, const TLinks &links, int x, int y)
{
    const int lh = LineHeight(canvas);
    if (lh <= 0 || y < 0)
        return nullptr;
    const int line = y / lh;
    for (const TLink &l : links) {
        if (l.startline == l.endline) {
            if (line == l.startline && l.startx <= x && x <= l.endx)
                return &l;
        } else if ((line == l.startline && x >= l.startx) || (line == l.endline && x <= l.endx)
                   || (line > l.startline && line < l.endline)) {
            return &l;
        }
    }
    return nullptr;
}

QString LinkHrefAtPos(TCanvas &canvas, const TLinks &links, int x, int y)
{
    const TLink *l = LinkAtPos(canvas, links, x, y);
    return l ? l->href : QString();
}

} // namespace zolt
