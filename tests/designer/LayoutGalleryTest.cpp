// The list of layout templates behind the layout gallery, the layout manager and the
// list wizard.
#include "designer/LayoutGallery.h"
#include "templates/Layout.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
QByteArray pngOf(int size, QColor color)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A template whose body holds previews of the given ids.
QByteArray templateWith(const QList<std::pair<QString, QByteArray>> &previews)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head/><body><div class=\"indi\"/>";
    for (const auto &[id, png] : previews)
        xml += "<div class=\"preview\"><img id=\"" + id.toLatin1() + "\" alt=\"\" src=\"data:image/png;base64," +
               png.toBase64() + "\"/></div>";
    return xml + "</body></html>";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList names(const TLayoutList &l)
{
    QStringList n;
    for (const auto &i : l) n << i.name;
    return n;
}
} // namespace

TEST(LayoutGallery, ChartListBuiltInFirstThenUserFilesWithPreviews)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/Standard.ZoltChartLayout", templateWith({}));
    writeFile(d + "/aunt.ZoltChartLayout",
              templateWith({{"preview96x96", pngOf(96, Qt::blue)}, {"preview48x48", pngOf(48, Qt::red)}}));
    writeFile(d + "/broken.ZoltChartLayout", "<html><body>");              // not XML: left out
    writeFile(d + "/my.report.ZoltReportLayout", templateWith({}));         // another kind
    writeFile(d + "/Zeta.ZoltChartLayout", templateWith({{"preview48x48", "data"}})); // no PNG: picture 0

    QList<QImage> images{QImage(48, 48, QImage::Format_ARGB32), QImage(48, 48, QImage::Format_ARGB32),
                         QImage(1, 1, QImage::Format_ARGB32)};
    TLayoutList l;
    BuildListOfLayouts("ZoltChartLayout", l, 0, "48x48", images, d);

    EXPECT_EQ(names(l), QStringList({"**Standard", "*Color", "*Condensed", "*Glow", "*Hamburg by Night", "*Pinned",
                                     "*Quadra", "*Standard V1.0", "*Tahiti", "aunt", "Standard", "Zeta"}));
    // The stale third picture went; the user's red preview was appended.
    int auntImage = -1;
    for (const auto &i : l)
        if (i.name == "aunt") auntImage = i.image;
    ASSERT_GE(auntImage, 2);
    ASSERT_LT(auntImage, images.size());
    EXPECT_EQ(images[auntImage].size(), QSize(48, 48));
    EXPECT_EQ(QColor(images[auntImage].pixel(5, 5)), QColor(Qt::red));
    for (const auto &i : l)
        if (i.name == "Standard" || i.name == "Zeta") {
            EXPECT_EQ(i.image, 0) << i.name.toStdString();
        }

    BuildListOfLayouts("ZoltReportLayout", l, 7, "96x96", images, d);
    EXPECT_EQ(names(l), QStringList({"**Standard", "*Color", "*Hamburg by Night", "*Standard V1.0", "my.report"}));
    BuildListOfLayouts("booklayout", l, 0, "48x48", images, d);
    EXPECT_TRUE(l.isEmpty());
}

TEST(LayoutGallery, PreviewOfTheAskedSizeLastOneWins)
{
    const QByteArray xml = templateWith({{"preview48x48", pngOf(48, Qt::red)},
                                         {"preview96x96", pngOf(96, Qt::green)},
                                         {"preview48x48", pngOf(48, Qt::blue)}});
    EXPECT_EQ(QColor(FindLayoutPreview(xml, "48x48").pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(FindLayoutPreview(xml, "96x96").width(), 96);
    EXPECT_TRUE(FindLayoutPreview(xml, "64x64").isNull());
    EXPECT_TRUE(FindLayoutPreview("<html><body><div class=\"preview\">", "48x48").isNull());
}

TEST(LayoutGallery, ResourceNamesAndMarks)
{
    EXPECT_EQ(BuiltInLayoutResourceName("Hamburg by Night", "ZoltChartLayout"), "Hamburg_by_Night_ZoltChartLayout");
    EXPECT_EQ(BuiltInLayoutResourceName("Standard V1.0", "ZoltReportLayout"), "Standard_V1_0_ZoltReportLayout");
    EXPECT_EQ(StripBuiltInMarks("**Standard"), "Standard");
    EXPECT_EQ(StripBuiltInMarks("*Color"), "Color");
    EXPECT_EQ(StripBuiltInMarks("***x"), "*x");
    EXPECT_EQ(StripBuiltInMarks("mine"), "mine");
}

// Built-in templates carry no preview: they are drawn from their own styles.
TEST(LayoutGallery, BuiltInTemplatesGetASchematicInTheirColours)
{
    const QByteArray night = *BuiltInLayoutData("Hamburg_by_Night_ZoltChartLayout");
    const QByteArray standard = *BuiltInLayoutData("Standard_ZoltReportLayout");
    const QImage dark = LayoutSchematic(night, 48, false);
    const QImage light = LayoutSchematic(standard, 96, true);
    ASSERT_EQ(dark.size(), QSize(48, 48));
    ASSERT_EQ(light.size(), QSize(96, 96));
    // A point of the page outside the boxes: the background picture shows dark.
    EXPECT_LT(QColor(dark.pixel(6, 44)).lightness(), 100);
    EXPECT_EQ(QColor(light.pixel(10, 50)), QColor(Qt::white));
    EXPECT_TRUE(LayoutSchematic("<html><body>", 48, false).isNull());
}
