/*
 * Checks the PDF writer from single numbers and strings up to whole files. The first tests call
 * the formatting helpers directly; the later ones drive TPrintPDF through setup, BeginDoc, drawing
 * and EndDoc, mostly by way of the fixture's write(). Expected texts are exact bytes, so a change
 * in operator order, number format or object numbering shows up here. Two tests also pass
 * compressed files to pdftotext to see that the text survives, and two replace the shared clock to
 * get fixed dates.
 */
#include "output/PrintPDF.h"
#include "output/Picture.h"
#include "output/OutputTestSupport.h"
#include "platform/Clock.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

// The setup callback runs before BeginDoc, for page size and document information, and the draw
// callback runs after it. Each write() replaces out.pdf in the temporary folder.
class PrintPDFTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // Writes a document with uncompressed streams and returns the file's bytes.
    QByteArray write(const std::function<void(TPrintPDF &)> &draw, const QStringList &fonts = {},
                     const std::function<void(TPrintPDF &)> &setup = {})
    {
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.Compress = false;
        pdf.SetFontsList(fonts);
        // An empty std::function tests as false, so callers may leave setup out.
        if (setup)
            setup(pdf);
        pdf.BeginDoc();
        draw(pdf);
        pdf.EndDoc();
        errors = pdf.ErrorList;
        EXPECT_QPDF_OK(path);
        return test::readFile(path);
    }
    QStringList errors;
};

// The content stream of the first page.
QByteArray firstContent(const QByteArray &pdf)
{
    // The first stream in the file belongs to the first page. The 8 skips "stream" and its CRLF; a
    // page without drawing has "endstream" right there, and the result is empty. This is only
    // readable with compression off.
    const qsizetype s = pdf.indexOf("stream\r\n");
    const qsizetype e = pdf.indexOf("endstream", s);
    return pdf.mid(s + 8, e - s - 8);
}

TEST(PDFTextsTest, NumbersStringsAndNames)
{
    // PDF has no notation for NaN or infinity, so these become zero. A small negative value that
    // rounds to zero loses its sign too.
    struct NumberCase {
        double v;
        const char *text;
    } const numbers[] = {
        {0, "0.0000"},         {1, "1.0000"},          {-1.23456, "-1.2346"}, {612, "612.0000"},
        {-0.00001, "0.0000"},  {123456.5, "123456.5000"}, {NAN, "0.0000"}, {INFINITY, "0.0000"},
        {-INFINITY, "0.0000"}, {1.0 / 3, "0.3333"},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(PDFNumber(c.v), QByteArray(c.text)) << c.v;
    // Red sits in the lowest byte: 0xFF gives 1.0, 0x66 is 102 / 255 = 0.4 and 0x33 is 51 / 255 =
    // 0.2.
    EXPECT_EQ(PDFColor(0x3366FF), QByteArray("1.0000 0.4000 0.2000"));
    // Brackets and backslashes get a backslash and control characters become three octal digits,
    // while bytes above 127 such as e9 pass through unchanged.
    EXPECT_EQ(EscapePDFString(QByteArray("a(b)c\\d\x01\x1f\xe9", 10)), QByteArray("a\\(b\\)c\\\\d\\001\\037\xe9"));
    // The text is big-endian UTF-16 after the mark fe ff. Its bytes are escaped afterwards, so the
    // zero high byte of "A" appears as \000 and alpha, 03b1, as \003 followed by b1.
    EXPECT_EQ(PDFTextString(QStringLiteral("A(\u03b1")), QByteArray("\xfe\xff\\000A\\000\\(\\003\xb1"));
    // The number is padded to six places; a longer one is written in full and not cut.
    EXPECT_EQ(AssembledObjectHeader(7), QByteArray("7      0 obj\r\n"));
    EXPECT_EQ(AssembledObjectHeader(123456), QByteArray("123456 0 obj\r\n"));
    EXPECT_EQ(AssembledObjectHeader(12345678), QByteArray("12345678 0 obj\r\n"));
    // In a name, "#" starts a hex code, so a literal one must itself be written as #23.
    EXPECT_EQ(PDFName("Liberation Sans#1/(x)"), QByteArray("Liberation#20Sans#231#2F#28x#29"));
}

// Numbers are written by a fast path of their own: every float must come out as the
// library's correctly rounded fixed-point text, halves to even included.
TEST(PDFTextsTest, NumbersAreTheFloatRoundedToFourDecimals)
{
    // The value is narrowed to float before it is formatted, as the writer works in single
    // precision. 1e300 therefore overflows to infinity and is expected as zero.
    auto reference = [](double v) {
        const float f = float(v);
        if (!std::isfinite(f)) return QByteArray("0.0000");
        char buf[80];
        const auto res = std::to_chars(buf, buf + sizeof buf, double(f), std::chars_format::fixed, 4);
        QByteArray s(buf, res.ptr - buf);
        return s == "-0.0000" ? QByteArray("0.0000") : s;
    };
    // 0.03125 lies exactly between two results and goes to the even 0.0312, while 0.09375 goes up
    // to 0.0938. The other values cover tiny, huge and overflowing input.
    std::vector<double> values = {0.03125, -0.03125, 0.09375, 0.15625, 1.00005, 2.5e-5, -2.5e-5, 7.5e-5,
                                  841.88976, 1e-40, 9.0e11, -9.1e11, 3.0e38, -3.0e38, 1e300};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const quint64 r = random();
        switch (i % 3) {
        case 0: values.push_back(double(qint32(r)) / 65536.0); break; // 1/65536 steps: many exact halves
        case 1: values.push_back(double(qint64(r % 4000000) - 2000000) / 997.0); break;
        default: {
            const quint32 bits = quint32(r);
            float f;
            std::memcpy(&f, &bits, sizeof f); // any float, huge and tiny ones too
            values.push_back(f);
        }
        }
    }
    int wrong = 0;
    for (double v : values) {
        char buf[kPDFNumberMax];
        // FormatPDFNumber returns the count of characters written, which sets the length of the
        // byte array.
        const QByteArray fast(buf, FormatPDFNumber(buf, v));
        // Every mismatch is counted, but only the first five are printed.
        if (fast != reference(v) && ++wrong <= 5) ADD_FAILURE() << v << ": " << fast.constData();
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PrintPDFTest, EmptyDocumentHasItsObjectsAndACrossReferenceTable)
{
    const QByteArray pdf = write([](TPrintPDF &) {});
    ASSERT_TRUE(pdf.startsWith("%PDF-1.6\r\n1      0 obj\r\n"));
    // The leading CRLF keeps the search from matching the end of "startxref"; adding 2 steps over
    // it to the table itself, the position that startxref must give.
    const qsizetype xref = pdf.lastIndexOf("\r\nxref\r\n") + 2;
    ASSERT_GT(xref, 0);
    EXPECT_TRUE(pdf.contains("xref\r\n0 9\r\n0000000000 65535 f\r\n"));
    EXPECT_TRUE(pdf.contains("<< /Size 9\r\n/Root 8 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n" +
                             QByteArray::number(xref) + "\r\n%%EOF\r\n"));
    // Every offset points at its object's number.
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    for (int obj = 1; obj <= 8; ++obj) {
        const qint64 off = lines.at(2 + obj).left(10).toLongLong();
        const QByteArray at = pdf.mid(off, 20);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 +0 obj\r\n").arg(obj)).match(QString::fromLatin1(at)).hasMatch())
            << obj << " " << at.constData();
    }
    // Streamed objects have one blank after the number, assembled ones fill six places.
    EXPECT_TRUE(pdf.contains("\r\n2 0 obj\r\n<<\r\n/Length 3 0 R\r\n>>\r\nstream\r\nendstream\r\nendobj\r\n3 0 obj\r\n0\r\n"));
    EXPECT_TRUE(pdf.contains("4      0 obj\r\n<<\r\n/Type /Outlines\r\n/Count 0\r\n>>"));
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 612.0000 792.0000]\r\n/Contents 2 0 R\r\n/Resources 5 0 R"));
    EXPECT_FALSE(pdf.contains("/UserUnit"));
    EXPECT_FALSE(pdf.contains("/Filter"));
}

TEST_F(PrintPDFTest, DocumentInformationIsEscapedAndDated)
{
    // The clock source is shared by the whole process, so it is cleared again once the file is
    // written.
    Clock::setSource([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    const QByteArray pdf = write([](TPrintPDF &) {}, {}, [](TPrintPDF &p) {
        p.DocumentInformation.Title = QStringLiteral("Ahnen (Teil 1) \\ \u0391");
        p.DocumentInformation.Author = QStringLiteral("Anna");
    });
    Clock::setSource({});
    EXPECT_TRUE(pdf.contains("/CreationDate (D:20240102030405)"));
    EXPECT_TRUE(pdf.contains("/Title (\xfe\xff\\000A\\000h\\000n\\000e\\000n\\000 \\000\\(\\000T"));
    EXPECT_TRUE(pdf.contains("\\000\\)\\000 \\000\\\\\\000 \\003\x91)"));
    EXPECT_TRUE(pdf.contains("/ModDate ()"));
}

TEST_F(PrintPDFTest, DrawingOperatorsWriteTheirContent)
{
    // PDF counts y from the bottom of the 792 pt page: y 20 becomes 772 and 40 becomes 752. The
    // rectangle runs down from its top edge, hence the height -50. The transformation matrix is
    // written as given, without this flip.
    const QByteArray content = firstContent(write([](TPrintPDF &p) {
        p.LineWidth = 2;
        p.DrawLine(10, 20, 30, 40, 0x0000FF);
        p.DrawRectangle(10, 20, 110, 70, clNone, 0x00FF00);
        p.LineWidth = 0;
        p.DrawRectangle(10, 20, 110, 70, 0xFF0000, clNone); // nothing: no fill, no line width
        p.PushStack();
        p.CurrentTransformationMatrix(1, 0, 0, 1, 5, 6);
        p.PopStack();
    }));
    EXPECT_EQ(content, QByteArray("2.0000 w\r\n1.0000 0.0000 0.0000 RG\r\n10.0000 772.0000 m\r\n30.0000 752.0000 l\r\nS\r\n"
                                  "2.0000 w\r\n0.0000 1.0000 0.0000 rg\r\n10.0000 772.0000 100.0000 -50.0000 re\r\nf\r\n"
                                  "q\r\n1.0000 0.0000 0.0000 1.0000 5.0000 6.0000 cm\r\nQ\r\n"));
}

TEST_F(PrintPDFTest, TextRunsSwitchFontsForCharactersOutsideWindows1252)
{
    // The font number follows the list, so DejaVu Sans is F2. Alpha has no Windows-1252 code and
    // goes to an added font, F3, where it has code 0; the run then returns to F2. The "ö" is the
    // single byte f6.
    const QByteArray pdf = write([](TPrintPDF &p) {
        p.Font.Name = QStringLiteral("DejaVu Sans");
        p.Font.Size = 10;
        p.TextOut(72, 100, QStringLiteral("Anna \u03b1 (Bj\u00f6rk)"), 0);
    }, {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    EXPECT_TRUE(firstContent(pdf).contains(
        "BT\r\n72.0000 692.0000 Td\r\n0.0000 0.0000 0.0000 rg\r\n/F2 10.0000 Tf\r\n(Anna ) Tj\r\n"
        "/F3 10.0000 Tf\r\n(\\000) Tj\r\n/F2 10.0000 Tf\r\n( \\(Bj\xf6rk\\)) Tj\r\nET\r\n"));
}

TEST_F(PrintPDFTest, LongTextsBecomeSeveralRunsAndUnlistedKeysGetEntries)
{
    // A run holds at most 4095 characters: 10000 is 2 x 4095 + 1810, so three Tj operators. The
    // font list is empty here, so the italic Times entry F1 is made when the text asks for it.
    const QString text(10000, QLatin1Char('x'));
    const QByteArray pdf = write([&](TPrintPDF &p) {
        p.Font.Name = QStringLiteral("Times New Roman");
        p.Font.Style = fsItalic;
        p.TextOut(0, 0, text, 0);
    });
    const QByteArray content = firstContent(pdf);
    EXPECT_EQ(content.count(" Tj"), 3);
    EXPECT_TRUE(content.contains("(" + QByteArray(4095, 'x') + ") Tj"));
    EXPECT_TRUE(content.contains("(" + QByteArray(1810, 'x') + ") Tj"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Times-Italic"));
    EXPECT_TRUE(pdf.contains("/F1 "));
}

TEST_F(PrintPDFTest, UserUnitScalesPagesAndFonts)
{
    // With a user unit of 2, everything is written at half size. The text's y is (1000 - 200) / 2
    // = 400, the font size 12 becomes 6 and the line width is halved as well. The page width ends
    // in .9502 and not .95 because 17007.9 has no exact float.
    const QByteArray pdf = write([](TPrintPDF &p) {
        p.Font.Size = 12;
        p.TextOut(100, 200, QStringLiteral("A"), 0);
        p.DrawLine(0, 0, 200, 0, 0);
    }, {}, [](TPrintPDF &p) {
        p.PageWidth = 17007.9f;
        p.PageHeight = 1000;
        p.PageUserUnit = 2;
    });
    EXPECT_TRUE(pdf.contains("/UserUnit 2.0000\r\n/MediaBox [ 0 0 8503.9502 500.0000]"));
    const QByteArray content = firstContent(pdf);
    EXPECT_TRUE(content.contains("50.0000 400.0000 Td"));
    EXPECT_TRUE(content.contains("/F1 6.0000 Tf"));
    EXPECT_TRUE(content.contains("0.5000 w"));
}

TEST_F(PrintPDFTest, GradientsOfOneColourPairShareAShading)
{
    const QByteArray pdf = write([](TPrintPDF &p) {
        // The angle goes into the page's matrix and not into the shading, so angles 0 and 90 can
        // share Sh1; only the third colour pair adds Sh2. For angle 0 the matrix turns the unit x
        // axis into 50 pt downwards from y 782, and the rectangle clips what would spill over the
        // box.
        p.DrawGradient(10, 10, 110, 60, 0x0000FF, 0xFF0000, 0);
        p.DrawGradient(10, 100, 110, 160, 0x0000FF, 0xFF0000, 90);
        p.NewPage();
        p.DrawGradient(10, 100, 110, 160, 0xFFFFFF, 0, 45);
    });
    EXPECT_EQ(pdf.count("/ShadingType 2"), 2);
    EXPECT_TRUE(pdf.contains("/C0 [1.0000 0.0000 0.0000 ]\r\n/C1 [ 0.0000 0.0000 1.0000]"));
    EXPECT_TRUE(pdf.contains("/Sh1 "));
    EXPECT_TRUE(pdf.contains("/Sh2 "));
    // Angle 0: the axis runs down the box, fill colour at the top.
    EXPECT_TRUE(firstContent(pdf).contains(
        "q\r\n10.0000 782.0000 100.0000 -50.0000 re\r\nW n\r\n0.0000 -50.0000 50.0000 0.0000 35.0000 782.0000 cm\r\n/Sh1 sh\r\nQ\r\n"));
    EXPECT_TRUE(pdf.contains("/Count 2"));
}

TEST_F(PrintPDFTest, CompressedDocumentsStayReadable)
{
    const QString path = dir.filePath(QStringLiteral("c.pdf"));
    // Compress is left at its default here, and the /Filter entry shows that this means
    // compressed.
    TPrintPDF pdf;
    pdf.FileName = path;
    pdf.SetFontsList({QStringLiteral("Arial")});
    pdf.BeginDoc();
    pdf.Font.Name = QStringLiteral("Arial");
    pdf.TextOut(72, 72, QStringLiteral("Compressed text"), 0);
    pdf.EndDoc();
    EXPECT_TRUE(test::readFile(path).contains("/Filter [/FlateDecode]"));
    EXPECT_QPDF_OK(path);
    const QString text = test::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Compressed text"))) << text.toStdString();
}

// Pages are compressed while the next ones are drawn; pictures drawn meanwhile make objects
// of their own. Every page keeps its text, in order, and the file is the same each time.
TEST_F(PrintPDFTest, ManyCompressedPagesWithPicturesKeepTheirOrder)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const TPicture picture = TPicture::fromImage(img);
    // A fixed clock: the two files must not differ by their creation second.
    Clock::setSource([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    auto writeOnce = [&](const QString &path) {
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.SetFontsList({QStringLiteral("Arial")});
        pdf.BeginDoc();
        pdf.Font.Name = QStringLiteral("Arial");
        for (int page = 1; page <= 60; ++page) {
            if (page > 1) pdf.NewPage();
            pdf.TextOut(72, 72, QStringLiteral("Page %1 of sixty").arg(page), 0);
            // Each name is new, so pages 7, 14 and so on up to 56 each add image objects between
            // the page streams instead of reusing an earlier picture.
            if (page % 7 == 0) pdf.DrawGraphic(100, 100, 20, 20, picture, QStringLiteral("pic%1").arg(page));
        }
        pdf.EndDoc();
        EXPECT_QPDF_OK(path);
        return test::readFile(path);
    };
    const QString path = dir.filePath(QStringLiteral("many.pdf"));
    const QByteArray first = writeOnce(path);
    const QString text = test::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    qsizetype at = 0;
    for (int page = 1; page <= 60; ++page) {
        // Each search starts at the previous hit, so a page out of order is not found and gives
        // -1, which fails the check.
        const qsizetype found = text.indexOf(QStringLiteral("Page %1 of sixty").arg(page), at);
        ASSERT_GE(found, at) << page;
        at = found;
    }
    // Byte equality also covers object numbers and offsets, so the background compression must not
    // let its timing affect the layout of the file.
    EXPECT_EQ(writeOnce(dir.filePath(QStringLiteral("again.pdf"))), first);
    Clock::setSource({});
}

TEST_F(PrintPDFTest, FailuresRaiseAndLeaveNoFile)
{
    TPrintPDF missing;
    missing.FileName = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
    EXPECT_THROW(missing.BeginDoc(), std::runtime_error);

    const QString target = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old version");
    }
    {
        // Destroyed without EndDoc, the writer must leave the old file as it was and no partial
        // file beside it.
        TPrintPDF abandoned;
        abandoned.FileName = target;
        abandoned.BeginDoc();
        abandoned.DrawLine(0, 0, 1, 1, 0);
    } // never finished
    EXPECT_EQ(test::readFile(target), QByteArray("old version"));
    // This listing has to come before the write() below, which adds out.pdf to the same folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});
    // Drawing before BeginDoc is dropped when the document starts.
    const QByteArray pdf = write([](TPrintPDF &) {}, {}, [](TPrintPDF &p) { p.DrawLine(0, 0, 1, 1, 0); });
    EXPECT_EQ(firstContent(pdf), QByteArray());
}

} // namespace
