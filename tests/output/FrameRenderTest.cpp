/*
 * Exercises the drawing of frames (backgrounds, gradients, pictures and borders) on canvases and
 * in PDF, SVG, RTF and HTML output, together with the loading and caching of the pictures they
 * show. Tests fill in a TRenderFrame, render it, and inspect recorded canvas calls, pixels or the
 * written text. Metafile tests feed small EMF and WMF files, assembled byte by byte below, through
 * the picture loader and its external helper process. The picture loader, the picture cache and
 * the helper path outlive a single test, so they are put back between tests.
 */
#include "output/FrameRender.h"
#include "output/PictureCache.h"
#include "output/PrintPDF.h"
#include "templates/LayoutText.h"

#include "OutputTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace zolt;

namespace
{

// The low byte of a TColor is red and the third byte is blue, so 0x99FFFF means red FF, green FF,
// blue 99.
constexpr TColor kFill = 0x99FFFF; // #FFFF99
constexpr TColor kLine = 0x800000; // #000080

// Each test starts with the frame picture loader installed and an empty cache, so no result
// depends on pictures loaded by an earlier test. The temporary directory is new for each test and
// is deleted with it.
class FrameRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFramePictureLoader();
        ClearPictureCache();
    }
    void TearDown() override
    {
        SetFramePictureLoader(nullptr);
        ClearPictureCache();
    }
    QTemporaryDir dir;
};

// A frame showing a colourised built-in picture.
void builtIn(TRenderFrame &f, const QString &name, TColor fill = kFill, TColor line = kLine)
{
    f.fill = true;
    f.picture = true;
    f.colorize = true;
    f.fillcolor = fill;
    f.linecolor = line;
    // The leading asterisk marks the name of a built-in picture rather than a file path.
    f.SetPicFile(QLatin1Char('*') + name);
}

// Leaves a white margin of 10 pixels round the frame, so the frame's own pixel (0, 0) is pixel
// (10, 10) of the returned image.
QImage drawFrame(TRenderFrame &f, int w, int h, double angle = 0)
{
    QImage img(w + 20, h + 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TPainterCanvas canvas(&p, 96, 96);
    // One pixel per millimetre keeps the arithmetic plain.
    RenderFrame(f, canvas, 10, 10, w, h, angle, 1, 1, 1, 0, 0);
    return img;
}

// Makes a solid green PNG of the given size and wraps it as a data URI, which gives tests a
// picture with known proportions without a file.
QString pngDataUri(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(qRgba(0, 128, 0, 255));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "png");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Runs a writer against a memory buffer and returns what it wrote as text. It does nothing
// specific to SVG and also collects the RTF and HTML output.
QString svgOf(const std::function<void(QIODevice &)> &write)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    write(b);
    return QString::fromLatin1(b.data());
}

// Appends the low 16 bits, low byte first: 0x020B becomes 0B 02.
void le16(QByteArray &d, int v) { d.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
// Low word first, then the high word. The 64-bit parameter takes constants above the signed 32-bit
// range, such as 0x9AC6CDD7, unchanged.
void le32(QByteArray &d, qint64 v)
{
    le16(d, int(v & 0xFFFF));
    le16(d, int((v >> 16) & 0xFFFF));
}

// An EMF of 100 x 100 pixels with a red rectangle from (10, 10) to (90, 90).
QByteArray emfFixture()
{
    // Each EMF record is its type, its size in bytes including these two fields, and its
    // parameters. The brush has six 32-bit values, hence 24. It is stored under handle 1, which
    // the select record then names.
    QByteArray body;
    le32(body, 39); le32(body, 24); le32(body, 1); le32(body, 0); le32(body, 0x0000FF); le32(body, 0); // brush
    le32(body, 37); le32(body, 12); le32(body, 1);                                                     // select
    le32(body, 43); le32(body, 24); le32(body, 10); le32(body, 10); le32(body, 90); le32(body, 90);    // rectangle
    le32(body, 14); le32(body, 20); le32(body, 0); le32(body, 16); le32(body, 20);                     // end
    QByteArray h;
    // The header fields written below add up to exactly this size. Adding or removing one means
    // changing this number too.
    const int headerSize = 108;
    le32(h, 1); le32(h, headerSize);
    le32(h, 0); le32(h, 0); le32(h, 99); le32(h, 99);         // bounds, pixels
    // The frame matches the bounds at the device resolution given below: 100 pixels x 271 mm /
    // 1024 pixels = 26.46 mm, or 2646.
    le32(h, 0); le32(h, 0); le32(h, 2646); le32(h, 2646);     // frame, 1/100 mm
    le32(h, 0x464D4520); le32(h, 0x10000);
    // File size and record count: 108 + 80 = 188 bytes, and four body records plus the header make
    // 5.
    le32(h, headerSize + body.size()); le32(h, 5);
    // The handle count is 2 because index 0 is reserved and the brush takes index 1.
    le16(h, 2); le16(h, 0);
    le32(h, 0); le32(h, 0); le32(h, 0);
    le32(h, 1024); le32(h, 768); le32(h, 271); le32(h, 203);  // device pixels and millimetres
    le32(h, 0); le32(h, 0); le32(h, 0);
    le32(h, 271000); le32(h, 203000);
    return h + body;
}

// A placeable WMF of 100 x 100 units with a red rectangle from (10, 10) to (90, 90).
QByteArray wmfFixture()
{
    QByteArray records;
    // WMF sizes count 16-bit words: two for the size itself, one for the function and one per
    // parameter. A record with four parameters therefore has size 3 + 4 = 7.
    auto rec = [&](int words, int function, std::initializer_list<int> params) {
        le32(records, words);
        le16(records, function);
        for (int p : params)
            le16(records, p);
    };
    rec(5, 0x020B, {0, 0});                 // window origin
    rec(5, 0x020C, {100, 100});             // window extent
    rec(7, 0x02FC, {0, 0x00FF, 0x0000, 0}); // solid red brush
    rec(4, 0x012D, {0});                    // select it
    // WMF stores the parameters in reverse order: bottom, right, top, left.
    rec(7, 0x041B, {90, 90, 10, 10});       // rectangle
    rec(3, 0x0000, {});                     // end
    QByteArray header;
    le16(header, 1); le16(header, 9); le16(header, 0x0300);
    // The size of header and records in words: the records take 62 bytes, so (18 + 62) / 2 = 40.
    // The 7 in the next line is the size of the largest record, also in words.
    le32(header, (18 + records.size()) / 2);
    le16(header, 1); le32(header, 7); le16(header, 0);
    QByteArray placeable;
    le32(placeable, 0x9AC6CDD7);
    le16(placeable, 0);
    le16(placeable, 0); le16(placeable, 0); le16(placeable, 100); le16(placeable, 100);
    le16(placeable, 1440);
    le32(placeable, 0);
    // The placeable header ends in a checksum, the XOR of its first ten 16-bit words. It has to be
    // computed after the other 20 bytes are in place. The casts to quint8 stop bytes above 0x7F
    // from being sign-extended.
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(placeable[i]) | quint8(placeable[i + 1]) << 8);
    le16(placeable, sum);
    return placeable + header + records;
}

} // namespace

TEST_F(FrameRenderTest, CanvasDrawsBackgroundBorderAndNothingWithoutEither)
{
    TRenderFrame f;
    TRecordingCanvas none;
    RenderFrame(f, none, 1, 1, 10, 5, 0, 4, 4, 1, 0, 0);
    // Only drawing calls are ruled out; setting a pen or brush would not fail the test.
    EXPECT_TRUE(none.calls.filter(QRegularExpression(QStringLiteral("^(polygon|line|picture|image)"))).isEmpty());

    f.fill = true;
    f.fillcolor = 0x0000FF;
    f.line = true;
    f.linecolor = 0xFF0000;
    f.linewidth = 1; // 0.1 mm: at a low zoom still one pixel
    TRecordingCanvas c;
    RenderFrame(f, c, 1, 1, 10, 5, 0, 4, 4, 0.1, 2, 3);
    // The scale is 4 pixels per millimetre and the offset (2, 3). Left is 1 x 4 + 2 = 6, top 1 x 4
    // + 3 = 7, right 11 x 4 + 2 = 46 and bottom 6 x 4 + 3 = 27.
    EXPECT_TRUE(c.calls.contains(QStringLiteral("polygon 6 7,6 27,46 27,46 7")));
    // Either byte order of the colour is accepted; what matters is that the width is rounded up to
    // 1 rather than down to 0.
    EXPECT_TRUE(c.calls.contains(QStringLiteral("pen FF0000 1 solid")) ||
                c.calls.contains(QStringLiteral("pen 0000FF 1 solid")));
    EXPECT_EQ(4, c.calls.filter(QStringLiteral("line ")).size());
}

TEST_F(FrameRenderTest, PictureWithoutLoadedPictureDrawsOnlyTheBorder)
{
    TRenderFrame f;
    f.fill = true;
    f.picture = true;
    f.line = true;
    f.SetPicFile(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(nullptr, FramePicture(f));
    TRecordingCanvas c;
    RenderFrame(f, c, 0, 0, 10, 10, 0, 2, 2, 1, 0, 0);
    // A missing picture does not fall back to the fill colour, although fill is set: no background
    // polygon appears, while the four border lines still do.
    EXPECT_TRUE(c.calls.filter(QStringLiteral("polygon")).isEmpty());
    EXPECT_TRUE(c.calls.filter(QStringLiteral("picture")).isEmpty());
    EXPECT_EQ(4, c.calls.filter(QStringLiteral("line ")).size());
}

TEST_F(FrameRenderTest, ColourisedBuiltInFrameOnCanvas)
{
    TRenderFrame f;
    builtIn(f, QStringLiteral("CFRAME00"));
    const QImage img = drawFrame(f, 200, 80);
    EXPECT_EQ(qRgb(0xFF, 0xFF, 0x99), img.pixel(110, 60)); // middle: fill colour
    EXPECT_EQ(qRgb(0x00, 0x00, 0x80), img.pixel(110, 10)); // top edge: border colour
    // The colourised picture leaves its corners transparent, so the white of the image shows
    // through.
    EXPECT_EQ(qRgb(255, 255, 255), img.pixel(10, 10));     // outside the rounded corner
}

TEST_F(FrameRenderTest, KeepAspectRatioCentresThePicture)
{
    TRenderFrame f;
    f.fill = true;
    f.picture = true;
    f.KeepAspectRatio = true;
    f.SetPicFile(pngDataUri(QSize(20, 10)));
    ASSERT_NE(nullptr, FramePicture(f));
    TRecordingCanvas c;
    RenderFrame(f, c, 0, 0, 100, 10, 0, 1, 1, 1, 0, 0);
    // The 2:1 picture is limited by the box height of 10, so it becomes 20 wide and starts at (100
    // - 20) / 2 = 40. The three points are its top left, top right and bottom left corners.
    EXPECT_TRUE(c.calls.contains(QStringLiteral("picture 20x10 40 0, 60 0, 40 10"))) << c.calls.join('\n').toStdString();

    // PDF and SVG fit in whole millimetres and put the border round the picture.
    f.line = true;
    const QString svg = svgOf([&](QIODevice &d) { RenderFrameSVG(f, d, 0, 0, 100, 10, 0); });
    // SVG coordinates are pixels at 96 per inch: 40 mm x 96 / 25.4 = 151.18 and 20 mm gives 75.59.
    // The border rectangle below has the same numbers, so it surrounds the picture and not the
    // whole box.
    EXPECT_TRUE(svg.contains(QStringLiteral("<image x=\"151.181102362205\" y=\"0\" width=\"75.5905511811024\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<rect x=\"151.181102362205\" y=\"0\" width=\"75.5905511811024\"")));
}

TEST_F(FrameRenderTest, SilhouetteFollowsTheShape)
{
    auto mask = [](TRenderFrame &f) {
        QImage img(120, 60, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TPainterCanvas canvas(&p, 96, 96);
        // The mask is painted in black on white, so a black pixel means that the frame covers this
        // point.
        RenderFrameMask(f, canvas, 10, 10, 100, 40, 0, 1, 1, 1);
        return img;
    };
    TRenderFrame pic;
    builtIn(pic, QStringLiteral("CFRAME00"));
    pic.gradient = true; // the silhouette follows the picture all the same
    QImage m = mask(pic);
    EXPECT_EQ(qRgb(0, 0, 0), m.pixel(60, 30));
    EXPECT_EQ(qRgb(0, 0, 0), m.pixel(60, 11)); // the blue border casts a shadow too
    EXPECT_EQ(qRgb(255, 255, 255), m.pixel(10, 10));

    TRenderFrame border;
    border.line = true;
    m = mask(border);
    EXPECT_EQ(qRgb(0, 0, 0), m.pixel(10, 30));
    // With a border alone the inside stays uncovered, so such a frame casts only its outline.
    EXPECT_EQ(qRgb(255, 255, 255), m.pixel(60, 30));

    TRenderFrame plain;
    plain.fill = true;
    m = mask(plain);
    EXPECT_EQ(qRgb(0, 0, 0), m.pixel(10, 10));
    EXPECT_EQ(qRgb(0, 0, 0), m.pixel(60, 30));
}

TEST_F(FrameRenderTest, EveryBackgroundKindInPdfSvgRtfAndHtml)
{
    TRenderFrame plain, gradient, picture, border, both;
    plain.fill = true;
    plain.fillcolor = 0x00FF00;
    gradient.fill = gradient.gradient = gradient.line = true;
    gradient.gradientangle = 30;
    builtIn(picture, QStringLiteral("CFRAME05"));
    picture.line = true;
    border.line = true;
    builtIn(both, QStringLiteral("CFRAME07"));
    both.gradient = true; // gradient wins in files
    const TRenderFrame *frames[] = {&plain, &gradient, &picture, &border, &both};

    const QString pdfPath = dir.filePath(QStringLiteral("frames.pdf"));
    {
        TPrintPDF pdf;
        pdf.FileName = pdfPath;
        pdf.Compress = false;
        pdf.BeginDoc();
        double y = 10;
        for (const TRenderFrame *f : frames) {
            // The last argument is PDF points per millimetre. Frames are 20 mm high and placed 25
            // mm apart, so they do not overlap.
            RenderFramePDF(*f, pdf, 10, y, 60, 20, 72 / 25.4);
            y += 25;
        }
        EXPECT_EQ(1, pdf.ImageObjectList().size()) << "only the picture frame makes an image";
        pdf.EndDoc();
    }
    EXPECT_QPDF_OK(pdfPath);

    const QString svgPath = dir.filePath(QStringLiteral("frames.svg"));
    {
        // The inner scope closes the file, which flushes it before it is read back and checked
        // below.
        QFile out(svgPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // RenderFrameSVG writes fragments without a root element, so the test supplies one to get
        // a well-formed document.
        out.write("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n");
        double y = 10;
        for (const TRenderFrame *f : frames) {
            RenderFrameSVG(*f, out, 10, y, 60, 20, 15);
            y += 25;
        }
        out.write("</svg>\r\n");
    }
    const QString svg = QString::fromLatin1(test::readFile(svgPath));
    EXPECT_EQ(1, svg.count(QStringLiteral("<image")));
    // Both frames with gradient set count here, including the one that also has a picture. Closing
    // tags do not match the search text.
    EXPECT_EQ(2, svg.count(QStringLiteral("<linearGradient")));
    EXPECT_EQ(6, svg.count(QStringLiteral("transform=\"rotate(-15 ")));
    const QString lint = test::xmllintCheck(svgPath);
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();

    // RTF refers to colours by their position in this list counted from 1, so the green fill is
    // \cbpat1 and the black border \brdrcf2.
    const QStringList colors = {ColorToHexKey(0x00FF00), ColorToHexKey(0)};
    const QString rtf = svgOf([&](QIODevice &d) {
        for (const TRenderFrame *f : frames)
            RenderFrameRTF(*f, d, 20, 0, 60, 20, 10, true, colors);
    });
    // RTF lengths are in twips, 1440 to the inch: 57 is 1 mm, 3288 is 58 mm and 624 is 11 mm. The
    // 58 mm are the width of 60 less 1 mm on either side.
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("\\sb57\\sa57\\phmrg\\fi0\\li0\\ri0\\nowrap\\absw3288\\posx624 "
                                              "\\shading0\\cbpat1 ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\brdrt\\brsp57\\brdrs\\brdrcf2\\brdrw11")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\pict}"))); // vector pictures have no RTF form

    // The exact match fixes two rules: a gradient frame gets the plain fill colour in HTML, and
    // the div is left open so that content can follow.
    const QString html = svgOf([&](QIODevice &d) { RenderFrameHTML(gradient, d, 1.5, 2, 60, 20); });
    EXPECT_EQ(QStringLiteral("<div style=\"position:absolute; left:1.5mm; top:2mm; width:60mm; height:20mm; "
                             "background-color:#FFFFFF;border:0.2mm solid #000000;\">"),
              html);
}

TEST_F(FrameRenderTest, RecolouredVariantsBecomeImagesOfTheirOwn)
{
    TRenderFrame a, b, c;
    builtIn(a, QStringLiteral("CFRAME03"), 0xFFFFFF, 0x0000FF);
    builtIn(b, QStringLiteral("CFRAME03"), 0xFFFFFF, 0xFF0000);
    builtIn(c, QStringLiteral("CFRAME03"), 0xFFFFFF, 0x0000FF);
    const QString path = dir.filePath(QStringLiteral("variants.pdf"));
    TPrintPDF pdf;
    pdf.FileName = path;
    pdf.BeginDoc();
    for (const TRenderFrame *f : {&a, &b, &c})
        RenderFramePDF(*f, pdf, 10, 10, 40, 20, 72 / 25.4);
    // Frames a and c have the same name and colours and share one image; b differs in its line
    // colour and needs a second.
    EXPECT_EQ(2, pdf.ImageObjectList().size());
    pdf.EndDoc();
    EXPECT_QPDF_OK(path);
}

TEST_F(FrameRenderTest, SvgGradientsSpanTheBoxInEveryDirection)
{
    TRenderFrame f;
    f.fill = f.gradient = true;
    f.fillcolor = 0x0000FF;     // #FF0000
    f.gradientcolor = 0xFF0000; // #0000FF
    // The gradient's ends lie on the lines through the box's extreme corners: the
    // corners project onto the gradient vector from exactly 0 to exactly 1.
    struct Case {
        int angle;
        const char *start;
    } cases[] = {{0, "#0000FF"},   {45, "#0000FF"},  {90, "#0000FF"}, {135, "#0000FF"},
                 {180, "#FF0000"}, {-45, "#0000FF"}, {300, "#FF0000"}};
    // The closing quote after the 0 makes the pattern pick the first stop and no other offset
    // beginning with 0.
    const QRegularExpression re(QStringLiteral(
        "x1=\"([^\"]+)\" y1=\"([^\"]+)\" x2=\"([^\"]+)\" y2=\"([^\"]+)\".*offset=\"0\" stop-color=\"(#\\w+)\""));
    for (const Case &c : cases) {
        f.gradientangle = c.angle;
        const QString svg = svgOf([&](QIODevice &d) { RenderFrameSVG(f, d, 0, 0, 10, 10, 0); });
        const auto m = re.match(svg);
        ASSERT_TRUE(m.hasMatch()) << svg.toStdString();
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        const double vx = m.captured(3).toDouble() - x1, vy = m.captured(4).toDouble() - y1;
        double lo = 1e9, hi = -1e9;
        for (auto [cx, cy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
            // Projects a corner onto the gradient vector, 0 being its start and 1 its end. At
            // angle 0 the vector runs from (0.5, 1) to (0.5, 0): corner (0, 1) gives 0 and corner
            // (0, 0) gives 1.
            const double t = ((cx - x1) * vx + (cy - y1) * vy) / (vx * vx + vy * vy);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        EXPECT_NEAR(0, lo, 1e-9) << "angle " << c.angle;
        EXPECT_NEAR(1, hi, 1e-9) << "angle " << c.angle;
        // A turn by 180 degrees swaps the colours at the start, so the stop colour tells opposite
        // directions apart where the corner projections cannot.
        EXPECT_EQ(QString::fromLatin1(c.start), m.captured(5)) << "angle " << c.angle;
        if (c.angle == 0) { // gradient colour at the bottom edge, fill colour at the top
            EXPECT_TRUE(svg.contains(QStringLiteral("x1=\"0.5\" y1=\"1\" x2=\"0.5\" y2=\"0\"")));
        }
    }
    // Two gradients in one stream get their own identifiers; tiny boxes write nothing.
    const QString two = svgOf([&](QIODevice &d) {
        RenderFrameSVG(f, d, 0, 0, 10, 10, 0);
        RenderFrameSVG(f, d, 0, 0, 10, 10, 0);
        RenderFrameSVG(f, d, 0, 0, 0.0009, 10, 0);
        RenderFrameSVG(f, d, 0, 0, 10, 0.0009, 0);
    });
    const QRegularExpression id(QStringLiteral("id=\"(gradient\\d+)\""));
    auto it = id.globalMatch(two);
    QStringList ids;
    while (it.hasNext())
        ids << it.next().captured(1);
    // Four calls but two identifiers: the boxes 0.0009 wide or high added no gradient.
    ASSERT_EQ(2, ids.size());
    EXPECT_NE(ids[0], ids[1]);
}

TEST(FrameNumberTextsTest, GeneralNumberFormat)
{
    // The cases fix up to 15 significant digits without trailing zeros, and an exponent without a
    // plus sign or padding. 123456789012345 has 15 digits and stays plain, whereas 1e15 needs 16
    // and switches to an exponent. Negative zero, NaN and infinity all give "0", so no text
    // appears that an SVG number could not hold.
    struct Case {
        double v;
        const char *text;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},       {2.5, "2.5"},        {10, "10"},          {-3, "-3"},
        {1.0 / 3, "0.333333333333333"},       {0.00001, "0.00001"}, {1.5e-7, "1.5E-7"}, {-2e-9, "-2E-9"},
        {1e15, "1E15"},    {123456789012345, "123456789012345"},  {std::nan(""), "0"},
        {HUGE_VAL, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QString::fromLatin1(c.text), FloatToSVG(c.v)) << c.v;
    EXPECT_EQ(QStringLiteral("96"), MMToSVGPixels(25.4));
    EXPECT_EQ(QStringLiteral("2.5mm"), MMToCSS(2.5));
}

TEST(BitmapToAlphaPNGTest, ColourTypeSixWithUnpremultipliedColours)
{
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The stored colours are already multiplied by the alpha of 128. PNG holds them undivided by
    // alpha no longer: 64 x 255 / 128 gives about 128 and 32 gives about 64, with a tolerance of 1
    // for rounding.
    img.setPixel(0, 0, qRgba(64, 32, 0, 128));
    const QByteArray png = BitmapToAlphaPNG(img);
    ASSERT_GT(png.size(), 26);
    // The offsets follow from the PNG layout: 8 bytes of signature, 4 of length, 4 of chunk name
    // and 8 of width and height put the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(6, png[25]); // IHDR colour type
    EXPECT_EQ(8, png[24]); // bits per sample
    const QImage back = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(128, qAlpha(back.pixel(0, 0)));
    EXPECT_NEAR(128, qRed(back.pixel(0, 0)), 1);
    EXPECT_NEAR(64, qGreen(back.pixel(0, 0)), 1);
}

TEST_F(FrameRenderTest, LoadingReportsDamageOnlyToTheTemplateReader)
{
    const QString jpeg = dir.filePath(QStringLiteral("broken.jpg"));
    {
        QFile f(jpeg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    }
    const QString badPng = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("\x89PNG\r\n\x1A\n garbage").toBase64());
    // Three kinds of damage: a file and a data URI that have the right signature but garbage after
    // it, and base64 text that cannot be decoded. With true as second argument the loader throws;
    // with false the same source gives an empty picture.
    for (const QString &source : {jpeg, badPng, QStringLiteral("data:image/png;base64,!!!!")}) {
        EXPECT_THROW(LoadPictureSource(source, true), std::runtime_error) << source.toStdString();
        EXPECT_TRUE(LoadPictureSource(source, false).isEmpty());
        TRenderFrame f;
        EXPECT_THROW(f.SetPicFile(source), std::runtime_error);
    }
    // Quietly no picture: no file, a folder, another data kind, an unknown frame.
    for (const QString &source : {dir.filePath(QStringLiteral("none.png")), dir.path(),
                                  QStringLiteral("data:text/plain;base64,QUJD"), QStringLiteral("*NOFRAME"),
                                  QStringLiteral("*")}) {
        TRenderFrame f;
        EXPECT_NO_THROW(f.SetPicFile(source)) << source.toStdString();
        EXPECT_EQ(nullptr, FramePicture(f));
    }
    // Files are cached under their names; the same source is not loaded twice.
    const QString png = dir.filePath(QStringLiteral("ok.png"));
    QImage(4, 3, QImage::Format_ARGB32).save(png);
    TRenderFrame f;
    f.SetPicFile(png);
    ASSERT_NE(nullptr, FramePicture(f));
    EXPECT_TRUE(IsPictureCached(png));
    const TFramePicture *first = f.PicMeta();
    f.SetPicFile(png);
    // The same pointer, not merely an equal picture, shows that the second call reused the cached
    // object.
    EXPECT_EQ(first, f.PicMeta());
}

TEST_F(FrameRenderTest, MetafilesDrawTheirRectangles)
{
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {{"fixture.emf", emfFixture()}, {"fixture.wmf", wmfFixture()}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        // The file object is still in scope while the picture is loaded, so it has to be closed
        // here for its buffered bytes to reach the disk.
        f.close();
        const TPicture pic = LoadPictureSource(path);
        ASSERT_FALSE(pic.isEmpty()) << c.name;
        EXPECT_EQ(TPicture::Kind::Vector, pic.kind());
        // The picture is scaled to its own 100 x 100 units, which puts (50, 50) well inside the
        // red rectangle from 10 to 90.
        const QImage img = pic.rasterize(QSize(100, 100), 0xFFFFFFFF);
        EXPECT_EQ(qRgb(255, 0, 0), img.pixel(50, 50)) << c.name;
    }
    const QString emfUri = QStringLiteral("data:image/x-emf;base64,") + QString::fromLatin1(emfFixture().toBase64());
    EXPECT_FALSE(LoadPictureSource(emfUri).isEmpty());
}

// A picture the helper cannot convert costs the helper once per source, in every box
// and every load, until its file changes or the cache is cleared; a helper that hangs
// on a small picture is given up after a short wait.
TEST_F(FrameRenderTest, FailedMetafilesAreConvertedOncePerSource)
{
    const QString runs = dir.filePath(QStringLiteral("runs"));
    const QString helper = dir.filePath(QStringLiteral("failing-helper"));
    {
        QFile f(helper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script reads its input to the end, notes the run and fails. With the variable set it
        // writes its process number first and then hangs; exec keeps that number, so the file
        // names the process that is actually sleeping.
        f.write("#!/bin/sh\ncat >/dev/null\necho run >> '" + runs.toUtf8() + "'\n"
                "[ -n \"$ZOLT_TEST_HANG\" ] && echo $$ > \"$ZOLT_TEST_HANG\" && exec sleep 100000\nexit 1\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    SetMetafileHelperPath(helper);
    // Each run of the helper appends one line, so this is the number of conversions attempted so
    // far.
    auto count = [&] { return int(test::readFile(runs).count("run")); };
    const QString wmf = dir.filePath(QStringLiteral("bad.wmf"));
    auto writeWmf = [&](const QByteArray &bytes) {
        QFile f(wmf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeWmf(wmfFixture());
    const QString uri = QStringLiteral("data:image/x-emf;base64,") + QString::fromLatin1(emfFixture().toBase64());

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(LoadPictureSource(wmf).isEmpty());
        TRenderFrame f;
        f.SetPicFile(wmf);
        EXPECT_EQ(f.PicMeta(), nullptr);
    }
    // Six loads of the file, three of them through a frame, cost a single run because the failure
    // itself is remembered.
    EXPECT_EQ(count(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(LoadPictureSource(uri, true), std::runtime_error);
        EXPECT_TRUE(LoadPictureSource(uri).isEmpty());
    }
    // The data URI is a new source and adds one run. The remembered failure serves both modes:
    // strict loading still throws and quiet loading still gives an empty picture.
    EXPECT_EQ(count(), 2);
    // A changed file is tried again, and so is everything after the cache is cleared.
    writeWmf(wmfFixture() + QByteArray(16, '\0'));
    EXPECT_TRUE(LoadPictureSource(wmf).isEmpty());
    EXPECT_EQ(count(), 3);
    ClearPictureCache();
    EXPECT_TRUE(LoadPictureSource(uri).isEmpty());
    EXPECT_EQ(count(), 4);

    // The hanging helper never ends by itself: the call returns only because it
    // gives the helper up, and it leaves no process behind.
    const QString pidFile = dir.filePath(QStringLiteral("hanging.pid"));
    // The helper inherits this variable from the test process. It is unset right after the call,
    // so that later runs do not hang.
    qputenv("ZOLT_TEST_HANG", QFile::encodeName(pidFile));
    EXPECT_TRUE(MetafileToPicture(wmfFixture()).isEmpty());
    qunsetenv("ZOLT_TEST_HANG");
    EXPECT_EQ(count(), 5) << "the helper ran";
    const QByteArray pid = test::readFile(pidFile).trimmed();
    // An empty number would turn the path below into /proc/ itself, which exists.
    ASSERT_FALSE(pid.isEmpty());
    // A process that has ended but has not been waited for keeps its /proc entry, so this also
    // checks that the helper was collected.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid))) << "the helper was ended";
    // TearDown leaves the helper path alone, so the test resets it to keep later tests from
    // running this script.
    SetMetafileHelperPath(QString());
}

TEST_F(FrameRenderTest, DamagedMetafilesGiveNoPicture)
{
    // The fixed seed produces the same damage in each run, so a failure can be repeated.
    QRandomGenerator rng(26);
    const QByteArray fixtures[] = {emfFixture(), wmfFixture()};
    for (const QByteArray &good : fixtures) {
        for (int i = 0; i < 12; ++i) {
            // The first four variants are cut short at a random length; the other eight keep their
            // length and get six random bytes overwritten.
            QByteArray bad = i < 4 ? good.left(int(rng.bounded(good.size()))) : good;
            for (int k = 0; i >= 4 && k < 6; ++k)
                bad[int(rng.bounded(bad.size()))] = char(rng.bounded(256));
            const TPicture pic = MetafileToPicture(bad); // must return, picture or none
            // Damage may leave a usable picture. Drawing it as well covers errors that would
            // appear only when the contents are painted.
            if (!pic.isEmpty())
                pic.rasterize(QSize(20, 20), 0xFFFFFFFF);
        }
    }
    QByteArray noise(4096, '\0');
    for (char &ch : noise)
        ch = char(rng.bounded(256));
    EXPECT_TRUE(MetafileToPicture(noise).isEmpty());
}

TEST_F(FrameRenderTest, OddBoxesDrawNothingAndDoNotCrash)
{
    TRenderFrame f;
    builtIn(f, QStringLiteral("CFRAME02"));
    f.line = true;
    f.gradient = true;
    // Includes more than a full turn, magnitudes at which a double no longer resolves single
    // degrees, and NaN.
    for (double angle : {0.0, 30.0, 720.0 + 45, -1e12, 1e300, std::nan("")}) {
        TRecordingCanvas c;
        RenderFrame(f, c, 0, 0, 0, 0, angle, 4, 4, 1, 0, 0);
        RenderFrameMask(f, c, 0, 0, 0, 0, angle, 4, 4, 1);
        RenderFrame(f, c, 0, 0, 1e9, 1e9, angle, 4, 4, 1, 0, 0);
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        RenderFrameSVG(f, b, 0, 0, 0, 0, angle);
        // A box without area has to leave the SVG stream untouched, whatever the angle. The canvas
        // calls above only have to return.
        EXPECT_EQ(0, b.size());
    }
}

// Draws the nine built-in frames at three aspect ratios in the presets' colours and
// in those of the two built-in layouts that use 05 and 07, and checks that each is
// opaque inside, transparent outside and recoloured as asked. With ZOLT_FRAME_SHEET
// set, the sheet is written there as PNG to be looked at.
TEST_F(FrameRenderTest, SheetOfTheBuiltInFrames)
{
    struct Colours {
        TColor fill, line;
    };
    // Written in TColor order, so 0xBD814F is the colour #4F81BD.
    const TColor presets[] = {0xBD814F, 0x4D50C0, 0x59BB9B, 0xA26480, 0x4696F7, 0x000000};
    const int rowH = 80, gap = 12;
    // The longest rows hold nine colour sets: 12 + 192 + 132 + 92 + 8 x 112 = 1324 pixels, which
    // fits the width of 1820.
    QImage sheet(12 * 130 + 260, 9 * (rowH + gap) + gap, QImage::Format_ARGB32);
    sheet.fill(qRgb(0xE8, 0xE8, 0xE8));
    QPainter p(&sheet);
    TPainterCanvas canvas(&p, 96, 96);
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("CFRAME0%1").arg(i);
        QList<Colours> sets;
        // Frame 5 takes the preset as both fill and line colour; the other frames get a white
        // fill.
        for (TColor c : presets)
            sets << Colours{i == 5 ? c : clWhite, c};
        if (i == 5) // the layout with the glow frame: grey, then by sex
            sets << Colours{0xFFFFFF, 0x909090} << Colours{0xFFFFFF, 0xC08E61} << Colours{0xFFFFFF, 0x6267C4};
        if (i == 7) // the layout with the pinned note
            sets << Colours{0x99FFFF, 0x808080} << Colours{0x99FFFF, 0x800000} << Colours{0x99FFFF, 0x000080};
        if (i == 8)
            sets << Colours{0xF7F7F7, 0x000000};
        const int y = gap + i * (rowH + gap);
        int x = gap;
        // Renders one sample twice: alone on a transparent image, where its alpha can be checked,
        // and then on the sheet. It captures x by reference and moves it on, so successive calls
        // fill the row from left to right.
        auto one = [&](int w, int h, Colours c) {
            TRenderFrame f;
            builtIn(f, name, c.fill, c.line);
            // Drawn alone first, to check it.
            QImage alone(w, h, QImage::Format_ARGB32);
            alone.fill(Qt::transparent);
            {
                QPainter ap(&alone);
                TPainterCanvas ac(&ap, 96, 96);
                RenderFrame(f, ac, 0, 0, w, h, 0, 1, 1, 1, 0, 0);
            }
            const QRgb centre = alone.pixel(w / 2, h / 2);
            EXPECT_EQ(qRgba(int(c.fill & 0xFF), int(c.fill >> 8 & 0xFF), int(c.fill >> 16 & 0xFF), 255), centre)
                << name.toStdString() << " " << w << "x" << h;
            // Opaque inside; partly transparent only on the edge of the shape (anti-
            // aliasing), never as a haze that a 1-bit mask would cut off.
            int haze = 0, holes = 0;
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    const int a = qAlpha(alone.pixel(xx, yy));
                    // The inner area leaves out an eighth of the width and a fifth of the height
                    // on each side. For 100 x 50 it covers columns 13 to 87 and rows 11 to 39.
                    const bool inner = xx > w / 8 && xx < w - w / 8 && yy > h / 5 && yy < h - h / 5;
                    holes += inner && a < 255;
                    if (a == 0 || a == 255)
                        continue;
                    // A partly transparent pixel is accepted as edge smoothing if a fully opaque
                    // one lies within two pixels in both directions. The bounds test comes first
                    // so that pixel() is never asked for a point outside the image.
                    bool nearOpaque = false;
                    for (int dy = -2; dy <= 2 && !nearOpaque; ++dy)
                        for (int dx = -2; dx <= 2 && !nearOpaque; ++dx)
                            nearOpaque = alone.rect().contains(xx + dx, yy + dy) &&
                                         qAlpha(alone.pixel(xx + dx, yy + dy)) == 255;
                    haze += !nearOpaque;
                }
            EXPECT_EQ(0, holes) << name.toStdString() << " " << w << "x" << h;
            EXPECT_EQ(0, haze) << name.toStdString() << " " << w << "x" << h;
            // Centres the sample in its row: one 50 high in a row of 80 starts 15 pixels down.
            RenderFrame(f, canvas, x, y + (rowH - h) / 2, w, h, 0, 1, 1, 1, 0, 0);
            x += w + gap;
        };
        one(3 * 60, 60, sets[0]); // 3:1
        one(2 * 60, 60, sets[0]); // 2:1
        one(rowH, rowH, sets[0]); // 1:1
        for (qsizetype k = 1; k < sets.size(); ++k)
            one(100, 50, sets[k]);
    }
    // The painter has to let go of the sheet before the image is saved.
    p.end();
    const QByteArray out = qgetenv("ZOLT_FRAME_SHEET");
    if (!out.isEmpty()) {
        EXPECT_TRUE(sheet.save(QString::fromLocal8Bit(out)));
    }
}
