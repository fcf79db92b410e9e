/*
 * Checks how lines of text with simple HTML links are cut into pieces, wrapped into a rectangle,
 * drawn and hit-tested. Drawing goes to a recording canvas, whose calls are read back as texts
 * with the font in force. A font has to be set before anything is measured or drawn, and
 * DrawHTMLText must run before a link lookup, because it fills the link list that the lookup
 * searches.
 */
#include "output/Canvas.h"
#include "output/HTMLdisplay.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

// One drawn piece of text. A wrapped or mixed line yields several of them, in drawing order.
struct DrawnText {
    int x, y;
    QString text;
    QString font; // the font line in force
};

// The text calls of a recording, each with the font that was set before it.
QList<DrawnText> Texts(const TRecordingCanvas &c)
{
    // Coordinates may be negative. The text is matched up to the last quote of the call, so quotes
    // inside it survive.
    static const QRegularExpression re(QStringLiteral("^text (-?\\d+) (-?\\d+) \"(.*)\"$"));
    QList<DrawnText> out;
    QString font;
    for (const QString &call : c.calls) {
        // A font stays in force until the next one is set, so the latest font call applies to the
        // texts that follow it.
        if (call.startsWith(QLatin1String("font ")))
            font = call;
        const auto m = re.match(call);
        if (m.hasMatch())
            out.append({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3), font});
    }
    return out;
}

// Wrapping depends on text widths, so the canvas gets a fixed font before a test measures expected
// sizes or draws.
void UseArial(TCanvas &c)
{
    TCanvasFont f;
    f.name = QStringLiteral("Arial");
    f.size = 10;
    c.setFont(f);
}

// NextHTMLPiece takes one piece off the front of the string and leaves the rest in it. Plain text
// ends before the next "<", a link is taken with its closing tag, and another tag is removed alone
// with empty text: "<b>bold</b>" leaves "bold</b>". Empty text is therefore not the end; an empty
// rest is.
TEST(HTMLdisplayTest, NextPieceTakesTextLinksAndDropsOtherTags)
{
    struct Case {
        const char *s, *text, *href, *rest;
    } cases[] = {
        {"plain text", "plain text", "", ""},
        {"before <A HREF=\"x\">link</A> after", "before ", "", "<A HREF=\"x\">link</A> after"},
        {"<A HREF=\"task:3\">open</A> rest", "open", "task:3", " rest"},
        {"<a HREF=\"y\">low</a>x", "low", "y", "x"},
        {"<b>bold</b>", "", "", "bold</b>"},
        {"</b>tail", "", "", "tail"},
        {"<A HREF=\"z\">never closed", "never closed", "z", ""},
        {"<A name>t</A>", "t", "name", ""},
        {"<unterminated", "", "", ""},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.s), text, href;
        NextHTMLPiece(s, text, href);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.s;
        EXPECT_EQ(href, QString::fromUtf8(c.href)) << c.s;
        EXPECT_EQ(s, QString::fromUtf8(c.rest)) << c.s;
    }
}

TEST(HTMLdisplayTest, WrappedLinkIsHitOnBothLinesWithinItsExtent)
{
    TRecordingCanvas c;
    UseArial(c);
    const int lh = c.textExtent(QStringLiteral("Xg")).height();
    const QStringList lines{QStringLiteral("Name: see <A HREF=\"go\">the options of the settings</A> now")};
    // Wide enough for the words up to "options" and four more, so the link starts on the first
    // line and has to continue on the next.
    const int width = c.textExtent(QStringLiteral("Name: see the options")).width() + 4;
    TLinks links;
    DrawHTMLText(c, links, 0, lines, 0, QRect(10, 20, width, 10 * lh));
    ASSERT_EQ(links.size(), 1);
    const TLink &l = links.first();
    ASSERT_EQ(l.startline, 0);
    ASSERT_GE(l.endline, 1);
    EXPECT_EQ(l.href, QStringLiteral("go"));
    // First line: only right of the start; last line: only left of the end.
    EXPECT_EQ(LinkHrefAtPos(c, links, l.startx + 1, lh / 2), QStringLiteral("go"));
    EXPECT_EQ(LinkAtPos(c, links, l.startx - 2, lh / 2), nullptr);
    // One unit into the link's last line, at the far left: inside the link, since a wrapped link
    // continues from the left edge.
    EXPECT_EQ(LinkHrefAtPos(c, links, 1, l.endline * lh + 1), QStringLiteral("go"));
    EXPECT_EQ(LinkAtPos(c, links, l.endx + 2, l.endline * lh + 1), nullptr);
    EXPECT_EQ(LinkAtPos(c, links, 1, (l.endline + 1) * lh + 1), nullptr);
    // The link text is blue and underlined, the text around it black.
    for (const DrawnText &t : Texts(c)) {
        // The link is drawn in several pieces, so single words are looked for that do not break at
        // a blank.
        if (t.text.contains(QLatin1String("options")) || t.text.contains(QLatin1String("settings"))) {
            EXPECT_TRUE(t.font.contains(QLatin1String("[U] 0000FF"))) << t.font.toStdString();
        }
        if (t.text.contains(QLatin1String("now"))) {
            EXPECT_TRUE(t.font.contains(QLatin1String("[] 000000"))) << t.font.toStdString();
        }
    }
    // The rectangle's height of 0 does not matter here; only its width limits the measurement.
    EXPECT_EQ(HTMLTextHeight(c, QRect(10, 20, 600, 0), 0, {QStringLiteral("short")}), lh);
}

TEST(HTMLdisplayTest, FirstPieceBoldUnknownTagDroppedSelectedIsWhite)
{
    const QStringList lines{QStringLiteral("Check <b>dates</b> <A HREF=\"h\">help</A>"), QStringLiteral("second")};
    for (bool selected : {false, true}) {
        TRecordingCanvas c;
        UseArial(c);
        TLinks links;
        DrawHTMLText(c, links, selected ? TOwnerDrawState(odSelected) : 0u, lines, 0, QRect(0, 0, 600, 200));
        const QList<DrawnText> texts = Texts(c);
        QString all;
        for (const DrawnText &t : texts) {
            all += t.text;
            EXPECT_FALSE(t.text.contains(QLatin1Char('<'))) << t.text.toStdString();
            // White replaces the link's blue as well, so every piece has to show it.
            if (selected) {
                EXPECT_TRUE(t.font.contains(QLatin1String("FFFFFF"))) << t.font.toStdString();
            }
        }
        // The pieces are joined without a separator, which is why the second line follows "help"
        // directly. The blanks around the dropped tags are kept.
        EXPECT_EQ(all, QStringLiteral("Check dates helpsecond"));
        ASSERT_FALSE(texts.isEmpty());
        // Only the piece before the first tag of the first line is certain to be bold; the second
        // line must not be.
        EXPECT_TRUE(texts.first().font.contains(QLatin1String("[B]")));
        EXPECT_FALSE(texts.last().font.contains(QLatin1String("[B]")));
        EXPECT_GT(texts.last().y, texts.first().y);
    }
}

TEST(HTMLdisplayTest, LongWordBreaksAndNarrowRectanglesEnd)
{
    const QString word = QStringLiteral("Donaudampfschifffahrtsgesellschaft");
    struct Case {
        const char *what;
        int width, indent;
    } cases[] = {
        {"breaks within the width", 60, 0},
        {"narrower than a character", 2, 0},
        {"indent beyond the width", 60, 100},
    };
    for (const Case &tc : cases) {
        TRecordingCanvas c;
        UseArial(c);
        const int lh = c.textExtent(QStringLiteral("Xg")).height();
        TLinks links;
        DrawHTMLText(c, links, 0, {word + QStringLiteral(" end")}, tc.indent, QRect(0, 0, tc.width, 100 * lh));
        QString all;
        for (const DrawnText &t : Texts(c)) {
            all += t.text;
            // A width of 2 cannot hold a character and an indent of 100 leaves no room in 60, so
            // only the first case can promise pieces that fit.
            if (tc.width > 10 && tc.indent == 0) {
                EXPECT_LT(c.textExtent(t.text).width(), tc.width) << tc.what;
            }
        }
        // Blanks are ignored, since a break may fall on one. The letters must all arrive once and
        // in order, so even where nothing fits a line has to take some text and the loop moves on.
        EXPECT_EQ(all.remove(QLatin1Char(' ')), word + QStringLiteral("end")) << tc.what;
        EXPECT_GT(Texts(c).size(), 2) << tc.what;
        EXPECT_GT(HTMLTextHeight(c, QRect(0, 0, tc.width, 0), tc.indent, {word}), lh) << tc.what;
    }
    // An empty rectangle draws nothing.
    TRecordingCanvas c;
    UseArial(c);
    TLinks links;
    DrawHTMLText(c, links, 0, {word}, 0, QRect(0, 0, 0, 50));
    EXPECT_TRUE(Texts(c).isEmpty());
    // A rectangle without width measures as 0 high, in step with nothing being drawn.
    EXPECT_EQ(HTMLTextHeight(c, QRect(0, 0, 0, 50), 0, {word}), 0);
}

TEST(HTMLdisplayTest, LinesBelowTheRectangleAreNotDrawnButTheLastFittingOneIs)
{
    TRecordingCanvas c;
    UseArial(c);
    const int lh = c.textExtent(QStringLiteral("Xg")).height();
    const QStringList lines{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    TLinks links;
    // One unit less than the three lines need: at a line height of 16 that is 47 instead of 48, so
    // the third line no longer fits whole and is left out.
    DrawHTMLText(c, links, 0, lines, 0, QRect(0, 0, 300, HTMLTextHeight(c, QRect(0, 0, 300, 0), 0, lines) - 1));
    QStringList drawn;
    for (const DrawnText &t : Texts(c))
        drawn << t.text;
    EXPECT_EQ(drawn, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    TRecordingCanvas c2;
    UseArial(c2);
    // Exactly three line heights are enough, so the limit includes the last unit. A fresh canvas
    // is used because recorded calls add up.
    DrawHTMLText(c2, links, 0, lines, 0, QRect(0, 0, 300, 3 * lh));
    EXPECT_EQ(Texts(c2).size(), 3);
}

} // namespace

namespace
{

TEST(HTMLdisplayTest, LongLinesWrapInTime)
{
    QString words;
    for (int i = 0; i < 3000; ++i) words += QStringLiteral("word%1 ").arg(i);
    TRecordingCanvas c;
    UseArial(c);
    TLinks links;
    // The link is never closed, so it runs to the end of the text, through thousands of words. The
    // height of 1 << 20 keeps lines from being cut off at the bottom. Measuring the whole
    // remaining text for every line would make the work grow with the square of the length.
    DrawHTMLText(c, links, 0, {words + QStringLiteral("<A HREF=\"x\">") + words}, 12, QRect(0, 0, 150, 1 << 20));
    const int drawn = int(Texts(c).size());
    EXPECT_GT(drawn, 1000);
    // However many lines it wraps over, the link remains one entry with a start and an end.
    EXPECT_EQ(links.size(), 1);
    EXPECT_GT(HTMLTextHeight(c, QRect(0, 0, 150, 0), 12, {words}), 500 * c.textExtent(QStringLiteral("Xg")).height());
}

} // namespace
