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
#include "output/GraphOutput.h"
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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

    // The list laid out on a 96-dpi canvas and written as PDF; the file's bytes.
    QByteArray writeList(const QString &name)
    {
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, nullptr, {}, nullptr);
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
        TRenderSettings &rs = *out->rendersettings;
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

} // namespace
