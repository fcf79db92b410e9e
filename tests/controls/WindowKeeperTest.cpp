#include "controls/ReadableColors.h"
#include "controls/WindowKeeper.h"

#include <QPalette>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(WindowKeeperTest, RectanglesAreFittedIntoTheScreenArea)
{
    const QRect area(0, 0, 1280, 1000);
    struct Case {
        const char *what;
        QRect rect, fitted;
    };
    const Case cases[] = {
        {"inside stays", {100, 100, 640, 520}, {100, 100, 640, 520}},
        {"below the bottom moves up", {100, 700, 640, 520}, {100, 480, 640, 520}},
        {"right of the screen moves left", {1000, 10, 640, 520}, {640, 10, 640, 520}},
        {"above and left moves in", {-50, -30, 640, 520}, {0, 0, 640, 520}},
        {"taller than the screen gets its height", {10, 200, 640, 1300}, {10, 0, 640, 1000}},
        {"wider than the screen gets its width", {-400, 0, 2000, 300}, {0, 0, 1280, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitRectIntoArea(c.rect, area), c.fitted);
    }
    // A second screen to the right, with a panel at its top.
    EXPECT_EQ(FitRectIntoArea({1200, 0, 400, 300}, {1280, 30, 1920, 1050}), QRect(1280, 30, 400, 300));
}

TEST(WindowKeeperTest, SelectedRowsKeepEveryTextReadable)
{
    const QColor blue(48, 140, 198); // a common selection colour, too light for white text
    QPalette palette;
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    MakeSelectionReadable(palette);
    const QColor selection = palette.color(QPalette::Active, QPalette::Highlight);
    EXPECT_GE(ContrastRatio(Qt::white, selection), MinimumTextContrast);
    EXPECT_GE(ContrastRatio(Qt::white, palette.color(QPalette::Inactive, QPalette::Highlight)), MinimumTextContrast);
    EXPECT_EQ(selection.hue(), blue.hue());

    // Grey life dates, a red uncertain link, a dark red mark: each readable on the selection.
    const QString html = QStringLiteral("<span style=\"color:#ff0000\">Jones, Hans <font color=\"#808080\">(1900-1980)</font>"
                                        "<font color=\"#800000\">?</font></span>");
    const QString readable = HtmlReadableOn(html, Qt::white, selection);
    static const QRegularExpression colour(QStringLiteral(R"(color\s*[:=]\s*"?(#[0-9a-f]{6}))"));
    int colours = 0;
    for (auto it = colour.globalMatch(readable); it.hasNext(); ++colours) {
        const QColor c = QColor::fromString(it.next().captured(1));
        EXPECT_GE(ContrastRatio(c, selection), MinimumTextContrast) << c.name().toStdString();
    }
    EXPECT_EQ(colours, 4); // the row's own ink and the three colours of the html
    EXPECT_TRUE(readable.contains(QStringLiteral("Jones, Hans")));
    EXPECT_TRUE(readable.contains(QStringLiteral("(1900-1980)")));

    // Readable colours stay as they are; white and black are the limits.
    EXPECT_EQ(ReadableOn(Qt::white, QColor(0, 0, 128)), QColor(Qt::white));
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_GE(ContrastRatio(ReadableOn(QColor(128, 128, 128), QColor(128, 128, 128)), QColor(128, 128, 128)),
              MinimumTextContrast);
}
