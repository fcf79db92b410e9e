/*
 * Checks the alpha blur and the drop shadow drawing by exact pixel values on tiny images and by
 * the calls a recording canvas has noted. The line blur is pinned first with hand-computed means.
 * The last test then uses it as the reference for the whole-image blur, so a wrong line blur would
 * make that comparison worthless. Shadow tests cover both the position handed to the canvas and
 * the pixels that come out. Sizes and radii beyond the limits must give a null image or no
 * drawing.
 */
#include "output/Canvas.h"
#include "output/ShadowFuncs.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <limits>

#include <stdexcept>
#include <vector>

using namespace zolt;

namespace
{

// Packs the alphas into pixels of one fixed colour, blurs them in place with step 1 and returns
// the new alphas. The colour check runs on each call, so a blur that touches red, green or blue
// fails here. The scratch buffer has one byte per pixel of the line.
std::vector<int> blurLine(std::vector<int> alphas, int r)
{
    std::vector<QRgb> line;
    for (int a : alphas)
        line.push_back(qRgba(1, 2, 3, a));
    std::vector<quint8> buffer(line.size());
    BlurAlphaLine(line.data(), int(line.size()), r, 1, buffer.data());
    std::vector<int> out;
    for (QRgb p : line) {
        EXPECT_EQ(qRgb(1, 2, 3), qRgb(qRed(p), qGreen(p), qBlue(p))) << "colour must stay";
        out.push_back(qAlpha(p));
    }
    return out;
}

} // namespace

TEST(ShadowFuncsTest, BlurAlphaLineMeansTheAsymmetricWindow)
{
    // The window is cut at the ends of the line and the divisor shrinks with it. With radius 1,
    // index 1 sees only indices 0 to 2, giving 255 / 3 = 85, while index 2 sees 0 to 3, giving 255
    // / 4 = 63.
    struct Case {
        std::vector<int> in;
        int r;
        std::vector<int> out;
    } cases[] = {
        // Radius 0 averages each value with its predecessor.
        {{0, 0, 255, 0, 0}, 0, {0, 0, 127, 127, 0}},
        // Window i - r - 1 .. i + r, truncated means.
        {{0, 0, 255, 0, 0}, 1, {0, 85, 63, 63, 85}},
        // A radius not smaller than the line is limited to the line's length - 1.
        {{30, 60, 90}, 10, {60, 60, 60}},
        {{200}, 5, {200}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.out, blurLine(c.in, c.r)) << "radius " << c.r;
}

TEST(ShadowFuncsTest, BlurAlphaRunsColumnsFromTheBottomUp)
{
    QImage img(1, 3, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));
    img.setPixel(0, 1, qRgba(0, 0, 0, 0));
    img.setPixel(0, 2, qRgba(0, 0, 0, 0));
    // The row pass changes nothing, as each row has a single pixel. A downward column pass would
    // leave 255 at the top and put 127 in the middle.
    BlurAlpha(img, 0.4f); // rounds to 0
    // Walking upward, the top pixel is averaged with the one below it.
    EXPECT_EQ(127, qAlpha(img.pixel(0, 0)));
    EXPECT_EQ(0, qAlpha(img.pixel(0, 1)));
    EXPECT_EQ(0, qAlpha(img.pixel(0, 2)));
}

TEST(ShadowFuncsTest, BlurAlphaRefusesBitmapsOtherThan32Bit)
{
    QImage img(4, 4, QImage::Format_RGB888);
    try {
        BlurAlpha(img, 1);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ("Alpha blurring only works for 32-bit bitmaps", e.what());
    }
    QImage line(5, 1, QImage::Format_ARGB32);
    line.fill(qRgba(0, 0, 0, 90));
    EXPECT_NO_THROW(BlurAlpha(line, 1e30f)); // radius limited to the line
    EXPECT_EQ(90, qAlpha(line.pixel(2, 0)));
}

TEST(ShadowFuncsTest, DropShadowMarginAndPlacement)
{
    // The margin is added on each side: with margin 8, x is 10 - 8 = 2 and the width 10 + 2 * 8 =
    // 26. Opacity 0.5 arrives as alpha 128.
    struct Case {
        float blur;
        QString call;
    } cases[] = {
        {0.0f, QStringLiteral("image 8 18 14x14 alpha 128")}, // margin 2
        {3.0f, QStringLiteral("image 2 12 26x26 alpha 128")}, // margin 8
    };
    for (const Case &c : cases) {
        TRecordingCanvas canvas;
        DrawDropShadow(canvas, 10, 20, 10, 10, nullptr, 0.5f, c.blur, clBlack);
        ASSERT_EQ(1, canvas.calls.size());
        EXPECT_EQ(c.call, canvas.calls[0]);
    }
}

TEST(ShadowFuncsTest, ShadowMaskIsTheShapeInColourAndBlurSoftensIt)
{
    QImage target(30, 30, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        TPainterCanvas canvas(&p, 96, 96);
        DrawDropShadow(canvas, 10, 10, 10, 10, nullptr, 1.0f, 0, FromRgb(255, 0, 0));
    }
    EXPECT_EQ(qRgb(255, 0, 0), target.pixel(15, 15));
    EXPECT_EQ(qRgb(255, 255, 255), target.pixel(5, 5));

    // With margin 8 the shape starts at column 8, so column 6 is outside it and gains alpha only
    // through the blur, while column 8 loses some.
    const QImage sharp = CreateShadowMask(10, 10, 8, nullptr, 0);
    const QImage soft = CreateShadowMask(10, 10, 8, nullptr, 3);
    EXPECT_EQ(0, qAlpha(sharp.pixel(6, 12)));
    EXPECT_GT(qAlpha(soft.pixel(6, 12)), 0);
    EXPECT_LT(qAlpha(soft.pixel(8, 12)), 255);
}

TEST(ShadowFuncsTest, ComposedBitmapsStayWithinTheirLimit)
{
    EXPECT_TRUE(CreateShadowMask(5000, 5000, 10, nullptr, 2).isNull());
    EXPECT_TRUE(CreateFilledBitmap(0, 10, clBlack).isNull());
    EXPECT_TRUE(CreateFilledBitmap(-5, 10, clBlack).isNull());
    TRecordingCanvas canvas;
    // Neither an oversized shape nor an infinite blur may reach the canvas.
    DrawDropShadow(canvas, 0, 0, 100000, 100000, nullptr, 0.5f, 2, clBlack);
    DrawDropShadow(canvas, 0, 0, 10, 10, nullptr, 0.5f, std::numeric_limits<float>::infinity(), clBlack);
    EXPECT_TRUE(canvas.calls.isEmpty());
}

TEST(ShadowFuncsTest, AlphaRoutines)
{
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(10, 20, 200, 7));
    img.setPixel(1, 0, qRgba(10, 20, 0, 255));
    // The routines work in place, so the copy is renewed from the source before each conversion.
    // Inverted blue gives 255 - 200 = 55, and inverted alpha 255 - 7 = 248.
    QImage a = img;
    AlphaFromBlue(a);
    EXPECT_EQ(200, qAlpha(a.pixel(0, 0)));
    a = img;
    AlphaFromInvertedBlue(a);
    EXPECT_EQ(55, qAlpha(a.pixel(0, 0)));
    EXPECT_EQ(255, qAlpha(a.pixel(1, 0)));
    a = img;
    InvertAlpha(a);
    EXPECT_EQ(248, qAlpha(a.pixel(0, 0)));
    SetAlphaOpaque(a);
    EXPECT_EQ(255, qAlpha(a.pixel(0, 0)));
    const QImage grey = AlphaToGrayBitmap(img);
    ASSERT_EQ(QImage::Format_Grayscale8, grey.format());
    EXPECT_EQ(7, grey.constScanLine(0)[0]);
    EXPECT_EQ(255, grey.constScanLine(0)[1]);
}

TEST(ShadowFuncsTest, BlurAlphaIsTheLineBlurOverRowsThenColumnsUpward)
{
    // The fixed seed makes a failure repeatable. Radius 20 exceeds each tested dimension and so
    // also covers the radius limit.
    QRandomGenerator rng(5104);
    for (QSize size : {QSize(7, 5), QSize(1, 9), QSize(12, 1), QSize(16, 11)}) {
        for (int r : {0, 1, 3, 20}) {
            QImage img(size, QImage::Format_ARGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    img.setPixel(x, y, qRgba(x, y, 7, int(rng.bounded(256))));
            QImage expected = img;
            std::vector<quint8> buffer(64);
            for (int y = 0; y < size.height(); ++y)
                BlurAlphaLine(reinterpret_cast<QRgb *>(expected.scanLine(y)), size.width(), r, 1, buffer.data());
            // The step counts pixels, not bytes, hence the division by 4. It is negative because
            // each column starts in the bottom row.
            const std::ptrdiff_t up = -std::ptrdiff_t(expected.bytesPerLine() / 4);
            for (int x = 0; x < size.width(); ++x)
                BlurAlphaLine(reinterpret_cast<QRgb *>(expected.scanLine(size.height() - 1)) + x, size.height(), r,
                              up, buffer.data());
            BlurAlpha(img, float(r));
            EXPECT_EQ(expected, img) << size.width() << "x" << size.height() << " radius " << r;
        }
    }
}
