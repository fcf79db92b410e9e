/*
 * Tests the two canvases that drawing code can be pointed at, and the pictures drawn on them.
 * TRecordingCanvas turns calls into text lines that are compared as strings, and it also measures
 * text at a given resolution. TPainterCanvas draws through a QPainter into a QImage, whose pixels
 * are then read back. In those tests the painter lives in an inner block, so that drawing has
 * ended before the image is examined.
 */
#include "output/Canvas.h"
#include "output/Picture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

// One row of the recording test: what to draw, and the lines that must appear in calls, in that
// order.
struct RecordCase {
    const char *what;
    std::function<void(TCanvas &)> draw;
    QStringList expected;
};

TEST(CanvasTest, RecordingCanvasWritesEveryCall)
{
    TCanvasFont font;
    font.name = QStringLiteral("Arial");
    font.size = 12;
    font.style = fsBold | fsUnderline;
    // Three different bytes, so a swap of red and blue would show in the expected text 123456.
    font.color = FromRgb(0x12, 0x34, 0x56);
    font.orientation = 900;
    const QList<int> adv{5, 6, 7};
    // Setting a position writes no line of its own: moveTo 1 2 only shows as the start of the next
    // line, and each lineTo starts where the last one ended. The lambdas hold font and adv by
    // reference, so both must outlive the table.
    const RecordCase cases[] = {
        {"pen and brush", [](TCanvas &c) { c.setPen(FromRgb(255, 0, 0), 3); c.setBrush(clNone, TBrushStyle::Clear); },
         {"pen FF0000 3 solid", "brush none clear"}},
        {"font", [&](TCanvas &c) { c.setFont(font); }, {"font Arial 12 [BU] 123456 900"}},
        {"move and line", [](TCanvas &c) { c.moveTo(1, 2); c.lineTo(5, 2); c.lineTo(5, 9); },
         {"line 1 2 5 2", "line 5 2 5 9"}},
        {"shapes", [](TCanvas &c) {
             // The ellipse below has a QRect made from two corner points, which Qt counts as
             // inside: 1 to 9 is 9 wide and 1 to 5 is 5 high. The record gives the edges just
             // outside, hence 10 and 6.
             c.polygon(QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(2, 3)}));
             c.ellipse(QRect(QPoint(1, 1), QPoint(9, 5)));
             c.arc(QRect(0, 0, 10, 10), QPoint(10, 5), QPoint(5, 0));
         },
         {"polygon 0 0,4 0,2 3", "ellipse 1 1 10 6", "arc 0 0 10 10 from 10 5 to 5 0"}},
        {"text with advances", [&](TCanvas &c) { c.textOut(3, 20, QStringLiteral("abc"), &adv); },
         {"text 3 20 \"abc\" advances 5,6,7"}},
        {"clip and pictures", [](TCanvas &c) {
             c.setClipPolygon(QPolygon({QPoint(0, 0), QPoint(8, 0), QPoint(0, 8)}));
             // The pixels are left unset, since only the size goes into the record.
             QImage img(4, 2, QImage::Format_ARGB32);
             c.drawPicture(TPicture::fromImage(img), QPointF(0, 0), QPointF(4, 0), QPointF(0, 2));
             c.drawImage(1, 2, img, 128);
             c.clearClip();
         },
         {"clip 0 0,8 0,0 8", "picture 4x2 0 0, 4 0, 0 2", "image 1 2 4x2 alpha 128", "noclip"}},
    };
    for (const auto &tc : cases) {
        // A new canvas for each row, so that no calls or pen position carry over from the one
        // before.
        TRecordingCanvas canvas;
        tc.draw(canvas);
        EXPECT_EQ(canvas.calls, tc.expected) << tc.what;
    }
}

TEST(CanvasTest, MeasuredWidthsAgreeInMillimetresAcrossResolutions)
{
    const QString text = QStringLiteral("Johann Sebastian Müller (1685–1750)");
    for (const char *family : {"Arial", "Times New Roman", "DejaVu Sans"}) {
        TRecordingCanvas screen(96, 96), printer(600, 600);
        TCanvasFont f;
        f.name = QString::fromLatin1(family);
        f.size = 10;
        screen.setFont(f);
        printer.setFont(f);
        const double mm96 = screen.textExtent(text).width() * 25.4 / 96;
        const double mm600 = printer.textExtent(text).width() * 25.4 / 600;
        // The tolerance is one pixel of the 96 dpi canvas, about 0.26 mm.
        EXPECT_NEAR(mm96, mm600, 25.4 / 96) << family;
        // The advances add up to the extent, character by character.
        const QList<int> adv = printer.charAdvances(text);
        int sum = 0;
        for (int a : adv)
            sum += a;
        EXPECT_EQ(sum, printer.textExtent(text).width()) << family;
    }
}

// Right-most column holding any ink; -1 when none.
int lastInkColumn(const QImage &img)
{
    // Searches columns from the right and stops at the first dark enough pixel. Values of 224 and
    // above count as paper, so the faint fringe of smoothed letters does not move the result.
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 224)
                return x;
    return -1;
}

TEST(CanvasTest, DrawnTextIsAsWideAsMeasuredAtEveryZoom)
{
    // A letter drawn after the text and the same letter drawn alone at the
    // measured width must end in the same column.
    const QString text = QStringLiteral("Wilhelmine Friederike, geb. Ölschläger");
    for (double zoom : {0.5, 1.0, 4.0}) {
        for (const char *family : {"Arial", "Times New Roman"}) {
            // Zoom changes the resolution only, to 48, 96 and 384 dpi; the font size stays 10.
            const double dpi = 96 * zoom;
            QImage img(int(900 * zoom) + 40, int(40 * zoom) + 10, QImage::Format_RGB32);
            TCanvasFont f;
            f.name = QString::fromLatin1(family);
            f.size = 10;
            img.fill(Qt::white);
            double measured = 0;
            {
                QPainter p(&img);
                TPainterCanvas c(&p, dpi, dpi);
                c.setFont(f);
                c.textOut(5, int(20 * zoom), text + QStringLiteral("H"));
                measured = c.textWidthF(text);
            }
            QImage bar(img.size(), QImage::Format_RGB32);
            bar.fill(Qt::white);
            {
                QPainter p(&bar);
                TPainterCanvas c(&p, dpi, dpi);
                c.setFont(f);
                // The fractional width is rounded once, here, to a whole starting pixel. That is
                // why the columns compared below may differ by 1.
                c.textOut(5 + int(std::lround(measured)), int(20 * zoom), QStringLiteral("H"));
            }
            const int expected = lastInkColumn(bar);
            // Without this check two empty images would both give -1 and pass as equal.
            ASSERT_GE(expected, 0);
            const int drawn = lastInkColumn(img);
            EXPECT_NEAR(drawn, expected, 1) << family << " zoom " << zoom;
        }
    }
}

TEST(CanvasTest, ShapesCoverTheirPixelsWithoutEndPoints)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TPainterCanvas c(&p, 96, 96);
        c.setPen(clBlack, 1);
        c.moveTo(2, 1);
        c.lineTo(8, 1);                    // pixels 2..7
        c.setBrush(FromRgb(255, 0, 0));
        c.setPen(FromRgb(255, 0, 0), 1);
        c.rectangle(QRect(2, 4, 7, 5)); // pixels 2..8 by 4..8
        // The clip is a square from 12 to 16 and the fill below covers 10 to 19 both ways. So
        // 13,13 turns blue, while 11,11 and 17,17 lie in the fill but outside the clip and stay
        // white.
        c.setClipPolygon(QPolygon({QPoint(12, 12), QPoint(16, 12), QPoint(16, 16), QPoint(12, 16)}));
        c.fillRect(QRect(10, 10, 10, 10), FromRgb(0, 0, 255));
        c.clearClip();
    }
    EXPECT_EQ(qGray(img.pixel(2, 1)), 0);
    EXPECT_EQ(qGray(img.pixel(7, 1)), 0);
    EXPECT_EQ(img.pixel(8, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(2, 4), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(9, 9), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 6), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(13, 13), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(11, 11), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(17, 17), qRgb(255, 255, 255));
}

TEST(CanvasTest, PicturesAndImagesBlendOntoTheCanvas)
{
    // Only the left half is painted; the right half stays transparent and must let the white
    // canvas show through.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect x='0' y='0' width='5' height='10' fill='#000'/></svg>";
    const TPicture pic = TPicture::fromData(svg);
    ASSERT_EQ(pic.kind(), TPicture::Kind::Vector);
    EXPECT_TRUE(pic.isTransparent());
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TPainterCanvas c(&p, 96, 96);
        // Turned by 90 degrees counter-clockwise: the painted left half lands at the bottom.
        c.drawPicture(pic, QPointF(0, 20), QPointF(0, 0), QPointF(20, 20));
        QImage half(10, 10, QImage::Format_ARGB32);
        half.fill(QColor(0, 0, 0, 255));
        c.drawImage(25, 5, half, 128);
    }
    // The three points place the picture's top left, top right and bottom left corners. Its x axis
    // runs from y 20 up to y 0, so the black half covers y 10 to 20 and the clear half y 0 to 10.
    EXPECT_EQ(qGray(img.pixel(10, 16)), 0);
    EXPECT_EQ(qGray(img.pixel(10, 3)), 255);
    // Opaque black at alpha 128 over white leaves 255 - 128 = 127, with 2 levels allowed for
    // rounding.
    EXPECT_NEAR(qGray(img.pixel(30, 10)), 127, 2);
}

TEST(CanvasTest, RasterLimitsKeepTheAspect)
{
    // Small sizes pass unchanged. The third row is cut to 5000 on its long side: 1181 * 5000 /
    // 23622 is about 250. The second ends at 4000 by 2000, below that edge, so the side length is
    // not the only limit. Zero and negative sizes become 1.
    struct Case {
        qint64 w, h;
        QSize expected;
    } const cases[] = {
        {1181, 591, QSize(1181, 591)},
        {11811, 5906, QSize(4000, 2000)},
        {23622, 1181, QSize(5000, 250)},
        {100, 20000, QSize(25, 5000)},
        {0, -5, QSize(1, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CapRasterSize(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(CanvasTest, OversizedOrBrokenPicturesAreRefusedWithAMessage)
{
    QString error;
    EXPECT_TRUE(TPicture::fromData("not a picture", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // A PNG header that claims 6000 x 10 pixels.
    QImage wide(6000, 10, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        wide.save(&b, "PNG");
    }
    // Cleared so that the text checked below can only come from the second load.
    error.clear();
    EXPECT_TRUE(TPicture::fromData(png, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
}

} // namespace
