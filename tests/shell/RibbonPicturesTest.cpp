/*
 * Checks three ribbon helpers against exact results: the button picture with its colour bar, the
 * frames of the welcome animation, and the HTML that turns the end of a sentence into a link.
 * Pictures are judged by sampled pixels, by counting drawn ones or against each other, so no
 * reference images are needed.
 */
#include "shell/RibbonPictures.h"

#include <gtest/gtest.h>

TEST(RibbonPictures, FontColorBarTakesTheColour)
{
    QImage base(16, 16, QImage::Format_ARGB32);
    base.fill(QColor(10, 20, 30));
    struct Case {
        quint32 color;
        QColor bar;
    };
    // Colours are red in the low byte; none draws black; white stays visible as 254,255,255.
    for (const Case &c : {Case{0x0000FF, QColor(255, 0, 0)}, Case{0xFF0000, QColor(0, 0, 255)},
                          Case{0x1FFFFFFF, QColor(0, 0, 0)}, Case{0xFFFFFF, QColor(254, 255, 255)}}) {
        const QImage img = FontColorButtonImage(base, c.color);
        ASSERT_EQ(img.size(), QSize(16, 16));
        // Rows 12 and 15 at columns 0 and 15 are the corners of the bar; row 11, checked below, is
        // the last one above it.
        for (int y : {12, 15})
            for (int x : {0, 15}) EXPECT_EQ(img.pixelColor(x, y), c.bar) << c.color << " " << x << "," << y;
        // Above the bar the button's own picture stays.
        EXPECT_EQ(img.pixelColor(8, 11), QColor(10, 20, 30)) << c.color;
    }
    // Without a picture only the bar is drawn; the rest is clear.
    const QImage bare = FontColorButtonImage(QImage(), 0x0000FF);
    EXPECT_EQ(bare.pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(bare.pixelColor(3, 13), QColor(255, 0, 0));
}

TEST(RibbonPictures, WelcomeFramesGrowAndWrap)
{
    // Counts the pixels that are not fully clear in the top 96 rows. A frame must be at least that
    // high, since QImage::pixel needs valid coordinates.
    auto ink = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    int last = 0;
    for (int i = 0; i < 4; ++i) {
        const int now = ink(WelcomeAnimationFrame(i, QString()));
        EXPECT_GT(now, last) << "frame " << i << " adds a generation";
        last = now;
    }
    // The index wraps both ways: the frame count gives frame 0 again and -1 gives the last frame.
    EXPECT_EQ(WelcomeAnimationFrame(WelcomeFrameCount, QStringLiteral("New")),
              WelcomeAnimationFrame(0, QStringLiteral("New")));
    EXPECT_EQ(WelcomeAnimationFrame(-1, QString()), WelcomeAnimationFrame(WelcomeFrameCount - 1, QString()));
    EXPECT_NE(WelcomeAnimationFrame(0, QStringLiteral("New")), WelcomeAnimationFrame(0, QStringLiteral("Neu")));
}

TEST(RibbonPictures, MobileModeLinksItsLastWords)
{
    EXPECT_EQ(MobileModeHtml(QStringLiteral("Zolt! is running in mobile mode")),
              QStringLiteral("Zolt! is running in <a href=\"#\">mobile mode</a>"));
    // The link covers the last two words, so a text of two words or fewer lies wholly inside it,
    // with its special characters escaped.
    EXPECT_EQ(MobileModeHtml(QStringLiteral("a<b mobil")), QStringLiteral("<a href=\"#\">a&lt;b mobil</a>"));
    EXPECT_EQ(MobileModeHtml(QStringLiteral("mobil")), QStringLiteral("<a href=\"#\">mobil</a>"));
    EXPECT_EQ(MobileModeHtml(QString()), QStringLiteral("<a href=\"#\"></a>"));
}
