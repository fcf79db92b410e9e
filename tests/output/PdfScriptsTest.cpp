// Names in scripts the standard PDF fonts lack: the chart's PDF shows them as the
// screen does, from embedded fonts, and they can be copied out of it again.
#include "OutputTestSupport.h"

#include "model/GEDCOMclasses.h"
#include "model/TreeFixture.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/FontMetrics.h"
#include "output/GraphReps.h"
#include "output/OutputSteps.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zolt;

namespace
{

class PdfScriptsTest : public zolt::test::TreeTest
{
protected:
    static TIndividual *person(const char *name, TGender sex)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        p->Fsex = sex;
        return p;
    }
    QTemporaryDir dir;
};

// Dark pixels in the middle of a box (its frame and fill stay out).
int inkInBox(const QImage &img, const TLayoutRep &r, double pxPerMm)
{
    const int x0 = int((r.posx + r.dx * 0.15) * pxPerMm), x1 = int((r.posx + r.dx * 0.85) * pxPerMm);
    const int y0 = int((r.posy + r.dy * 0.15) * pxPerMm), y1 = int((r.posy + r.dy * 0.85) * pxPerMm);
    int dark = 0;
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
            if (qGray(img.pixel(x, y)) < 110) ++dark;
    return dark;
}

} // namespace

TEST_F(PdfScriptsTest, ChartNamesInEveryScriptHaveInkAndText)
{
    TIndividual *c = person("Sokrates /Σωκράτης/", male);
    TIndividual *f = person("Иван /Иванов/", male), *m = person("李 /王/", female);
    TIndividual *ff = person("☙ /Fleuron/", male), *fm = person("Łucja /Żółć/", female);
    TFamily *parents = addFamily(f, m);
    addChild(parents, c);
    TFamily *grand = addFamily(ff, fm);
    addChild(grand, f);

    auto t = std::make_unique<TAncDescTree>(c, atAncestors);
    ASSERT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    t->rendersettings->GenerationLimitAncestors = 3;
    t->rendersettings->Condition.clear();
    t->Build();
    TRecordingCanvas canvas(96, 96);
    LayoutOutput(*t, &canvas, 96, 96);
    const QString pdf = dir.filePath(QStringLiteral("scripts.pdf"));
    ASSERT_TRUE(SaveAsPDF(*t, pdf));
    EXPECT_QPDF_OK(pdf);

    // The standard font names its Latin characters; what it lacks comes from
    // embedded fonts, the one the screen draws the character with.
    const QString fonts = zolt::test::runTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("DejaVuSans\\S* +TrueType +Custom +yes +no +yes"))
                    .match(fonts).hasMatch())
        << fonts.toStdString();
    for (const QString &line : fonts.split(u'\n'))
        if (line.contains(QStringLiteral("TrueType"))) {
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +(no|yes) +yes"))))
                << "not embedded or without ToUnicode: " << line.toStdString();
        }

    // Han characters come from a font that has them, not as missing-glyph boxes
    // (which would have ink too).
    EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << fonts.toStdString();
    // Its few glyphs, not the whole font of several megabytes.
    EXPECT_LT(QFileInfo(pdf).size(), 600 * 1024);
    for (const char32_t c : {U'李', U'王'}) {
        const TFontFace *text = TFontMetrics::instance().face(QStringLiteral("Arial"), 0);
        ASSERT_NE(text, nullptr);
        const TFontFace::Glyph &g = text->glyph(c);
        EXPECT_NE(g.face, text);
        EXPECT_NE(g.index, 0u) << "no glyph for U+" << std::hex << quint32(c);
    }

    const QString text = zolt::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char *name : {"Σωκράτης", "Иванов", "李", "☙", "Żółć", "Łucja"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();

    const QString png = dir.filePath(QStringLiteral("scripts"));
    zolt::test::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                     QStringLiteral("144"), QStringLiteral("-singlefile"), pdf, png});
    const QImage img(png + QStringLiteral(".png"));
    ASSERT_FALSE(img.isNull());
    const double pxPerMm = 144 / 25.4;
    int boxes = 0;
    for (int g = t->genmin; g <= t->genmax; ++g)
        for (TRep *r : t->Generation(g))
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
                ++boxes;
                EXPECT_GT(inkInBox(img, *ir, pxPerMm), 20) << ir->indi->name().toStdString();
            }
    EXPECT_EQ(boxes, 5);
}

// A chart of names in right-to-left, Cyrillic, Greek and Han scripts: every box is
// wide enough for its name, and the PDF gives every name back as it was typed.
TEST_F(PdfScriptsTest, RightToLeftNamesAreShapedAndCopyable)
{
    TIndividual *c = person("محمد /الحسيني/", male);
    TIndividual *f = person("שרה /לוי/", female), *m = person("Иван /Петров/", male);
    TIndividual *ff = person("Σοφία /Παπαδοπούλου/", female), *fm = person("李 /王/", male);
    TFamily *parents = addFamily(m, f);
    addChild(parents, c);
    TFamily *grand = addFamily(fm, ff);
    addChild(grand, m);

    auto t = std::make_unique<TAncDescTree>(c, atAncestors);
    ASSERT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    t->rendersettings->GenerationLimitAncestors = 3;
    t->rendersettings->Condition.clear();
    t->Build();
    TRecordingCanvas canvas(96, 96);
    LayoutOutput(*t, &canvas, 96, 96);
    // To look at it: ZOLT_KEEP_PDF=file keeps the PDF there.
    const QString pdf = qEnvironmentVariableIsSet("ZOLT_KEEP_PDF") ? qEnvironmentVariable("ZOLT_KEEP_PDF")
                                                                    : dir.filePath(QStringLiteral("rtl.pdf"));
    ASSERT_TRUE(SaveAsPDF(*t, pdf));
    EXPECT_QPDF_OK(pdf);

    QString text = zolt::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
    for (const char *name : {"محمد", "الحسيني", "שרה", "לוי", "Петров", "Παπαδοπούλου", "李", "王"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();

    // The name's glyphs lie inside its box.
    const QString png = dir.filePath(QStringLiteral("rtl"));
    zolt::test::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                     QStringLiteral("144"), QStringLiteral("-singlefile"), pdf, png});
    const QImage img(png + QStringLiteral(".png"));
    ASSERT_FALSE(img.isNull());
    const double pxPerMm = 144 / 25.4;
    int boxes = 0;
    for (int g = t->genmin; g <= t->genmax; ++g)
        for (TRep *r : t->Generation(g))
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
                ++boxes;
                EXPECT_GT(inkInBox(img, *ir, pxPerMm), 20) << ir->indi->name().toStdString();
            }
    EXPECT_EQ(boxes, 5);
}

// Letters with vowel marks are drawn as clusters of glyphs; copied or searched, each
// name comes out whole, as it was typed, not broken at its marks.
TEST_F(PdfScriptsTest, NamesWithVowelMarksComeOutWhole)
{
    const char *const names[] = {"مُحَمَّدة", "الحُسَيْني", "שָׁלוֹם", "לֵוִי", "Nguyễn"};
    TIndividual *c = person("مُحَمَّدة /الحُسَيْني/", female);
    TIndividual *f = person("שָׁלוֹם /לֵוִי/", male), *m = person("Thị /Nguyễn/", female);
    addChild(addFamily(f, m), c);

    auto t = std::make_unique<TAncDescTree>(c, atAncestors);
    ASSERT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    t->rendersettings->Condition.clear();
    t->Build();
    TRecordingCanvas canvas(96, 96);
    LayoutOutput(*t, &canvas, 96, 96);
    const QString pdf = dir.filePath(QStringLiteral("marks.pdf"));
    ASSERT_TRUE(SaveAsPDF(*t, pdf));
    EXPECT_QPDF_OK(pdf);

    for (const QString &mode : {QString(), QStringLiteral("-raw")}) {
        QStringList args{pdf, QStringLiteral("-")};
        if (!mode.isEmpty()) args.prepend(mode);
        QString text = zolt::test::runTool(QStringLiteral("pdftotext"), args);
        text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const char *name : names)
            EXPECT_TRUE(words.contains(QString::fromUtf8(name))) << name << " " << mode.toStdString() << "\n"
                                                                 << text.toStdString();
    }
}
