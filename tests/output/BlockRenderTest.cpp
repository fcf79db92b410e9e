/*
 * Sends small boxes through the text, RTF, SVG, HTML, PDF and canvas renderers and checks the
 * bytes or the recorded calls. The fixture holds one block and one rep at a fixed position. The
 * SVG, HTML, PDF and canvas tests first call calc, which stores the placed runs in the rep that
 * the renderers then draw; the text and RTF tests render without it. Formats with an outside
 * checker are also validated as whole documents, and the escaping helpers and justified text
 * output have tests of their own.
 */
#include "OutputTestSupport.h"

#include "output/BlockLayout.h"
#include "output/BlockRender.h"
#include "output/Canvas.h"
#include "output/OutputEscape.h"
#include "output/PrintPDF.h"
#include "output/ShadowFuncs.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using zolt::TCanvas;
using zolt::TRecordingCanvas;
using zolt::test::ScopedFontBytes;

namespace
{

constexpr double kDpmm = 96 / 25.4;

// Answers paths from a table and reports no elements for loops, so blocks here are meant to use
// plain paths and literals.
class TextRep : public TLayoutRep
{
public:
    explicit TextRep(TRenderContents *c) : TLayoutRep(c, nullptr, nullptr, nullptr) {}
    QString GetInfo(const QString &Info, TRepList *) override
    {
        if (Info.endsWith(u"<NEWLINE>")) return QStringLiteral("<NEWLINE>");
        return values.value(Info);
    }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
    QHash<QString, QString> values;
};

// Keeps the advances of every text drawn.
class AdvanceCanvas : public TRecordingCanvas
{
public:
    // Stores an empty list when no advances are given, so that both lists stay in step and the
    // same index means the same call.
    void textOut(int x, int y, const QString &text, const QList<int> *advances) override
    {
        TRecordingCanvas::textOut(x, y, text, advances);
        drawn << text;
        adv << (advances ? *advances : QList<int>());
    }
    QStringList drawn;
    QList<QList<int>> adv;
};

class BlockRenderTest : public ::testing::Test
{
protected:
    BlockRenderTest() : fonts(zolt::test::readFile(zolt::test::dejaVuSansPath())) {}
    void SetUp() override
    {
        block.basicframe->SetPadding(1, 1, 1, 1);
        // A position away from the origin makes an offset that is left out or added twice show up
        // in the output.
        rep.posx = 20;
        rep.posy = 30;
    }
    TRenderContent *add(const QString &info, TRenderAlignment a = raLeft)
    {
        return block.Add(std::make_unique<TRenderContent>(info, a));
    }
    // Lays the block out without limits on width or height, so the whole text stays in this one
    // rep, which has no list for continuations.
    void calc()
    {
        TRecordingCanvas c(96, 96);
        double dx, dy;
        Calc(block, &c, kDpmm, kDpmm, &rep, false, 0, 0, dx, dy);
    }
    template <typename F> QByteArray capture(F f)
    {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        f(b);
        return bytes;
    }
    // Returns an empty string for a well-formed document and the error output otherwise, so a
    // failed comparison prints the reason. If the program cannot be started, waiting fails as well
    // and the test reports that it did not finish.
    static QString xmllint(const QByteArray &doc)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(doc);
        f.close();
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        if (!p.waitForFinished(30000)) return QStringLiteral("xmllint did not finish");
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
    }

    ScopedFontBytes fonts;
    TRenderContents block{cmIndi};
    // Declared after the block because its constructor takes the address of the block.
    TextRep rep{&block};
};

// The text must fill exactly the given width, and the difference is spread over as few pixels per
// character as possible. Three pixels less change three advances; 40 less over 14 characters are
// more than two each, so all of them change.
TEST_F(BlockRenderTest, TextOutJustifiedSpreadsTheDifference)
{
    AdvanceCanvas c;
    c.setFont({QStringLiteral("Arial"), 20, 0, 0, 0});
    const QString text = QStringLiteral("Justified text");
    const QList<int> natural = c.charAdvances(text);
    int sum = 0;
    for (int a : natural) sum += a;
    struct {
        int width;
        int changed; // advances that differ from the font's
    } cases[] = {{sum - 3, 3}, {sum + 2, 2}, {sum, 0}, {sum - 40, int(text.size())}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.width);
        c.adv.clear();
        TextOutJustified(c, 5, 6, k.width, 1, 1, text);
        ASSERT_EQ(c.adv.size(), 1);
        int total = 0, changed = 0;
        for (int i = 0; i < text.size(); ++i) {
            total += c.adv[0][i];
            changed += c.adv[0][i] != natural[i];
        }
        EXPECT_EQ(total, k.width);
        EXPECT_EQ(changed, k.changed);
    }
    c.adv.clear();
    // Of these three calls only the last draws: a width of 0 and a text of a single null character
    // give no output, and 5000 characters are cut to 1023.
    TextOutJustified(c, 0, 0, 0, 0, 0, text);
    TextOutJustified(c, 0, 0, 10, 0, 0, QString(QChar(0)));
    TextOutJustified(c, 0, 0, 10, 0, 0, QString(5000, u'x'));
    ASSERT_EQ(c.adv.size(), 1);
    EXPECT_EQ(c.drawn.last().size(), 1023);
}

TEST_F(BlockRenderTest, EscapingHelpers)
{
    EXPECT_EQ(XmlText(QStringLiteral("a<b>&\"'")), QByteArray("a&lt;b&gt;&amp;\"'"));
    // Attributes need both kinds of quote escaped as well; in element text they may stay.
    EXPECT_EQ(XmlAttr(QStringLiteral("a<b>&\"'")), QByteArray("a&lt;b&gt;&amp;&quot;&apos;"));
    // XML 1.0 does not allow this control character, a lone surrogate or U+FFFF even in escaped
    // form, so they are dropped. The tab is allowed, and a proper surrogate pair comes out as one
    // UTF-8 sequence of four bytes.
    QString bad = QStringLiteral("x\x01y\tz");
    bad += QChar(0xD800); // lone surrogate
    bad += u'\xFFFF';
    bad += QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(XmlText(bad), QByteArray("xy\tz\xF0\x9F\x98\x80"));
    // Quote, semicolon, brace and angle brackets are removed, so a font name cannot end its own
    // quotes or the declaration around it.
    EXPECT_EQ(CssFontFamily(QStringLiteral("Times New_Roman-2'; }<x>")), QStringLiteral("'Times New_Roman-2 x'"));
    const QByteArray b64 = Base64Lines(QByteArray(120, 'a'));
    const QList<QByteArray> lines = b64.split('\n');
    // 120 bytes make 160 characters of Base64: two full lines of 76 and one of 8.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 77); // 76 and the CR
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(b64).replace("\r\n", "")), QByteArray(120, 'a'));
    // A character that fits the single-byte set is written as that byte; others become a decimal
    // escape with a question mark for readers that do not know it. U+0416 is 1046.
    EXPECT_EQ(RtfText(QStringLiteral("{a\\b}\u00e9\u0416")), QByteArray("\\{a\\\\b\\}\xE9\\u1046?"));
    // The sign is passed on unchanged, and a fraction has no trailing zeros.
    EXPECT_EQ(AngleToSVG(-30), QStringLiteral("-30"));
    EXPECT_EQ(AngleToSVG(12.5), QStringLiteral("12.5"));
}

TEST_F(BlockRenderTest, PlainTextLines)
{
    add(QStringLiteral("\"Miller\""));
    add(QStringLiteral("\"John\""))->gluetoprevious = true;
    block.Add(TRenderContent::CreateNewline());
    add(QStringLiteral("PAGENO"));
    add(QStringLiteral("\"b. 1900\""));
    rep.values[QStringLiteral("PAGENO")] = QStringLiteral("7");
    const QByteArray txt = capture([&](QIODevice &o) { RenderTXT(block, o, &rep, 12); });
    // The top padding gives the empty first line, and posx 20 against the 12 passed in gives the
    // indent of two blanks. Glued items join without a blank, and the page number is left out
    // although it has a value.
    EXPECT_EQ(txt, QByteArray("\r\n  MillerJohn\r\n  b. 1900\r\n"));
    // No top padding and a posx equal to the 12 passed in: the empty line and the indent both go.
    block.basicframe->SetPadding(0, 1, 1, 1);
    rep.posx = 12;
    EXPECT_EQ(capture([&](QIODevice &o) { RenderTXT(block, o, &rep, 12); }),
              QByteArray("MillerJohn\r\nb. 1900\r\n"));
}

TEST_F(BlockRenderTest, RichTextBytes)
{
    add(QStringLiteral("\"{Braces} and \\\""));
    TRenderContent *name = add(QStringLiteral("NAME"));
    name->basicfont->name = QStringLiteral("Missing Font");
    name->basicfont->Set(fsBold, true);
    block.Add(TRenderContent::CreateNewline());
    add(QStringLiteral("PAGENO"), raRight);
    rep.values[QStringLiteral("NAME")] = QStringLiteral("John _Paul_ Smith");
    // The 3 must not appear in the output: the page number is written as the \\chpgn field, which
    // the reader program fills in.
    rep.values[QStringLiteral("PAGENO")] = QStringLiteral("3");
    block.basicframe->pagebreakbefore = pbbAlways;
    // Set by hand, because this test does not call calc.
    rep.dx = 40;
    rep.dy = 10;
    // The renderer writes fonts as positions in this table, which is why Arial appears as \\f0.
    const QStringList fonts{QStringLiteral("Arial")}, colors{ColorToHexKey(0)};
    const QByteArray rtf = capture([&](QIODevice &o) {
        RenderRTF(block, o, fonts, colors, &rep, true, 10, 200, true, false);
    });
    EXPECT_TRUE(rtf.startsWith("\r\n\\pagebb {\\pard\\fs0\\par}")) << rtf.constData();
    // A missing font is the first of the table; the empty line of the newline item still
    // ends the line.
    EXPECT_EQ(rtf.mid(rtf.indexOf("{", rtf.indexOf("\\par}") + 5)),
              QByteArray("{\\fs18 \\f0 \\{Braces\\} and \\\\\\b \\f0  John {\\ul Paul} Smith\\b0 \\f0 \\line "
                         "\\qr \\chpgn \\par }"))
        << rtf.constData();
    // The braces of the text group balance.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // Skips the character after a backslash, so the escaped braces of the text are not counted
        // as groups.
        if (rtf[i] == '\\') ++i;
        else if (rtf[i] == '{') ++depth;
        else if (rtf[i] == '}') --depth;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST_F(BlockRenderTest, SvgAndHtmlAreWellFormed)
{
    // Holds markup characters, both quotes and control characters, so the parser rejects the
    // document if any of them gets through as it is.
    const QString evil = QStringLiteral("A<b> & \"q\" 'r' \x01\x1F end _u_");
    TRenderContent *c = add(QStringLiteral("NAME"));
    c->basicfont->name = QStringLiteral("Ev\"il<Font>'");
    c->basicfont->Set(fsItalic, true);
    // Text between two @ signs names a picture. This one does not exist, and the box must still
    // render without it.
    add(QStringLiteral("\"@/no/such/picture.png@\""));
    rep.values[QStringLiteral("NAME")] = evil;
    block.basicframe->shadow = true;
    block.basicframe->shadowgaussmm = 1;
    block.basicframe->shadowxmm = 1;
    block.basicframe->shadowymm = 1;
    block.basicframe->shadowalpha = 0.5;
    rep.angledeg = 30;
    calc();
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    const QByteArray one = capture([&](QIODevice &o) {
        // Two boxes in one document need different mask ids, since a reference would otherwise
        // reach the wrong mask. The leading text puts the first box at a position other than 0 in
        // the output.
        o.write("pad");
        RenderSVG(block, o, &rep);
        RenderSVG(block, o, &rep);
    });
    svg += one + "</svg>";
    EXPECT_EQ(xmllint(svg), QString()) << svg.constData();
    EXPECT_EQ(one.count("<mask id="), 2);
    const qsizetype m1 = one.indexOf("<mask id=\""), m2 = one.indexOf("<mask id=\"", m1 + 1);
    // The opening of the tag takes 10 characters, so 16 compare the first six of each id.
    EXPECT_NE(one.mid(m1, 16), one.mid(m2, 16));
    // SVG turns clockwise for positive angles while the box turns counter-clockwise, hence the
    // changed sign.
    EXPECT_TRUE(one.contains("rotate(-30 "));
    EXPECT_TRUE(one.contains("<tspan text-decoration=\"underline\" >u</tspan>"));

    const QByteArray html = capture([&](QIODevice &o) { RenderHTML(block, o, &rep); });
    // A document may have only one root element, so the fragment is wrapped before it is parsed.
    EXPECT_EQ(xmllint("<html>" + html + "</html>"), QString()) << html.constData();
    EXPECT_FALSE(html.contains("picture.png"));
    // The markup characters and quotes of the font name are gone, and the quotes put around it are
    // escaped because they stand inside an attribute.
    EXPECT_TRUE(html.contains("font-family:&apos;EvilFont&apos;"));
}

TEST_F(BlockRenderTest, PdfOfRotatedShadowedUnderlinedBoxWithPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(png);
    TRenderContent *c = add(QStringLiteral("NAME"));
    // Underlines the whole item by its font, next to the underlining by underscores in the second
    // item.
    c->basicfont->Set(fsUnderline, true);
    add(QStringLiteral("\"John _Paul_\""));
    add(QStringLiteral("\"@") + png + QStringLiteral("@\""));
    add(QStringLiteral("\"@/missing.png@\""));
    rep.values[QStringLiteral("NAME")] = QStringLiteral("Smith");
    block.basicframe->shadow = true;
    block.basicframe->shadowgaussmm = 2;
    block.basicframe->shadowxmm = 2;
    block.basicframe->shadowalpha = 0.6;
    block.basicframe->line = true;
    rep.angledeg = 20;
    // Has to come after all items and frame settings, since the renderer draws the runs placed
    // here.
    calc();
    const QString path = dir.filePath(QStringLiteral("box.pdf"));
    zolt::TPrintPDF pdf;
    pdf.FileName = path;
    // Uncompressed page streams keep the drawing operators readable for the search at the end.
    pdf.Compress = false;
    pdf.SetFontsList({zolt::TPrintPDF::FontKey(QStringLiteral("Arial"), 0)});
    pdf.BeginDoc();
    RenderPDF(block, pdf, &rep, false);
    pdf.EndDoc();
    EXPECT_QPDF_OK(path);
    const QByteArray bytes = zolt::test::readFile(path);
    EXPECT_TRUE(bytes.contains(" cm")); // the rotation
}

TEST_F(BlockRenderTest, CanvasDrawing)
{
    add(QStringLiteral("\"Hello\""));
    add(QStringLiteral("\"@/no/such/file.png@\""));
    block.basicframe->line = true;
    block.basicframe->shadow = true;
    block.basicframe->shadowgaussmm = 1;
    block.basicframe->shadowalpha = 0.5;
    calc();
    QImage img(800, 600, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of the image are read.
        QPainter p(&img);
        zolt::TPainterCanvas canvas(&p, 96, 96);
        Render(block, canvas, kDpmm, kDpmm, 1, 0, 0, &rep, false, false, false);
    }
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    // A low bound, as the number of dark pixels depends on how the font is drawn; it only proves
    // that something became visible.
    EXPECT_GT(dark, 20);

    // At a high zoom the shadow is composed smaller and stretched, never beyond the limit.
    TRecordingCanvas big;
    Render(block, big, kDpmm, kDpmm, 60, 0, 0, &rep, false, false, false);
    const QStringList shadow = big.calls.filter(QStringLiteral("picture "));
    ASSERT_FALSE(shadow.isEmpty()) << big.calls.join(u'\n').toStdString();
    // The second word of a recorded picture call is its size, written as width x height.
    const QStringList size = shadow.first().section(u' ', 1, 1).split(u'x');
    // Multiplied as 64-bit numbers, so that a picture far too large cannot overflow into a small
    // product and pass.
    EXPECT_LE(size[0].toLongLong() * size[1].toLongLong(), zolt::kMaxComposedPixels);
    // The lower bound keeps the picture from being shrunk much further than the limit asks for.
    EXPECT_GT(size[0].toLongLong() * size[1].toLongLong(), 1000000);

    // Size 9 at zoom 0.1 truncates to 0: no text, the picture's frame still drawn.
    AdvanceCanvas rec;
    RenderDisplayList(block, rec, kDpmm, kDpmm, 0.1, 0, 0, &rep, false, false, false, false);
    EXPECT_TRUE(rec.drawn.isEmpty());

    // Highlight only for a single selected item.
    block.GetItem(0)->basicfont->selected = true;
    block.GetItem(1)->frame->selected = false;
    TRecordingCanvas sel;
    RenderDisplayList(block, sel, kDpmm, kDpmm, 1, 0, 0, &rep, false, true, false, false);
    // One selected item gives one polygon. Once the frame of the second item is selected too, no
    // polygon is expected at all.
    EXPECT_EQ(sel.calls.filter(QStringLiteral("polygon")).size(), 1) << sel.calls.join(u'\n').toStdString();
    block.GetItem(1)->frame->selected = true;
    TRecordingCanvas all;
    RenderDisplayList(block, all, kDpmm, kDpmm, 1, 0, 0, &rep, false, true, false, false);
    EXPECT_TRUE(all.calls.filter(QStringLiteral("polygon")).isEmpty());
}

} // namespace
