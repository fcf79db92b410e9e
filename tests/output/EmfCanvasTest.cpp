// The metafile canvases: exact bytes of the records that office programs read most,
// the structure of files made from awkward drawings, and a round trip through the
// program's own converter helper.
#include "model/CodePages.h"
#include "output/DrawHelpers.h"
#include "output/EmfCanvas.h"
#include "output/MetafileCheck.h"
#include "output/OutputTestSupport.h"
#include "output/Picture.h"
#include "output/ShadowFuncs.h"

#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace zolt;
using zolt::test::CheckEmf;
using zolt::test::CheckWmf;

namespace
{

// The records of one type, whole.
QList<QByteArray> emfRecords(const QByteArray &file, quint32 type)
{
    QList<QByteArray> out;
    CheckEmf(file, [&](quint32 t, qsizetype at, quint32 size) {
        if (t == type) out << file.mid(at, size);
    });
    return out;
}

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

TEST(EmfCanvas, ByteTables)
{
    {
        TEmfCanvas c(210, 297, QStringLiteral("T"));
        const QByteArray f = c.finish();
        // The A4 header: bounds in 96-dpi pixels, the frame in hundredths of a millimetre
        // (size x 100), a 1920 x 1440 pixel device on 508 x 381 mm, the description.
        EXPECT_EQ(f.left(128).toHex(' '),
                  hex("01000000 80000000"
                      "00000000 00000000 19030000 62040000"
                      "00000000 00000000 08520000 04740000"
                      "20454D46 00000100 D0000000 07000000 0100 0000"
                      "09000000 6C000000 00000000"
                      "80070000 A0050000 FC010000 7D010000"
                      "00000000 00000000 00000000"
                      "60C00700 48D00500"
                      "5A006F006C0074002100 0000 5400 0000 0000 0000")
                      .toHex(' '));
        EXPECT_EQ(c.pagePixels(), QSize(794, 1123));
        EXPECT_EQ(f.right(20), hex("0E000000 14000000 00000000 10000000 14000000"));
    }
    TEmfCanvas c(210, 297);
    c.setPen(FromRgb(255, 128, 0), 1);
    c.line(0, 0, 10, 10);
    c.setPen(FromRgb(255, 128, 0), 3);
    c.line(0, 0, 10, 10);
    TCanvasFont font;
    font.name = QStringLiteral("Arial");
    font.size = 12;
    font.style = fsBold;
    font.orientation = 900;
    c.setFont(font);
    const QList<int> dx{7, 8};
    c.textOut(10, 20, QStringLiteral("AB"), &dx);
    const QByteArray f = c.finish();
    EXPECT_TRUE(CheckEmf(f).isEmpty()) << CheckEmf(f).join(u'\n').toStdString();

    // A thin pen: solid, one pixel, colour as red, green, blue bytes.
    const QList<QByteArray> pens = emfRecords(f, 38);
    ASSERT_EQ(pens.size(), 1);
    EXPECT_EQ(pens[0].toHex(' '), hex("26000000 1C000000 01000000 00000000 01000000 00000000 FF800000").toHex(' '));
    // A wide one ends flat and meets in mitres, as on the screen.
    const QList<QByteArray> wide = emfRecords(f, 95);
    ASSERT_EQ(wide.size(), 1);
    EXPECT_EQ(wide[0].toHex(' '), hex("5F000000 34000000 02000000 00000000 00000000 00000000 00000000"
                                      "00220100 03000000 00000000 FF800000 00000000 00000000")
                                      .toHex(' '));
    // A bold font turned by 90 degrees; the height is the em in pixels, negative.
    const QList<QByteArray> fonts = emfRecords(f, 82);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_EQ(fonts[0].toHex(' '), (hex("52000000 68000000 01000000 F0FFFFFF 00000000 84030000 84030000 BC020000"
                                        "00000001 00000000 41007200690061006C00") +
                                    QByteArray(54, '\0'))
                                       .toHex(' '));
    // The text with its advances, one per UTF-16 unit, after the string.
    const QList<QByteArray> texts = emfRecords(f, 84);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].left(8), hex("54000000 58000000"));
    EXPECT_EQ(texts[0].mid(24).toHex(' '), hex("01000000 ABAAD341 ABAAD341 0A000000 14000000 02000000 4C000000"
                                               "00000000 00000000 00000000 FFFFFFFF FFFFFFFF 50000000"
                                               "41004200 07000000 08000000")
                                               .toHex(' '));
}

TEST(EmfCanvas, FaceNamesAndTexts)
{
    const QString pair = QStringLiteral("\U0001D400");
    EXPECT_EQ(MetafileFaceName(QString(30, u'a') + pair), QString(30, u'a'));
    EXPECT_EQ(MetafileFaceName(QString(29, u'a') + pair), QString(29, u'a') + pair);
    EXPECT_EQ(MetafileFaceName(QString(40, u'b')).size(), 31);
    EXPECT_EQ(MetafileText(QStringLiteral("a\tb") + QChar(0xD800) + u'c' + pair),
              QStringLiteral("a b") + QChar(0xFFFD) + u'c' + pair);
}

// Every awkward drawing gives a file whose structure holds, in both formats.
TEST(EmfCanvas, AwkwardDrawingsKeepTheStructure)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    QImage shadow(40, 30, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(qRgba(0, 0, 0, 90));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(qRgb(20, 160, 90));
    const struct {
        const char *name;
        double w, h;
        std::function<void(TCanvas &)> draw;
    } cases[] = {
        {"empty page", 210, 297, [](TCanvas &) {}},
        {"zero-size page", 0, 0, [](TCanvas &c) { c.rectangle(QRect(0, 0, 10, 10)); }},
        {"sheet 10 m wide", 10000, 500,
         [](TCanvas &c) {
             c.rectangle(QRect(37000, 100, 500, 200));
             c.textOut(37010, 150, QStringLiteral("far right"));
         }},
        {"zero-size boxes", 210, 297,
         [](TCanvas &c) {
             c.rectangle(QRect(5, 5, 0, 0));
             c.ellipse(QRect(5, 5, 0, 7));
             c.fillRect(QRect(5, 5, 0, 0), clBlack);
             c.arc(QRect(1, 1, 0, 0), QPoint(0, 0), QPoint(1, 1));
             c.polygon(QPolygon());
             c.polyline(QPolygon({QPoint(1, 1)}));
         }},
        {"controls and lone surrogates", 210, 297,
         [](TCanvas &c) {
             c.textOut(10, 10, QStringLiteral("a\x01\tb") + QChar(0xDC00) + QChar(0xD800));
         }},
        {"100,000 characters", 210, 297,
         [](TCanvas &c) { c.textOut(10, 10, QString(100000, u'x') + QStringLiteral("\U0001F600")); }},
        {"long font name", 210, 297,
         [](TCanvas &c) {
             TCanvasFont f;
             f.name = QString(30, u'F') + QStringLiteral("\U0001D400\U0001D400");
             f.orientation = 450;
             c.setFont(f);
             c.textOut(50, 50, QStringLiteral("turned"));
         }},
        {"clips, nested and left open", 210, 297,
         [&](TCanvas &c) {
             c.setPen(FromRgb(1, 2, 3), 2);
             c.setBrush(FromRgb(200, 0, 0));
             c.setClipPolygon(QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(50, 80)}));
             c.setPen(FromRgb(9, 9, 9), 1);
             c.rectangle(QRect(10, 10, 50, 50));
             c.setBrush(FromRgb(0, 0, 200));
             c.setClipPolygon(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)}));
             c.setPen(FromRgb(8, 8, 8), 4);
             c.line(0, 0, 5, 5);
             c.clearClip();
             c.clearClip();
             c.rectangle(QRect(1, 1, 5, 5));
             c.setClipPolygon(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)}));
             c.setPen(FromRgb(7, 7, 7), 1);
             c.line(0, 0, 5, 5);
         }},
        {"pictures and images", 210, 297,
         [&](TCanvas &c) {
             c.drawImage(10, 10, shadow, 128);
             c.drawImage(10, 10, photo.convertToFormat(QImage::Format_ARGB32), 255);
             c.drawPicture(TPicture::fromImage(photo), QPointF(20, 20), QPointF(84, 20), QPointF(20, 68));
             c.drawPicture(TPicture::fromImage(photo), QPointF(20, 20), QPointF(60, 60), QPointF(0, 40));
             c.drawPicture(TPicture(), QPointF(0, 0), QPointF(1, 0), QPointF(0, 1));
             c.drawPicture(TPicture::fromImage(photo), QPointF(0, 0), QPointF(qInf(), 0), QPointF(0, 1));
         }},
    };
    for (const auto &k : cases) {
        TEmfCanvas emf(k.w, k.h);
        k.draw(emf);
        const QStringList e = CheckEmf(emf.finish());
        EXPECT_TRUE(e.isEmpty()) << k.name << ": " << e.join(u'\n').toStdString();
        TWmfCanvas wmf(k.w, k.h);
        k.draw(wmf);
        const QStringList w = CheckWmf(wmf.finish());
        EXPECT_TRUE(w.isEmpty()) << k.name << ": " << w.join(u'\n').toStdString();
    }
    // A 10 m sheet is written in units of several pixels in the WMF.
    EXPECT_GT(TWmfCanvas(10000, 500).unitPixels(), 1);
    EXPECT_EQ(TWmfCanvas(210, 297).unitPixels(), 1);
}

// The checker itself finds the faults it is there for.
TEST(EmfCanvas, CheckerFindsFaults)
{
    TEmfCanvas c(50, 50);
    c.setPen(FromRgb(1, 2, 3), 1);
    c.line(0, 0, 5, 5);
    c.setPen(FromRgb(3, 2, 1), 1);
    c.line(0, 0, 5, 5);
    const QByteArray good = c.finish();
    ASSERT_TRUE(CheckEmf(good).isEmpty());
    qsizetype select = -1, del = -1;
    CheckEmf(good, [&](quint32 t, qsizetype at, quint32) {
        if (t == 37 && select < 0) select = at;
        if (t == 40 && del < 0) del = at;
    });
    ASSERT_GT(select, 0);
    ASSERT_GT(del, 0);
    auto withCounts = [](QByteArray d, int extraRecords) {
        const quint32 n = zolt::test::le32(d, 52) + extraRecords;
        TLeBytes b;
        b.data = d;
        b.putU32(48, quint32(d.size()));
        b.putU32(52, n);
        return b.data;
    };
    const QByteArray record = good.mid(del, 12);
    const struct {
        const char *fault;
        QByteArray file;
    } cases[] = {
        {"deleted but not alive", withCounts(good.left(good.size() - 20) + record + good.right(20), 1)},
        {"after the end record", withCounts(good + record, 1)},
        {"selected before it is made", [&] {
             QByteArray d = good;
             d[select + 8] = 9;
             return d;
         }()},
        {"records", withCounts(good, 1)},
        {"has size", [&] {
             QByteArray d = good;
             d[select + 4] = 13;
             return d;
         }()},
    };
    for (const auto &k : cases)
        EXPECT_TRUE(CheckEmf(k.file).join(u'\n').contains(QLatin1String(k.fault))) << k.fault << ": "
                                                                                   << CheckEmf(k.file).join(u'\n').toStdString();
}

// A gradient goes into a metafile as one picture, not as a line per pixel.
TEST(EmfCanvas, GradientIsOnePicture)
{
    for (double angle : {0.0, 30.0}) {
        TEmfCanvas c(100, 100);
        DrawLinearGradient(c, FromRgb(255, 255, 0), 10, 10, 200, 80, angle, 90, FromRgb(0, 0, 255));
        const QByteArray f = c.finish();
        EXPECT_TRUE(CheckEmf(f).isEmpty());
        int pictures = 0, lines = 0;
        CheckEmf(f, [&](quint32 t, qsizetype, quint32) {
            pictures += t == 81 || t == 114;
            lines += t == 54;
        });
        EXPECT_EQ(pictures, 1) << angle;
        EXPECT_EQ(lines, 0) << angle;
    }
}

// Drawing after the end is ignored, and the end can be asked for again.
TEST(EmfCanvas, FinishIsFinal)
{
    TEmfCanvas c(100, 100);
    const QByteArray first = c.finish();
    c.rectangle(QRect(0, 0, 10, 10));
    EXPECT_EQ(c.finish(), first);
}

namespace
{

// Boxes with texts on a small page, drawn on any canvas.
void drawBoxes(TCanvas &c)
{
    c.setPen(FromRgb(0, 0, 128), 1);
    c.setBrush(FromRgb(255, 255, 200));
    TCanvasFont f;
    f.name = QStringLiteral("DejaVu Sans");
    f.size = 10;
    c.setFont(f);
    const char *names[] = {"Anna Berger", "Carl Dorn", "Eva Fuchs"};
    for (int i = 0; i < 3; ++i) {
        c.rectangle(QRect(20 + 150 * i, 40, 130, 50));
        c.textOut(28 + 150 * i, 70, QString::fromLatin1(names[i]));
    }
}

} // namespace

TEST(EmfCanvas, RoundTripThroughTheConverter)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    TEmfCanvas emf(150, 40);
    drawBoxes(emf);
    const QString svg = zolt::test::MetafileToSvgText(emf.finish());
    ASSERT_FALSE(svg.isEmpty());
    for (const char *name : {"Anna Berger", "Carl Dorn", "Eva Fuchs"})
        EXPECT_TRUE(svg.contains(QLatin1String(name))) << name << "\n" << svg.left(3000).toStdString();
    // Each box lies where the canvas drew it, within a pixel.
    TRecordingCanvas rec;
    drawBoxes(rec);
    const QList<QRectF> drawn = zolt::test::RecordedRects(rec.calls);
    const QList<QRectF> found = zolt::test::SvgRects(svg);
    ASSERT_EQ(drawn.size(), 3);
    for (const QRectF &r : drawn)
        EXPECT_TRUE(zolt::test::HasRectNear(found, r)) << r.x() << " " << r.y() << " " << r.width() << " " << r.height();

    TWmfCanvas wmf(150, 40);
    drawBoxes(wmf);
    const QString wsvg = zolt::test::MetafileToSvgText(wmf.finish());
    ASSERT_FALSE(wsvg.isEmpty());
    for (const char *name : {"Anna Berger", "Carl Dorn", "Eva Fuchs"})
        EXPECT_TRUE(wsvg.contains(QLatin1String(name))) << name << "\n" << wsvg.left(3000).toStdString();
}

// Each text run goes in the code page that holds it, under its font character set,
// so that a reader gives back the letters; what no code page holds is counted.
TEST(EmfCanvas, WmfTextKeepsEveryScriptACodePageHolds)
{
    struct Line {
        const char *text;
        TCodePage codePage;
        quint8 charset;
    };
    const Line lines[] = {
        {"Иван Петров", TCodePage::Windows1251, 204},
        {"Σοφία Παπαδοπούλου", TCodePage::Windows1253, 161},
        {"Łucja Żółć", TCodePage::Windows1250, 238},
        {"Anna Müller", TCodePage::Windows1252, 0},
    };
    TWmfCanvas wmf(200, 60);
    TCanvasFont font;
    font.name = QStringLiteral("DejaVu Sans");
    wmf.setFont(font);
    for (int i = 0; i < 4; ++i)
        wmf.textOut(10, 40 + 40 * i, QString::fromUtf8(lines[i].text));
    // Han in an East Asian code page; the fleuron and the tree are in none.
    wmf.textOut(10, 200, QString::fromUtf8("李 ☙ Ann 🌳"));
    EXPECT_EQ(wmf.replacedChars(), 2);
    const QByteArray bytes = wmf.finish();
    QList<int> charsets;
    EXPECT_TRUE(zolt::test::CheckWmf(bytes, [&](quint16 function, qsizetype at, quint32) {
                    if (function == 0x02FB) // CREATEFONTINDIRECT: the character set after 5 words and 3 bytes
                        charsets << quint8(bytes[at + 6 + 13]);
                }).isEmpty());
    for (const Line &l : lines)
        EXPECT_TRUE(charsets.contains(l.charset)) << int(l.charset);

    // libwmf hands the bytes on as they are: each text, decoded in its code page,
    // is the name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scripts.wmf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString exe = zolt::test::requireTool(QStringLiteral("wmf2svg"));
    ASSERT_FALSE(exe.isEmpty());
    QProcess p;
    p.start(exe, {path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString svg = QString::fromLatin1(p.readAllStandardOutput());
    QList<QByteArray> texts;
    static const QRegularExpression textRe(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto m = textRe.globalMatch(svg); m.hasNext();)
        texts << m.next().captured(1).trimmed().toLatin1();
    ASSERT_GE(texts.size(), 4) << svg.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DecodeCodePage(lines[i].codePage, texts[i]), QString::fromUtf8(lines[i].text));
}

// Letters a code page lacks as such go in the forms it has: a Persian letter or digit
// as its Arabic one, a Vietnamese letter with two marks as a letter with one and the
// other mark after it. Nothing is replaced, and a reader gives back the same text.
TEST(EmfCanvas, WmfTextFallsBackOnTheCodePagesOwnForms)
{
    struct Line {
        const char *text;
        const char *codePage; // its ICU name
        quint8 charset;
        const char *reads; // as a reader decodes it, composed
    };
    const Line lines[] = {
        {"رضایی ۱۳۵۸", "windows-1256", 178, "رضايي 1358"},
        {"کیانی", "windows-1256", 178, "کياني"}, // 1256 has the keheh
        {"Nguyễn Thị Ánh", "windows-1258", 163, "Nguyễn Thị Ánh"},
        {"Phạm Đức Hoàng Ầu", "windows-1258", 163, "Phạm Đức Hoàng Ầu"},
    };
    TWmfCanvas wmf(200, 60);
    TCanvasFont font;
    font.name = QStringLiteral("DejaVu Sans");
    wmf.setFont(font);
    for (int i = 0; i < int(std::size(lines)); ++i)
        wmf.textOut(10, 40 + 40 * i, QString::fromUtf8(lines[i].text));
    EXPECT_EQ(wmf.replacedChars(), 0);
    const QByteArray bytes = wmf.finish();
    QList<int> charsets;
    EXPECT_TRUE(zolt::test::CheckWmf(bytes, [&](quint16 function, qsizetype at, quint32) {
                    if (function == 0x02FB) // CREATEFONTINDIRECT
                        charsets << quint8(bytes[at + 6 + 13]);
                }).isEmpty());
    for (const Line &l : lines)
        EXPECT_TRUE(charsets.contains(l.charset)) << int(l.charset);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fallbacks.wmf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString exe = zolt::test::requireTool(QStringLiteral("wmf2svg"));
    ASSERT_FALSE(exe.isEmpty());
    QProcess p;
    p.start(exe, {path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString svg = QString::fromLatin1(p.readAllStandardOutput());
    QList<QByteArray> texts;
    static const QRegularExpression textRe(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto m = textRe.globalMatch(svg); m.hasNext();)
        texts << m.next().captured(1).trimmed().toLatin1();
    ASSERT_EQ(texts.size(), qsizetype(std::size(lines))) << svg.toStdString();
    for (int i = 0; i < int(std::size(lines)); ++i) {
        QStringDecoder decode(lines[i].codePage);
        ASSERT_TRUE(decode.isValid()) << lines[i].codePage;
        const QString read = QString(decode(texts[i])).normalized(QString::NormalizationForm_C);
        EXPECT_EQ(read, QString::fromUtf8(lines[i].reads)) << lines[i].text;
    }
}

// A half-transparent shadow carries its opacity in the pixels, with a constant
// alpha of 255: readers that take only the pixels' alpha then draw it as light as
// the program does, not solid.
TEST(EmfCanvas, ShadowOpacityIsInThePixels)
{
    TEmfCanvas emf(60, 40);
    DrawDropShadow(emf, 40, 30, 100, 60, nullptr, 0.5f, 4, FromRgb(0, 0, 0));
    const QByteArray d = emf.finish();
    int blends = 0;
    EXPECT_TRUE(zolt::test::CheckEmf(d, [&](quint32 type, qsizetype at, quint32 size) {
                    if (type != 114) // EMR_ALPHABLEND
                        return;
                    ++blends;
                    EXPECT_EQ(quint8(d[at + 42]), 255) << "constant alpha";
                    const quint32 bits = zolt::test::le32(d, at + 92), count = zolt::test::le32(d, at + 96);
                    ASSERT_LE(qsizetype(bits) + count, size);
                    int most = 0;
                    for (quint32 i = 3; i < count; i += 4)
                        most = std::max(most, int(quint8(d[at + bits + i])));
                    EXPECT_NEAR(most, 128, 1) << "the shadow's core at half opacity";
                }).isEmpty());
    EXPECT_EQ(blends, 1);
}
