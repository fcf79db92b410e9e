// Media kinds and thumbnails.

#include "records/QuorMediaFuncs.h"

#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Case does not matter and one leading dot is dropped. A second dot or a trailing space makes the
// extension unknown, and unknown or empty ones count as mkOther.
TEST(MediaKindTest, ExtensionsAndFormats)
{
    struct Case {
        const char *ext;
        int kind;
    };
    const Case cases[] = {
        {".jpg", mkPicture}, {"jpg", mkPicture},  {"JPG", mkPicture},   {".JPEG", mkPicture}, {"png", mkPicture},
        {"Emf", mkPicture},  {"wmf", mkPicture},  {"bmp", mkPicture},   {"mp3", mkSound},     {"WAV", mkSound},
        {"wmv", mkVideo},    {".avi", mkVideo},   {"URL", mkLink},      {"url", mkLink},      {"doc", mkOther},
        {"odt", mkOther},    {"", mkOther},       {".", mkOther},       {"..jpg", mkOther},   {"jpg ", mkOther},
    };
    // The quotes in the message make the empty extension and the trailing space visible.
    for (const Case &c : cases)
        EXPECT_EQ(GetMediaKind(QString::fromLatin1(c.ext)), c.kind) << '"' << c.ext << '"';
}

namespace
{

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Compares exactly, so it suits only flat areas without blended edges. An image of width 0 would
// pass, which is why the size is asserted first where it matters.
bool RowIs(const QImage &image, int y, QRgb colour)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}

bool ColumnIs(const QImage &image, int x, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}

// qRgb sets alpha to 255, as QImage::pixel does for an image without alpha, so the colours can be
// compared directly.
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);

} // namespace

TEST(ThumbnailTest, PictureFittedAndCentredOnWhite)
{
    // 200 × 100 goes into 192 × 96 inside 192 × 192 with its top at 48: rows 12 to 35.
    const QImage wide = MakeThumbnailFromPicture(Solid(200, 100, Red), 48, 48);
    // The row numbers below mean something only in a thumbnail of this size.
    ASSERT_EQ(wide.size(), QSize(48, 48));
    EXPECT_TRUE(RowIs(wide, 11, White));
    EXPECT_TRUE(RowIs(wide, 12, Red));
    EXPECT_TRUE(RowIs(wide, 35, Red));
    EXPECT_TRUE(RowIs(wide, 36, White));

    // The same case turned by 90 degrees: the margins are now left and right, with the picture in
    // columns 12 to 35.
    const QImage tall = MakeThumbnailFromPicture(Solid(100, 200, Red), 48, 48);
    EXPECT_TRUE(ColumnIs(tall, 11, White));
    EXPECT_TRUE(ColumnIs(tall, 12, Red));
    EXPECT_TRUE(ColumnIs(tall, 35, Red));
    EXPECT_TRUE(ColumnIs(tall, 36, White));

    // A missing picture or a width of 0 gives a null image.
    EXPECT_TRUE(MakeThumbnailFromPicture(QImage(), 48, 48).isNull());
    EXPECT_TRUE(MakeThumbnailFromPicture(Solid(10, 10, Red), 0, 48).isNull());
}

TEST(ThumbnailTest, EveryPixelIsTheMeanOfItsBlockRoundedDown)
{
    // One bright pixel in every 4 × 4 block of an exactly fitting picture.
    QImage picture = Solid(192, 192, qRgb(0, 0, 0));
    // The bright pixel lies off the block's corner, so taking one corner pixel instead of the mean
    // would give black.
    for (int y = 0; y < 192; y += 4)
        for (int x = 0; x < 192; x += 4)
            picture.setPixel(x + 1, y + 2, qRgb(255, 31, 17));
    const QImage thumb = MakeThumbnailFromPicture(picture, 48, 48);
    // With 15 black pixels in the block, 255 / 16 = 15.9, 31 / 16 = 1.9 and 17 / 16 = 1.06 become
    // 15, 1 and 1; rounding to nearest would give 16, 2 and 1.
    for (const QPoint p : {QPoint(0, 0), QPoint(47, 47), QPoint(13, 30)})
        EXPECT_EQ(thumb.pixel(p), qRgb(15, 1, 1)) << p.x() << "," << p.y();
}

class MediumThumbnailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tree = new TFamTree;
        SetCurrentTree(tree);
        // Only the folder of this name matters here: relative media names are resolved against it,
        // and no test writes the file.
        tree->GEDfilename = dir.filePath(QStringLiteral("family.ged"));
    }
    // Also runs when SetUp stops at its first check; tree is still null then and the delete does
    // nothing.
    void TearDown() override { delete tree; }

    TMultimedia *Medium(const QString &filename, const QString &format)
    {
        auto *m = new TMultimedia;
        m->filename = filename;
        m->format = format;
        return m;
    }
    // Returns the full path. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function
    // that returns a value. The file is closed when f goes out of scope.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
    TFamTree *tree = nullptr;
};

TEST_F(MediumThumbnailTest, MadeOnceAndCachedAsBottomUpRows)
{
    // The same shape as in the picture test, so red again covers rows 12 to 35.
    ASSERT_TRUE(Solid(200, 100, Red).save(dir.filePath(QStringLiteral("wide.png"))));
    // Without a folder the file lies beside the GEDCOM file.
    TMultimedia *m = Medium(QStringLiteral("wide.png"), QStringLiteral("PNG"));
    const QImage thumb = MakeMediumThumbnail(*m, 48, 48);
    ASSERT_EQ(thumb.size(), QSize(48, 48));
    EXPECT_TRUE(RowIs(thumb, 12, Red));
    // A row has 48 * 3 = 144 bytes, already a multiple of 4, so there is no padding.
    ASSERT_EQ(m->thumbnail.size(), 48 * 48 * 3);
    // The last row of the picture comes first, blue before red.
    EXPECT_EQ(m->thumbnail.left(3), QByteArray("\xFF\xFF\xFF", 3));
    // Row 20 from the top is row 27 from the bottom and starts at byte 144 * 27 = 3888. It lies in
    // the red band.
    EXPECT_EQ(m->thumbnail.mid(144 * (47 - 20), 3), QByteArray("\x00\x00\xFF", 3));

    // The cache survives the file.
    QFile::remove(dir.filePath(QStringLiteral("wide.png")));
    // With the file gone, an equal picture can only come from m->thumbnail.
    EXPECT_EQ(MakeMediumThumbnail(*m, 48, 48), thumb);
    // Rows of another width are padded to 4 bytes; a cache of another size is not used.
    EXPECT_TRUE(MakeMediumThumbnail(*m, 10, 10).isNull());
}

TEST_F(MediumThumbnailTest, NoThumbnailForWhatIsNoPicture)
{
    // Begins like a JPEG file, but no picture follows.
    const QString garbage = Write(QStringLiteral("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16));
    // The first half of a real PNG: it starts correctly and ends too early.
    const QString cut = Write(QStringLiteral("cut.png"), [] {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        Solid(64, 64, Red).save(&b, "PNG");
        return png.left(png.size() / 2);
    }());
    // A valid picture on disk, so the missing thumbnail must come from the EMF format and not from
    // a failed decoding.
    ASSERT_TRUE(Solid(8, 8, Red).save(dir.filePath(QStringLiteral("picture.emf.png"))));
    struct Case {
        const char *what;
        QString filename;
        QString format;
    };
    const Case cases[] = {
        {"link", QStringLiteral("https://example.org/a.jpg"), QStringLiteral("URL")},
        {"metafile", dir.filePath(QStringLiteral("picture.emf.png")), QStringLiteral("EMF")},
        {"missing file", dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("JPG")},
        {"not decodable", garbage, QStringLiteral("JPG")},
        {"cut short", cut, QStringLiteral("PNG")},
        {"a folder", dir.path() + u'/', QStringLiteral("JPG")},
    };
    for (const Case &c : cases) {
        TMultimedia *m = Medium(c.filename, c.format);
        // A failed attempt must also leave the cache empty, or a later call could take it for a
        // thumbnail.
        EXPECT_TRUE(MakeMediumThumbnail(*m, 48, 48).isNull()) << c.what;
        EXPECT_TRUE(m->thumbnail.isEmpty()) << c.what;
    }
}

// An absolute name stays as it is, a relative one is joined to the folder of GEDfilename, and
// backslashes become slashes.
TEST_F(MediumThumbnailTest, FileNames)
{
    struct Case {
        QString stored;
        QString full;
    };
    const Case cases[] = {
        {"a.jpg", dir.filePath("a.jpg")},
        {"/pics/a.jpg", "/pics/a.jpg"},
        // Relative with folders: beside the tree as well, never the working folder.
        {"pics\\a.jpg", dir.filePath("pics/a.jpg")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MediumFullFileName(*Medium(c.stored, "JPG")), c.full) << c.stored.toStdString();
}
