/*
 * Checks how TPrintPDF stores pictures: size, masks, reuse by name and recolouring. Each PDF test
 * passes a drawing lambda to write(), which runs it inside a complete document and returns the
 * file as bytes. The tests then search those bytes for dictionary entries and raw stream data, so
 * they depend on the exact order of the keys and on CRLF line ends. The last test needs no PDF and
 * runs ApplyColorMatrix directly on a QImage.
 */
#include "output/OutputTestSupport.h"
#include "output/Picture.h"
#include "output/PrintPDF.h"
#include "output/ShadowFuncs.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

const QByteArray kFrameSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                             "<rect x='2' y='2' width='36' height='16' fill='#f00' stroke='#00f'/></svg>";

class PdfImagesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path;

    // Every call overwrites the same images.pdf, so a test that loops over cases must use the
    // returned bytes and not the file. Compression is off by default because the tests compare raw
    // stream bytes.
    QByteArray write(const std::function<void(TPrintPDF &)> &draw, bool compress = false)
    {
        path = dir.filePath(QStringLiteral("images.pdf"));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.Compress = compress;
        pdf.BeginDoc();
        draw(pdf);
        pdf.EndDoc();
        EXPECT_QPDF_OK(path);
        return test::readFile(path);
    }
};

// Returns the sizes in file order, which lets a test tell a mask from the picture written after
// it. It finds only dictionaries where /Height directly follows /Width.
QList<QSize> imageSizes(const QByteArray &pdf)
{
    QList<QSize> out;
    const QRegularExpression re(QStringLiteral("/Width (\\d+)\\r\\n/Height (\\d+)"));
    // Latin-1 turns each byte into one character, so binary stream data cannot upset the decoding.
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        out << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return out;
}

TEST_F(PdfImagesTest, VectorPicturesAreRasterisedAt300DpiWithinTheLimits)
{
    const TPicture frame = TPicture::fromData(kFrameSvg);
    // Sizes are millimetres converted to points. 100 mm is 283.46 pt, and 283.46 x 300 / 72 gives
    // 1181 pixels; 50 mm gives 590.55, rounded to 591. 1000 x 500 mm would need about 11811 x 5906
    // pixels and is held to 4000 x 2000, which keeps the 2:1 shape.
    struct Case {
        float dx, dy;
        QSize raster;
    } const cases[] = {
        {float(100 * 72 / 25.4), float(50 * 72 / 25.4), QSize(1181, 591)},
        {float(1000 * 72 / 25.4), float(500 * 72 / 25.4), QSize(4000, 2000)},
    };
    for (const auto &c : cases) {
        const QByteArray pdf = write([&](TPrintPDF &p) { p.DrawGraphic(10, 10, c.dx, c.dy, frame, QString()); }, true);
        // The 1-bit mask first, then the picture with the mask.
        EXPECT_EQ(imageSizes(pdf), QList<QSize>({c.raster, c.raster})) << c.dx;
        EXPECT_TRUE(pdf.contains("/ImageMask true\r\n/BitsPerComponent 1\r\n/Filter"));
        EXPECT_TRUE(pdf.contains("/Name /Im2\r\n/Mask "));
        // The resources start with Im2: the mask is reached through the picture's /Mask entry and
        // is not listed ahead of it.
        EXPECT_TRUE(pdf.contains("/XObject << \r\n/Im2 "));
    }
}

TEST_F(PdfImagesTest, PicturesAreReusedByNameWhenLargeEnough)
{
    const TPicture frame = TPicture::fromData(kFrameSvg);
    QImage bmp(8, 4, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    const TPicture bitmap = TPicture::fromImage(bmp);
    // A vector picture costs two images, mask and raster, while an opaque bitmap costs one. So 4
    // means that the frame was rasterised twice and 2 that it was rasterised once.
    struct Case {
        const char *what;
        std::function<void(TPrintPDF &)> draw;
        int images;
    } const cases[] = {
        {"small then large",
         [&](TPrintPDF &p) {
             // The raster stored for 50 x 20 is too coarse for 100 x 40, so the same name gets a
             // second pair. In the opposite order the large raster serves both.
             p.DrawGraphic(0, 0, 50, 20, frame, QStringLiteral("f"));
             p.DrawGraphic(0, 0, 100, 40, frame, QStringLiteral("f"));
         },
         4},
        {"large then small",
         [&](TPrintPDF &p) {
             p.DrawGraphic(0, 0, 100, 40, frame, QStringLiteral("f"));
             p.DrawGraphic(0, 0, 50, 20, frame, QStringLiteral("f"));
         },
         2},
        {"bitmap at any size",
         [&](TPrintPDF &p) {
             // A bitmap has fixed pixels, so a larger drawing gains nothing from a new copy and
             // "b" is stored once. The same bitmap under "b2", with other colours, becomes the
             // second image.
             p.DrawGraphic(0, 0, 10, 10, bitmap, QStringLiteral("b"), true, 0xFF, 0xFF00, 0xFF0000);
             p.DrawGraphic(0, 0, 90, 90, bitmap, QStringLiteral("b"), true, 0xFF, 0xFF00, 0xFF0000);
             p.DrawGraphic(0, 0, 90, 90, bitmap, QStringLiteral("b2"), true, 0xFF0000, 0xFF00, 0xFF);
         },
         2},
        {"no name, no reuse",
         [&](TPrintPDF &p) {
             p.DrawGraphic(0, 0, 10, 10, bitmap, QString());
             p.DrawGraphic(0, 0, 10, 10, bitmap, QString());
         },
         2},
    };
    for (const auto &c : cases) {
        const QByteArray pdf = write(c.draw);
        EXPECT_EQ(pdf.count("/Subtype /Image"), c.images) << c.what;
    }
}

TEST_F(PdfImagesTest, UncompressedImageDataAndColourizing)
{
    QImage bmp(2, 1, QImage::Format_RGB32);
    bmp.setPixel(0, 0, qRgb(255, 0, 0));
    bmp.setPixel(1, 0, qRgb(0, 0, 255));
    const QByteArray pdf = write([&](TPrintPDF &p) {
        // The three colours replace pure red, green and blue. The red pixel becomes 1, 2, 3 and
        // the blue one 200, 100, 50, which is c8 64 32 in hex: two pixels of three bytes make
        // /Length 6.
        p.DrawGraphic(0, 0, 10, 10, TPicture::fromImage(bmp), QString(), true, FromRgb(1, 2, 3), 0,
                      FromRgb(200, 100, 50));
    });
    EXPECT_TRUE(pdf.contains("/Length 6\r\n/Name /Im1\r\n/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n>>\r\nstream\r\n"
                             "\x01\x02\x03\xc8\x64\x32\r\nendstream"));
    // An image fills the unit square, so the matrix scales it to 10 x 10 and moves its lower left
    // corner to 792 - 0 - 10 = 782, as PDF measures y from the bottom.
    EXPECT_TRUE(pdf.contains("q\r\n10.0000 0.0000 0.0000 10.0000 0.0000 782.0000 cm\r\n/Im1 Do\r\nQ\r\n"));
}

TEST_F(PdfImagesTest, TransparencyComesFromWhatThePictureLeavesUnpainted)
{
    // White paint stays visible; only the unpainted half is masked out.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='1'>"
                           "<rect x='0' y='0' width='8' height='1' fill='#fff'/></svg>";
    const QByteArray empty = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='1'/>";
    // One bit per pixel, so 16 pixels make two bytes. A set bit hides its pixel: the painted left
    // half gives 00, the unpainted right half ff. The explicit length 2 is needed because the
    // first array begins with a zero byte.
    struct Case {
        QByteArray svg;
        QByteArray maskRow;
    } const cases[] = {{svg, QByteArray("\x00\xff", 2)}, {empty, QByteArray("\xff\xff", 2)}};
    for (const auto &c : cases) {
        const TPicture pic = TPicture::fromData(c.svg);
        // 16 x 1 pixels at 300 dpi is 3.84 x 0.24 points.
        const QByteArray pdf = write([&](TPrintPDF &p) { p.DrawGraphic(0, 0, 3.84f, 0.24f, pic, QString()); });
        const qsizetype m = pdf.indexOf("/ImageMask true");
        ASSERT_GT(m, 0);
        // Searching from the mask's dictionary finds the mask's own stream; 8 is the length of
        // "stream" with its CRLF.
        const qsizetype s = pdf.indexOf("stream\r\n", m) + 8;
        EXPECT_EQ(pdf.mid(s, 2), c.maskRow);
    }
}

TEST_F(PdfImagesTest, ShadowsAreOneColourThroughAGreyMask)
{
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.scanLine(0)[0] = 0;
    grey.scanLine(0)[1] = 128;
    grey.scanLine(0)[2] = 255;
    // Darker grey gives a denser shadow: 0 becomes 128 (0x80), 128 becomes 64 (0x40) and 255
    // becomes 0. The calls pass no name, so each writes its own mask and picture, four images in
    // all, and the pages draw Im2 and Im4.
    const QByteArray pdf = write([&](TPrintPDF &p) {
        p.DrawMaskedRectangle(5, 5, 30, 10, grey, QString(), FromRgb(0, 0, 255), 0.5f);
        p.DrawMaskedRectangle(5, 5, 30, 10, grey, QString(), FromRgb(0, 0, 255), 0.5f);
    });
    EXPECT_EQ(pdf.count("/Subtype /Image"), 4);
    // R(0.5 x (255 - v)): 127.5 and 63.5 round to even.
    EXPECT_TRUE(pdf.contains("/Length 3\r\n/Name /Im1\r\n/BitsPerComponent 8\r\n/ColorSpace /DeviceGray\r\n>>\r\n"
                             "stream\r\n\x80\x40\x00\r\nendstream"));
    const QRegularExpression smask(QStringLiteral("/Name /Im2\\r\\n/SMask (\\d+) 0 R"));
    EXPECT_TRUE(smask.match(QString::fromLatin1(pdf)).hasMatch());
    EXPECT_TRUE(pdf.contains("/Im2 Do"));
    EXPECT_TRUE(pdf.contains("/Im4 Do"));
}

TEST(ShadowFuncsTest, ColorMatrixMapsRedGreenAndBlueToThreeColours)
{
    QImage img(4, 1, QImage::Format_RGB888); // converted to 32 bits first
    const QRgb in[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(100, 50, 200)};
    for (int x = 0; x < 4; ++x)
        img.setPixel(x, 0, in[x]);
    // Each result channel is the sum of red x c1, green x c2 and blue x c3, divided by 255. In the
    // last case (100, 50, 200) gets red (100 x 10 + 200 x 128) / 255 = 104. With three whites the
    // sum 350 exceeds the range and stops at 255.
    struct Case {
        TColor c1, c2, c3;
        QRgb out[4];
    } const cases[] = {
        {FromRgb(255, 0, 0), FromRgb(0, 255, 0), FromRgb(0, 0, 255),
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(100, 50, 200)}},
        {clWhite, clWhite, clWhite,
         {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)}},
        {FromRgb(10, 20, 30), FromRgb(0, 0, 0), FromRgb(128, 0, 64),
         {qRgb(10, 20, 30), qRgb(0, 0, 0), qRgb(128, 0, 64), qRgb(104, 8, 62)}},
    };
    for (const auto &c : cases) {
        // The function changes its argument in place, so each case starts from a fresh copy of the
        // 24-bit source.
        QImage copy = img;
        ApplyColorMatrix(copy, c.c1, c.c2, c.c3);
        EXPECT_EQ(copy.depth(), 32);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(copy.pixel(x, 0), c.out[x]) << x;
    }
}

} // namespace
