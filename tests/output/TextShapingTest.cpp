// Right-to-left and joining scripts: measured, drawn on the screen and written
// to PDF in visual order with their joined forms, the way Qt's own text layout
// draws them.
#include "OutputTestSupport.h"

#include "output/Canvas.h"
#include "output/FontMetrics.h"
#include "output/PrintPDF.h"
#include "output/TextShaping.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <numeric>

using namespace zolt;

namespace
{

constexpr int kPixelSize = 40; // 30 pt at 96 dpi

// Ink per column over the columns that have any, resampled to a fixed number of
// bins, so that drawings of the same text at slightly different widths compare.
QList<double> inkProfile(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_Grayscale8);
    QList<double> cols(img.width(), 0.0);
    for (int y = 0; y < img.height(); ++y) {
        const uchar *row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            cols[x] += 255 - row[x];
    }
    qsizetype first = 0, last = cols.size() - 1;
    while (first < cols.size() && cols[first] < 255)
        ++first;
    while (last > first && cols[last] < 255)
        --last;
    QList<double> out(256, 0.0);
    if (last <= first)
        return out;
    for (int i = 0; i < out.size(); ++i) {
        const double at = first + (last - first) * double(i) / (out.size() - 1);
        const qsizetype k = qsizetype(at);
        const double f = at - k;
        out[i] = cols[k] * (1 - f) + (k + 1 < cols.size() ? cols[k + 1] : 0.0) * f;
    }
    return out;
}

double correlation(const QList<double> &a, const QList<double> &b)
{
    double ma = 0, mb = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= a.size();
    mb /= b.size();
    double ab = 0, aa = 0, bb = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

QImage blank()
{
    QImage img(900, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The reference: Qt's text layout, direction from the text.
QImage drawnByQt(const QString &text, double *width)
{
    QImage img = blank();
    QFont font(QString::fromLatin1(TFontMetrics::kFallbackFamily));
    font.setPixelSize(kPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(800);
    layout.endLayout();
    *width = line.naturalTextWidth();
    QPainter p(&img);
    p.setPen(Qt::black);
    layout.draw(&p, QPointF(20, 30));
    return img;
}

TCanvasFont dejaVu()
{
    TCanvasFont f;
    f.name = QString::fromLatin1(TFontMetrics::kFallbackFamily);
    f.size = 30;
    return f;
}

struct ShapedCase {
    const char *what;
    const char *text;
    bool marks = false;
};

const ShapedCase kCases[] = {
    {"Arabic", "محمد بن عبد الله سلام"},
    {"Hebrew", "שרה בת אברהם"},
    {"Arabic with marks", "مُحَمَّد", true},
    {"Latin and Arabic with a year", "Ali علي 1950"},
};

} // namespace

TEST(TextShapingTest, ArabicIsJoinedAndInVisualOrder)
{
    const TFontFace *face = TFontMetrics::instance().face(QString::fromLatin1(TFontMetrics::kFallbackFamily), 0);
    ASSERT_NE(face, nullptr);
    const QString ali = QString::fromUtf8("علي");
    ASSERT_TRUE(NeedsShaping(ali));
    EXPECT_FALSE(NeedsShaping(QString::fromUtf8("Σωκράτης Иванов 李")));
    const QList<TShapedGlyph> glyphs = ShapeText(*face, ali);
    ASSERT_EQ(glyphs.size(), 3);
    // The last letter stands on the left; the first is in its initial, joined form.
    EXPECT_EQ(glyphs.first().cluster, 2);
    EXPECT_EQ(glyphs.last().cluster, 0);
    EXPECT_NE(glyphs.last().index, face->glyph(U'ع').index);
    // Joined forms are narrower than the letters alone, and the measurer knows it.
    double plain = 0;
    for (const QChar c : ali)
        plain += face->glyph(c.unicode()).advance;
    EXPECT_LT(face->textWidth(ali, face->unitsPerEm()), plain - 1);
    // Per-character advances add up to the shaped width.
    TRecordingCanvas canvas;
    canvas.setFont(dejaVu());
    const QList<int> adv = canvas.charAdvances(ali);
    EXPECT_EQ(std::accumulate(adv.begin(), adv.end(), 0), canvas.textExtent(ali).width());
}

TEST(TextShapingTest, ScreenAndPdfDrawTheGlyphsQtsLayoutDraws)
{
    QTemporaryDir dir;
    for (const ShapedCase &c : kCases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromUtf8(c.text);
        double qtWidth = 0;
        const QList<double> reference = inkProfile(drawnByQt(text, &qtWidth));

        QImage screen = blank();
        {
            QPainter p(&screen);
            TPainterCanvas canvas(&p, 96, 96);
            canvas.setFont(dejaVu());
            canvas.textOut(20, 70, text);
            // The box the layout makes for the text is the width Qt lays it out in.
            EXPECT_NEAR(canvas.textWidthF(text), qtWidth, qtWidth * 0.015);
        }
        EXPECT_GT(correlation(inkProfile(screen), reference), 0.97);

        const QString pdfPath = dir.filePath(QStringLiteral("shaped.pdf"));
        TPrintPDF pdf;
        pdf.FileName = pdfPath;
        pdf.PageWidth = 675;
        pdf.PageHeight = 90;
        pdf.BeginDoc();
        pdf.Font.Name = QString::fromLatin1(TFontMetrics::kFallbackFamily);
        pdf.Font.Size = 30;
        pdf.TextOut(15, 52, text, 0);
        pdf.EndDoc();
        EXPECT_QPDF_OK(pdfPath);
        const QString png = dir.filePath(QStringLiteral("shaped"));
        test::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                                   QStringLiteral("-singlefile"), pdfPath, png});
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(correlation(inkProfile(page), reference), 0.95);
        // Copying gives every word as it was typed. (The reader's own guesses decide
        // where a number goes beside right-to-left words and may split words at
        // their marks: blanks and word order are its business.)
        QString copied = test::runTool(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")});
        copied.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
        const QString joined = QString(copied).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &word : text.split(u' '))
            EXPECT_TRUE(c.marks ? joined.contains(word) : copied.contains(word)) << word.toStdString() << " in "
                                                                                << copied.toStdString();
    }
}

// A long shaped text on pages that each show a part of it (moved, turned and clipped,
// as a chart cut onto paper): each page looks as with every glyph written, and the
// file holds only those near the page.
TEST(TextShapingTest, LongTextOnClippedPagesKeepsWhatShows)
{
    QString text;
    const QString words[] = {QStringLiteral("محمد"), QStringLiteral("عبد الله"), QStringLiteral("Ali 1950"),
                             QString::fromUtf8("مُحَمَّد"), QStringLiteral("سلام")};
    for (int i = 0; text.size() < 4000; ++i) text += words[i % 5] + u' ';
    constexpr float W = 600, H = 120;
    struct Page {
        float r1c1, r2c1, r1c2, r2c2, dx, dy;
    };
    const Page pages[] = {
        {1, 0, 0, 1, 0, 0},            // the start
        {1, 0, 0, 1, -13 * W, 0},      // the middle
        {2, 0, 0, 2, -9 * W, -H / 2},  // scaled
        {0.6f, 0.8f, -0.8f, 0.6f, -4 * W, -6 * W}, // turned
    };
    QTemporaryDir dir;
    auto write = [&](const QString &name, bool clip) {
        const QString path = dir.filePath(name + QStringLiteral(".pdf"));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.Compress = false;
        pdf.PageWidth = W;
        pdf.PageHeight = H;
        pdf.BeginDoc();
        for (const Page &p : pages) {
            if (&p != pages) pdf.NewPage();
            pdf.PushStack();
            if (clip) pdf.ClipRectangle(0, 0, W, H);
            pdf.CurrentTransformationMatrix(p.r1c1, p.r2c1, p.r1c2, p.r2c2, p.dx, p.dy);
            // A turned box with a clip of its own before the text, as a fan chart's on
            // the same sheet: both end with it. (Unclipped in the uncut file; it draws
            // the same.)
            pdf.PushStack();
            const float c = 0.8f, s = 0.6f, X = 60, Y = H - 40;
            pdf.CurrentTransformationMatrix(c, s, -s, c, X - X * c + Y * s, Y - X * s - Y * c);
            if (clip) pdf.ClipRectangle(40, 20, 80, 60);
            pdf.DrawRectangle(45, 25, 75, 55, 0, 0xC0C0C0);
            pdf.PopStack();
            pdf.Font.Name = QString::fromLatin1(TFontMetrics::kFallbackFamily);
            pdf.Font.Size = 30;
            pdf.TextOut(15, 70, text, 0);
            pdf.PopStack();
        }
        pdf.EndDoc();
        EXPECT_QPDF_OK(path);
        test::runTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), path, dir.filePath(name)});
        // The glyph codes written.
        qsizetype codes = 0;
        const QString written = QString::fromLatin1(test::readFile(path));
        for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("<([0-9A-F]{4})+>")).globalMatch(written))
            codes += m.capturedLength() / 4;
        return codes;
    };
    const qsizetype whole = write(QStringLiteral("whole"), false), cut = write(QStringLiteral("cut"), true);
    EXPECT_LT(cut * 4, whole);
    for (int i = 1; i <= 4; ++i) {
        const QImage a(dir.filePath(QStringLiteral("whole-%1.png").arg(i))), b(dir.filePath(QStringLiteral("cut-%1.png").arg(i)));
        ASSERT_FALSE(a.isNull()) << i;
        ASSERT_EQ(a.size(), b.size()) << i;
        int inked = 0, differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                inked += qGray(a.pixel(x, y)) < 128;
                differ += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 8;
            }
        EXPECT_GT(inked, 500) << i;
        EXPECT_EQ(differ, 0) << i;
    }
}
