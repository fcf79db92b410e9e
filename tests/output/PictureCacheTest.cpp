#include "output/BuiltInFrames.h"
#include "output/PictureCache.h"

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

TPicture bitmapOfWidth(int w)
{
    QImage img(w, 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    return TPicture::fromImage(img);
}

class PictureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearPictureCache(); }
    void TearDown() override { ClearPictureCache(); }
};

} // namespace

TEST_F(PictureCacheTest, HoldsThirtyOneAndEvictsTheOldestStored)
{
    for (int i = 0; i < 30; ++i)
        AddPictureToCache(QStringLiteral("p%1.bmp").arg(i), bitmapOfWidth(i + 1));
    // Storing p0 again moves it to the back and keeps the picture it held.
    AddPictureToCache(QStringLiteral("p0.bmp"), bitmapOfWidth(99));
    EXPECT_EQ(1, GetCachedPicture(QStringLiteral("p0.bmp")).size().width());
    AddPictureToCache(QStringLiteral("p30.bmp"), bitmapOfWidth(31));
    EXPECT_EQ(31, PictureCacheCount());
    // Full: the front entry, now p1, goes first.
    AddPictureToCache(QStringLiteral("new.bmp"), bitmapOfWidth(5));
    EXPECT_EQ(31, PictureCacheCount());
    EXPECT_FALSE(IsPictureCached(QStringLiteral("p1.bmp")));
    EXPECT_TRUE(IsPictureCached(QStringLiteral("p0.bmp")));
    EXPECT_TRUE(IsPictureCached(QStringLiteral("new.bmp")));
    // An empty picture is not stored, but the eviction it caused stays done.
    AddPictureToCache(QStringLiteral("broken.bmp"), TPicture());
    EXPECT_EQ(30, PictureCacheCount());
    EXPECT_FALSE(IsPictureCached(QStringLiteral("broken.bmp")));
    ClearPictureCache();
    EXPECT_EQ(0, PictureCacheCount());
}

TEST_F(PictureCacheTest, WhichSourcesAreStoredAndFound)
{
    AddPictureToCache(QStringLiteral("/pics/Photo.png"), TPicture::fromImage(QImage(3, 2, QImage::Format_ARGB32),
                                                                              TPicture::Kind::Raster));
    AddPictureToCache(QStringLiteral("data:image/png;base64,AAAA"), bitmapOfWidth(2));
    AddPictureToCache(QStringLiteral("DATA:x"), bitmapOfWidth(2));
    AddPictureToCache(QStringLiteral("*mine"), bitmapOfWidth(2));
    struct Case {
        const char *source;
        bool cached;
    } cases[] = {
        {"/pics/Photo.png", true},  // rasters are kept like bitmaps
        {"/pics/photo.png", false}, // file names keep their case
        {"data:image/png;base64,AAAA", false},
        {"DATA:x", true},           // the "data:" test is exact
        {"*anything", true},        // "*" is always served
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.cached, IsPictureCached(QString::fromLatin1(c.source))) << c.source;
    EXPECT_EQ(2, PictureCacheCount());
}

TEST_F(PictureCacheTest, StarNamesGiveBuiltInFramesOrNothing)
{
    const TPicture frame = GetCachedPicture(QStringLiteral("*cframe05"));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(TPicture::Kind::Vector, frame.kind());
    // A name that is no built-in picture gives none.
    EXPECT_TRUE(GetCachedPicture(QStringLiteral("*NOSUCHPICTURE")).isEmpty());
    EXPECT_TRUE(GetCachedPicture(QStringLiteral("*")).isEmpty());
    EXPECT_TRUE(GetCachedPicture(QStringLiteral("data:image/png;base64,")).isEmpty());
    EXPECT_TRUE(GetCachedPicture(QStringLiteral("nothing.png")).isEmpty());
}

TEST(BuiltInFramesTest, NineFramesAndTheLayoutBackgroundsLoadedUnderTheirNames)
{
    const TBuiltInFrames &frames = BuiltInFrames();
    ASSERT_EQ(10, frames.Count());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(QStringLiteral("CFRAME0%1").arg(i), frames.Name(i));
        EXPECT_TRUE(frames.Picture(i).isTransparent());
    }
    EXPECT_EQ(8, frames.IndexOf(QStringLiteral("cFrame08")));
    EXPECT_EQ(-1, frames.IndexOf(QStringLiteral("CFRAME09")));
    // The night background of "Hamburg by Night" is found through "*" and dark, so the
    // layout's white text stays readable.
    const TPicture night = GetCachedPicture(QStringLiteral("*HAMBURGBYNIGHT"));
    ASSERT_FALSE(night.isEmpty());
    const QImage sky = night.rasterize(QSize(40, 30), 0xFFFFFFFF);
    EXPECT_LT(qGray(sky.pixel(1, 1)), 64);
    FreeBuiltInFrames();
    EXPECT_EQ(10, BuiltInFrames().Count()); // loaded again on next use
}
