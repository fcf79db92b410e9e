// The person list of a sample tree with the standard layout, written as PDF on a fixed
// clock: the file must keep its exact bytes when the layout and writing steps are made
// faster. The digest was taken from the writer before that work; it holds for the fonts
// this machine's install script puts in place.
#include "OutputTestSupport.h"

#include "common/TestData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/TreeFixture.h"
#include "output/Canvas.h"
#include "output/GraphList.h"
#include "output/GraphOutput.h"
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"
#include "platform/Clock.h"
#include "platform/ThreadPools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <climits>

using namespace zolt;

namespace
{

class ListPdfBytesTest : public zolt::test::TreeTest
{
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        TreeTest::SetUp();
        InstallOutput();
        Clock::setSource([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    }
    void TearDown() override
    {
        Clock::setSource({});
        TreeTest::TearDown();
    }

    // The list laid out on a 96-dpi canvas and written as PDF; the file's bytes. adjust
    // may change the layout first.
    QByteArray writeList(const QString &name, const std::function<void(TRenderSettings &)> &adjust = {})
    {
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, nullptr, {}, nullptr);
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
        TRenderSettings &rs = *out->rendersettings;
        if (adjust) adjust(rs);
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
        rs.LeftMargin = rs.RightMargin = rs.TopMargin = rs.BottomMargin = 15;
        rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
        rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
        out->Build();
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        LayoutOutput(*out, &canvas, 96, 96);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SaveAsPDF(*out, path));
        EXPECT_GT(out->numpages, 20);
        EXPECT_EQ(out->numpages, out->preparedpages);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ListPdfBytesTest, PersonListOfASampleTreeKeepsItsBytes)
{
    const QString copy = dir.filePath(QStringLiteral("royal92.ged"));
    ASSERT_TRUE(QFile::copy(zolt::test::gedcomSample(QStringLiteral("samples/royal92.ged")), copy));
    ASSERT_TRUE(ReadGEDCOMFile(copy, nullptr, nullptr, false, nullptr));
    const QByteArray first = writeList(QStringLiteral("a.pdf"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_QPDF_OK(dir.filePath(QStringLiteral("a.pdf")));
    // A second list of the same tree: nothing kept from the first may change it.
    EXPECT_EQ(writeList(QStringLiteral("b.pdf")), first);
    EXPECT_EQ(QCryptographicHash::hash(first, QCryptographicHash::Sha256).toHex().toStdString(),
              "26c5fed95627aca2095199f60010dda9b0e65be2890b87107b0ab8e676113c0d");
}

// Persons whose boxes take the less common ways through the layout: underline marks,
// a place that reads as a picture (built on the layout thread), characters outside
// Windows-1252, dates in words and ranges, events without date, persons without names.
QByteArray trickyTree(int persons)
{
    static const char *const names[] = {"Anna /Berg/", "Jo_hn_ /Sm_ith/", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD /\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2/",
                                        "", "Zo\xC3\xAB /M\xC3\xBCller-L\xC3\xBC" "denscheid von und zu Hohenstein-Ernstthal/",
                                        "/Berg/", "\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB1\xCE\xBD\xCE\xB4\xCF\x81\xCE\xBF\xCF\x82 /Papadopoulos/",
                                        // Wider than a line: split where the box is laid out.
                                        "Maximiliane Theodora Friederike Wilhelmine Auguste Charlotte Luise Henriette "
                                        "/Schwarzenberg-Hohenzollern-Sigmaringen-Wittelsbach-Oldenburg-Mecklenburgstrelitz-"
                                        "Sachsencoburgundgotha-Braunschweiglueneburg-Hessendarmstadt/"};
    static const char *const dates[] = {"12 MAR 1901", "ABT 1850", "BET 1700 AND 1710", "(in spring)", "", "1 JAN 2000"};
    static const char *const places[] = {"Berlin, Germany", ",,Hamburg,", "@@Home", "", "K\xC3\xB8" "benhavn"};
    QByteArray g = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 0; i < persons; ++i) {
        g += "0 @I" + QByteArray::number(i) + "@ INDI\n";
        if (const char *n = names[i % 8]; *n) g += QByteArray("1 NAME ") + n + "\n";
        if (i % 3 != 2) {
            g += "1 BIRT\n";
            if (const char *d = dates[i % 6]; *d) g += QByteArray("2 DATE ") + d + "\n";
            if (const char *p = places[i % 5]; *p) g += QByteArray("2 PLAC ") + p + "\n";
        }
        if (i % 4 == 1) g += "1 DEAT Y\n";
        else if (i % 4 == 3) g += QByteArray("1 DEAT\n2 DATE ") + dates[(i / 4) % 6] + "\n2 PLAC " + places[(i / 3) % 5] + "\n";
    }
    g += "0 TRLR\n";
    return g;
}

// Long lists make their boxes' sort values and display lists on several threads ahead
// of sorting and layout; the file must be the one the one-by-one steps write.
TEST_F(ListPdfBytesTest, ListsBuiltAheadMatchTheOneByOneBuild)
{
    const QString path = dir.filePath(QStringLiteral("tricky.ged"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(trickyTree(3000));
    }
    ASSERT_TRUE(ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr));
    const qsizetype before = TGraphList::AheadMinBoxes;
    const int threads = zolt::WorkPool()->maxThreadCount();
    zolt::WorkPool()->setMaxThreadCount(std::max(threads, 4));
    // A postfix in a font of its own takes its blank's width from the run before it.
    const auto ownPostfix = [](TRenderSettings &rs) {
        TRenderContent &last = *rs.IndiContents->GetItem(0);
        last.postfix.enabled = true;
        last.postfix.str = QStringLiteral(" \u2020");
        last.postfix.fontname = QStringLiteral("DejaVu Serif");
    };
    for (const auto &adjust : {std::function<void(TRenderSettings &)>{}, std::function<void(TRenderSettings &)>(ownPostfix)}) {
        TGraphList::AheadMinBoxes = LLONG_MAX;
        const QByteArray oneByOne = writeList(QStringLiteral("one.pdf"), adjust);
        TGraphList::AheadMinBoxes = 1;
        const QByteArray ahead = writeList(QStringLiteral("ahead.pdf"), adjust);
        ASSERT_FALSE(oneByOne.isEmpty());
        EXPECT_TRUE(ahead == oneByOne) << "ahead " << ahead.size() << " bytes, one by one " << oneByOne.size();
    }
    TGraphList::AheadMinBoxes = before;
    zolt::WorkPool()->setMaxThreadCount(threads);
}

// Pages drawn ahead on workers must give the bytes of pages drawn one after the other,
// also where a page brings new special characters, pictures or underlines that change
// what the pages after it rely on.
TEST_F(ListPdfBytesTest, PagesDrawnAheadMatchPagesDrawnInTurn)
{
    const QString path = dir.filePath(QStringLiteral("tricky.ged"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Persons spread over the list, each with a character no page before it has.
        QByteArray g = trickyTree(1500);
        g.chop(int(qstrlen("0 TRLR\n")));
        for (int k = 0; k < 78; ++k) {
            const QByteArray c = QString(QChar(0x100 + k)).toUtf8();
            g += "0 @X" + QByteArray::number(k) + "@ INDI\n1 NAME Eva" + c + " /" + char('A' + k % 26) + "x" +
                 char('a' + k / 26) + "/\n1 BIRT\n2 PLAC Ort " + c + "\n";
        }
        f.write(g + "0 TRLR\n");
    }
    ASSERT_TRUE(ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr));
    const int threads = zolt::WorkPool()->maxThreadCount();
    zolt::WorkPool()->setMaxThreadCount(std::max(threads, 4));
    const int before = PDFPagesAhead;
    PDFPagesAhead = 0;
    const QByteArray inTurn = writeList(QStringLiteral("turn.pdf"));
    ASSERT_FALSE(inTurn.isEmpty());
    for (int window : {1, 3, -1}) {
        PDFPagesAhead = window;
        const QByteArray ahead = writeList(QStringLiteral("ahead.pdf"));
        EXPECT_TRUE(ahead == inTurn) << "window " << window << ": " << ahead.size() << " bytes, in turn "
                                     << inTurn.size();
    }
    PDFPagesAhead = before;
    zolt::WorkPool()->setMaxThreadCount(threads);
}

} // namespace
