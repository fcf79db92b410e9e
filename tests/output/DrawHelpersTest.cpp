/*
 * Checks the drawing helpers in two ways. Where colours matter, a helper paints through
 * TPainterCanvas into a QImage and single pixels are sampled; where the calls themselves matter,
 * TRecordingCanvas logs each one as a line of text that the test compares or takes apart. The
 * gradient tests share one image builder and two colour predicates, while the other tests set up
 * their own canvas.
 */
#include "output/DrawHelpers.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace zolt;

namespace
{

// TColor keeps red in its low byte, the reverse of QRgb, so 0x0000FF is red here.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;
// Mid grey fails both colour predicates, as 128 is neither above 190 nor below 65, so an unpainted
// pixel can't pass for either end of the gradient.
const QRgb kGround = qRgb(128, 128, 128);

QImage gradientImage(double x, double y, double dx, double dy, double r, double g, int size = 120)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(kGround);
    QPainter p(&img);
    TPainterCanvas canvas(&p, 96, 96);
    DrawLinearGradient(canvas, kRed, x, y, dx, dy, r, g, kBlue);
    return img;
}

// Mostly colour 1 (red) or mostly colour 2 (blue).
bool isRedSide(QRgb p) { return qRed(p) > 190 && qBlue(p) < 65; }
bool isBlueSide(QRgb p) { return qBlue(p) > 190 && qRed(p) < 65; }

} // namespace

TEST(DrawHelpersTest, PositionMarkIsFiveLinesRoundTheRoundedPoint)
{
    TRecordingCanvas canvas;
    DrawPositionMark(canvas, 10.4, 19.6);
    // 10.4 rounds to 10 and 19.6 to 20, so the mark reaches two units each way: x from 8 to 12, y
    // from 18 to 22.
    EXPECT_EQ(QStringList({"line 8 18 12 18", "line 8 19 12 19", "line 8 20 12 20", "line 8 21 12 21",
                           "line 8 22 12 22"}),
              canvas.calls);
}

TEST(DrawHelpersTest, GradientEdgesOfAnUnrotatedBox)
{
    // The box spans 10 to 110, so these points lie just inside its edges, where the blend is still
    // close to a pure end colour.
    const QPoint top(60, 11), bottom(60, 108), left(11, 60), right(108, 60);
    const QPoint tl(12, 12), tr(107, 12), bl(12, 107), br(107, 107);
    // c1 must be red and c2 blue. The red end moves clockwise as g grows; -45 and 450 check that
    // angles outside 0 to 360 wrap round.
    struct Case {
        double g;
        QPoint c1, c2;
    } cases[] = {
        {0, top, bottom}, {180, bottom, top},  {90, right, left}, {270, left, right},
        {45, tr, bl},     {135, br, tl},       {-45, tl, br},     {360 + 90, right, left},
    };
    for (const Case &c : cases) {
        const QImage img = gradientImage(10, 10, 100, 100, 0, c.g);
        EXPECT_TRUE(isRedSide(img.pixel(c.c1))) << "angle " << c.g;
        EXPECT_TRUE(isBlueSide(img.pixel(c.c2))) << "angle " << c.g;
        EXPECT_EQ(kGround, img.pixel(5, 5)) << "outside, angle " << c.g;
        EXPECT_EQ(kGround, img.pixel(114, 114)) << "outside, angle " << c.g;
    }
}

TEST(DrawHelpersTest, GradientOfARotatedBoxRunsAlongItsFirstSide)
{
    // Rectangle angle 30, gradient angle 0: lines of equal colour parallel to the
    // first side, colour 1 towards that side.
    const double x = 20, y = 70, dx = 80, dy = 40, a = 30 * M_PI / 180;
    const QImage img = gradientImage(x, y, dx, dy, 30, 0, 140);
    // Maps t along the first side and d into the box to a pixel. Image y grows downwards, hence
    // the minus sign: at(20, 6) is 20 + 17.3 + 3 and 70 - 10 + 5.2, pixel (40, 65).
    auto at = [&](double t, double d) {
        return img.pixel(int(std::lround(x + std::cos(a) * t + std::sin(a) * d)),
                         int(std::lround(y - std::sin(a) * t + std::cos(a) * d)));
    };
    // One pixel of depth is about 255 / 40, or 6 levels, so a tolerance of 10 absorbs the rounding
    // to whole pixels.
    for (double d : {6.0, 20.0, 34.0}) {
        const QRgb p1 = at(20, d), p2 = at(60, d);
        EXPECT_NEAR(qRed(p1), qRed(p2), 10) << "depth " << d;
        EXPECT_NEAR(qBlue(p1), qBlue(p2), 10) << "depth " << d;
    }
    EXPECT_GT(qRed(at(40, 4)), qRed(at(40, 20)));
    EXPECT_GT(qRed(at(40, 20)), qRed(at(40, 36)));
    EXPECT_EQ(kGround, img.pixel(5, 5));
}

// Degenerate boxes and angles draw a few lines inside the box, or nothing; every
// clip set is cleared again.
TEST(DrawHelpersTest, GradientSurvivesDegenerateInput)
{
    struct Drawn {
        int lines = 0, clips = 0, clears = 0;
        bool inside = true;
    };
    auto draw = [](double x, double dx, double dy, double r, double g) {
        TRecordingCanvas canvas;
        DrawLinearGradient(canvas, kRed, x, 0, dx, dy, r, g, kBlue);
        Drawn d;
        for (const QString &call : canvas.calls) {
            const QStringList w = call.split(u' ');
            if (w[0] == u"line") {
                ++d.lines;
                // The words after the name are coordinates; 12 leaves a small margin round the
                // largest box, which is 10 wide.
                for (int i = 1; i < w.size(); ++i)
                    d.inside = d.inside && std::abs(w[i].toInt()) <= 12;
            }
            d.clips += w[0] == u"clip";
            d.clears += w[0] == u"noclip";
        }
        return d;
    };
    // The huge angles don't fit an int, and NaN makes every ordered comparison false.
    for (double g : {0.0, 30.0, 90.0, 1e300, -1e18, std::nan("")}) {
        const Drawn empty = draw(0, 0, 0, 0, g);
        EXPECT_LE(empty.lines, 2) << g;
        EXPECT_TRUE(empty.inside) << g;
        EXPECT_EQ(empty.clips, empty.clears) << g;
        const Drawn thin = draw(0, 10, 0.1, 17, g);
        EXPECT_LE(thin.lines, 24) << g;
        EXPECT_TRUE(thin.inside) << g;
        EXPECT_EQ(thin.clips, thin.clears) << g;
        // A NaN position must stop the drawing before any line or clip is issued.
        const Drawn nan = draw(std::nan(""), 10, 10, 0, g);
        EXPECT_EQ(nan.lines + nan.clips, 0) << g;
    }
}

TEST(DrawHelpersTest, SelectionLabelNeedsCaptionAndZoom)
{
    auto draw = [](const QString &caption, TCaptionOrientation o, double zoom) {
        QImage img(300, 200, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TPainterCanvas canvas(&p, 96, 96);
        DrawSelectionMarker(canvas, caption, o, 20, 20, 40, 20, 3, 3, 0, zoom);
        p.end();
        int marked = 0; // label ground or text above the outline
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 300; ++x)
                marked += img.pixel(x, y) != qRgb(255, 255, 255);
        return marked;
    };
    const int withLabel = draw(QStringLiteral("Person"), coTop, 1);
    // Counts are compared with each other, not with fixed numbers, because text pixels depend on
    // the font.
    EXPECT_GT(withLabel, draw(QStringLiteral("Person"), coTop, 0.25));
    EXPECT_GT(withLabel, draw(QString(), coTop, 1));

    auto width = [](TCaptionOrientation o) {
        TRecordingCanvas canvas;
        DrawSelectionMarker(canvas, QStringLiteral("Person"), o, 20, 20, 40, 20, 3, 3, 0, 1);
        for (const QString &c : canvas.calls)
            if (c.startsWith(QLatin1String("image")))
                return c.section(QLatin1Char(' '), 3, 3).section(QLatin1Char('x'), 0, 0).toInt();
        return -1;
    };
    EXPECT_GT(width(coRight), width(coLeft));
    // Also rules out the -1 returned when no image was drawn, which the comparison above would let
    // through for coLeft.
    EXPECT_GT(width(coLeft), 0);
}
