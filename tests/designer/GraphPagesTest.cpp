// Every page an output shows is in what it saves and prints: for each kind of output of
// several pages, each page of the saved PDF and of the printed document carries the
// texts of the boxes the window shows on that page, and its ink lies where the
// window's drawing of that page puts it.
#include "common/TestData.h"
#include "controls/FakePrinters.h"
#include "designer/Graph.h"
#include "designer/GraphExport.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "output/Canvas.h"
#include "output/GraphBook.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/InstallOutput.h"
#include "output/MetafileCheck.h"
#include "output/OutputTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace graph_pages_test
{

// A pedigree of seven generations (Kekule numbers 1 to 127) with births, deaths and
// marriages: enough for several pages of every kind of output.
QByteArray pedigreeGedcom()
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static const char *const given[] = {"Albert", "Berta", "Conrad", "Dora", "Emil", "Frieda", "Gustav", "Hedwig"};
    QByteArray g = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    const int persons = 127;
    for (int k = 1; k <= persons; ++k) {
        const int gen = int(std::log2(k));
        const int born = 1980 - 30 * gen - k % 7;
        const QByteArray n = QByteArray::number(k);
        g += "0 @I" + n + "@ INDI\n";
        g += "1 NAME " + QByteArray(given[k % 8]) + n + " /Stamm" + QByteArray::number(k % 11) + "/\n";
        g += QByteArray("1 SEX ") + (k == 1 || k % 2 == 0 ? "M" : "F") + "\n";
        g += "1 BIRT\n2 DATE " + QByteArray::number(k % 28 + 1) + ' ' + months[k % 12] + ' ' +
             QByteArray::number(born) + "\n2 PLAC Dorf" + n + "\n";
        if (gen > 1) g += "1 DEAT\n2 DATE " + QByteArray::number(born + 60 + k % 20) + "\n2 PLAC Stadt" + n + "\n";
        if (k > 1) g += "1 FAMS @F" + QByteArray::number(k / 2) + "@\n";
        if (2 * k + 1 <= persons) g += "1 FAMC @F" + n + "@\n";
    }
    for (int k = 1; 2 * k + 1 <= persons; ++k) {
        const QByteArray n = QByteArray::number(k);
        const int gen = int(std::log2(k));
        g += "0 @F" + n + "@ FAM\n1 HUSB @I" + QByteArray::number(2 * k) + "@\n1 WIFE @I" +
             QByteArray::number(2 * k + 1) + "@\n1 CHIL @I" + n + "@\n1 MARR\n2 DATE " +
             QByteArray::number(1955 - 30 * gen) + "\n2 PLAC Kirche" + n + "\n";
    }
    g += "0 TRLR\n";
    return g;
}

// The words of a text: letters and digits, compatibility forms folded (a ligature the
// PDF reader gives back as one character is its letters).
QSet<QString> words(const QString &text)
{
    static const QRegularExpression split(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QSet<QString> out;
    for (const QString &w : text.normalized(QString::NormalizationForm_KC).split(split, Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// Mean darkness (0 white, 1 black) of each cell of a grid laid over the page.
constexpr int GridX = 6, GridY = 8;
std::vector<double> inkGrid(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> sum(GridX * GridY, 0), count(GridX * GridY, 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        const int cy = std::min(GridY - 1, y * GridY / grey.height());
        for (int x = 0; x < grey.width(); ++x) {
            const int c = cy * GridX + std::min(GridX - 1, x * GridX / grey.width());
            sum[size_t(c)] += (255 - line[x]) / 255.0;
            count[size_t(c)] += 1;
        }
    }
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = count[i] > 0 ? sum[i] / count[i] : 0;
    return sum;
}

// Mean darkness of a part of a page (mm) in a picture of the whole page.
double inkIn(const QImage &page, const QRectF &mm)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const double sx = grey.width() / 210.0, sy = grey.height() / 297.0;
    const QRect r = QRect(QPoint(int(mm.left() * sx), int(mm.top() * sy)), QPoint(int(mm.right() * sx), int(mm.bottom() * sy)))
                        .intersected(grey.rect());
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += (255 - grey.constScanLine(y)[x]) / 255.0;
    return r.isEmpty() ? 0 : sum / (double(r.width()) * r.height());
}

double total(const std::vector<double> &grid)
{
    double t = 0;
    for (double v : grid) t += v;
    return t / double(grid.size());
}

constexpr double Dpi = 50;

// The pages of a PDF file as pictures and as texts.
struct PdfPages {
    std::vector<QImage> images;
    QStringList texts;
};

// The words of expected that the text lacks.
QStringList lacking(const QSet<QString> &expected, const QString &text)
{
    const QSet<QString> found = words(text);
    QStringList out;
    for (const QString &w : expected)
        if (!found.contains(w)) out << w;
    out.sort();
    return out;
}

// The texts of an EMF file's text records, one line each.
QString emfText(const QByteArray &d)
{
    QString out;
    for (qsizetype at = 0; at + 8 <= d.size();) {
        const quint32 type = zolt::test::le32(d, at), size = zolt::test::le32(d, at + 4);
        if (size < 8 || size > quint32(d.size() - at)) break;
        if (type == 84 && size >= 52) { // EMR_EXTTEXTOUTW
            const quint32 count = zolt::test::le32(d, at + 44), offString = zolt::test::le32(d, at + 48);
            if (offString + count * 2 <= size)
                out += QString(reinterpret_cast<const QChar *>(d.constData() + at + offString), count) + u'\n';
        }
        at += size;
    }
    return out;
}

// The words of expected that do not stand in the text (written by a file whose runs
// need not break at words).
QStringList notIn(const QSet<QString> &expected, const QString &text)
{
    QStringList out;
    for (const QString &w : expected)
        if (!text.contains(w)) out << w;
    out.sort();
    return out;
}

// prefix: where the pictures of the pages go; none without one.
PdfPages readPdf(const QString &pdf, const QString &prefix)
{
    PdfPages out;
    // pdftotext ends every page with a form feed.
    out.texts = zolt::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                   pdf, QStringLiteral("-")})
                    .split(u'\f');
    if (!out.texts.isEmpty() && out.texts.last().trimmed().isEmpty()) out.texts.removeLast();
    if (prefix.isEmpty()) return out;
    zolt::test::runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-gray"), pdf, prefix});
    const QFileInfo info(prefix);
    QStringList files = QDir(info.absolutePath())
                            .entryList({info.fileName() + QStringLiteral("-*.pgm")}, QDir::Files, QDir::Name);
    // Page numbers are padded to one width: the names sort in page order.
    for (const QString &f : std::as_const(files)) out.images.push_back(QImage(info.absolutePath() + u'/' + f));
    return out;
}

struct Kind {
    const char *name;
    TGraphType type;
    int persons; // the start persons: Kekule numbers 1 to this
    int minPages;
};
void PrintTo(const Kind &k, std::ostream *os)
{
    *os << k.name;
}

class GraphPagesBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallOutput();
        LoadLanguageFile(lngENGLISH, QString());
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto fake = std::make_unique<FakePrinters>();
        printers = fake.get();
        printers->pdfFile = dir.filePath(QStringLiteral("printed.pdf"));
        before = SetPrinters(std::move(fake));
        tree = new TFamTree;
        SetCurrentTree(tree);
    }
    void read(const QString &file)
    {
        // A copy, so that the import log goes into the test's own folder.
        const QString copy = dir.filePath(QFileInfo(file).fileName());
        if (QFileInfo(file).absoluteFilePath() != QFileInfo(copy).absoluteFilePath())
            ASSERT_TRUE(QFile::copy(file, copy));
        // Lines the reader does not know become notes without asking.
        SetConfirmYesNoHandler([](int) { return true; });
        QString error;
        const bool ok = ReadGEDCOMFile(*tree, copy, nullptr, nullptr, false, nullptr, &error);
        SetConfirmYesNoHandler({});
        ASSERT_TRUE(ok) << error.toStdString();
    }
    void TearDown() override
    {
        GraphExportRunHook = nullptr;
        form.reset();
        delete tree;
        SetCurrentTree(nullptr);
        SetPrinters(std::move(before));
    }

    // The person of Kekule number k: the only one whose given name ends in k.
    TIndividual *byKekule(int k) const
    {
        static const QRegularExpression number(QStringLiteral("\\d+$"));
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            TIndividual *p = tree->INDIviduals.GetItem(i);
            if (p->GetFirstName().trimmed().endsWith(QString::number(k)) &&
                number.match(p->GetFirstName().trimmed()).captured() == QString::number(k))
                return p;
        }
        ADD_FAILURE() << "no person " << k;
        return nullptr;
    }

    TGraphForm &open(TGraphType type, TIndividuals &persons)
    {
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(type, &persons, {}, nullptr);
        EXPECT_TRUE(out);
        EXPECT_TRUE(out->LoadLayout(QStringLiteral("Standard"), QString()));
        auto a4 = [](TRenderSettings &rs) {
            rs.PaperWidth = 210;
            rs.PaperHeight = 297;
            rs.AutoOrientation = false;
        };
        a4(*out->rendersettings);
        if (auto *book = dynamic_cast<TGraphBookBase *>(out.get()))
            for (int i = 0; i < book->SectionCount(); ++i) a4(*book->Section(i)->rendersettings);
        form = std::make_unique<TGraphForm>();
        form->Message = [this](const QString &, const QString &t) { messages << t; };
        form->PersonalDir = dir.path();
        form->SetGraphOutput(std::move(out));
        form->resize(900, 700);
        form->show();
        form->RunBuilder(true);
        form->PrepareAllPages();
        return *form;
    }

    // The window's drawing of a page, as the preview draws it.
    QImage screenPage(TGraphForm &f, int page)
    {
        const double dpmm = Dpi / 25.4;
        QImage image(int(std::lround(210 * dpmm)), int(std::lround(297 * dpmm)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        zolt::TPainterCanvas canvas(&painter, Dpi, Dpi);
        f.RenderTree(&canvas, page, 0, 0, image.width(), image.height(), 0, 0, dpmm, dpmm, 1, false, false);
        painter.end();
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

    // The boxes the output puts on a page with their words (their display lists, as
    // just drawn); the words of all of them in words.
    struct Box {
        QRectF mm;
        QSet<QString> words;
    };
    static std::vector<Box> pageBoxes(TGraphOutput &out, int page, QSet<QString> *all = nullptr)
    {
        TGraphOutput *section = &out;
        int inSection = page;
        if (auto *book = dynamic_cast<TGraphBook *>(&out)) {
            int s = -1;
            book->PageToSectionNumber(page, s, inSection);
            if (s < 0) return {};
            section = book->Section(s);
        }
        QList<TLayoutRep *> reps;
        QList<TRenderFont *> fonts;
        QList<TRenderContents *> contents;
        section->RepsIn(inSection, -1, -1, section->width + 2, section->height + 2, reps, fonts, contents);
        std::vector<Box> boxes;
        for (TLayoutRep *rep : std::as_const(reps)) {
            if (!rep->displaylist) continue;
            Box b{QRectF(rep->posx, rep->posy, rep->dx, rep->dy), {}};
            for (int i = 0; i < rep->displaylist->Count(); ++i)
                if (const TRenderListEntry *e = rep->displaylist->GetItem(i); !e->IsPicture()) b.words += words(e->s);
            if (b.words.isEmpty()) continue;
            if (all) *all += b.words;
            boxes.push_back(std::move(b));
        }
        return boxes;
    }
    static QSet<QString> boxWords(TGraphOutput &out, int page)
    {
        QSet<QString> all;
        pageBoxes(out, page, &all);
        return all;
    }

    QTemporaryDir dir;
    FakePrinters *printers = nullptr;
    std::unique_ptr<TPrinterService> before;
    TFamTree *tree = nullptr;
    std::unique_ptr<TGraphForm> form;
    QStringList messages;
};

class GraphPagesTest : public GraphPagesBase, public ::testing::WithParamInterface<Kind>
{
protected:
    void SetUp() override
    {
        GraphPagesBase::SetUp();
        const QString ged = dir.filePath(QStringLiteral("pedigree.ged"));
        QFile f(ged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pedigreeGedcom());
        f.close();
        read(ged);
        ASSERT_EQ(tree->INDIviduals.Count(), 127);
    }
};

TEST_P(GraphPagesTest, EverySavedAndPrintedPageIsTheWindowsPage)
{
    const Kind &kind = GetParam();
    TIndividuals persons;
    for (int k = 1; k <= kind.persons; ++k) persons.append(byKekule(k));
    TGraphForm &f = open(kind.type, persons);
    TGraphOutput &out = *f.GraphOutput;
    const int pages = out.numpages;
    ASSERT_GE(pages, kind.minPages) << "the fixture should give several pages";
    ASSERT_FALSE(f.IsTreeGraph());

    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    f.SavePrintoutExecute(saved);
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true}; };
    f.PrintExecute();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const struct {
        const char *what;
        PdfPages doc;
        bool text;
    } docs[] = {{"saved", readPdf(saved, dir.filePath(QStringLiteral("saved"))), true},
                {"printed", readPdf(printers->pdfFile, dir.filePath(QStringLiteral("printed"))), false}};
    for (const auto &d : docs) {
        if (d.text) ASSERT_EQ(int(d.doc.texts.size()), pages) << d.what;
        ASSERT_EQ(int(d.doc.images.size()), pages) << d.what;
    }

    for (int p = 1; p <= pages; ++p) {
        const QImage screenImage = screenPage(f, p);
        const std::vector<double> screen = inkGrid(screenImage);
        QSet<QString> expected;
        const std::vector<Box> boxes = pageBoxes(out, p, &expected);
        ASSERT_FALSE(expected.isEmpty()) << "page " << p;
        EXPECT_GT(total(screen), 0.001) << "page " << p;
        for (const auto &d : docs) {
            const std::string where = std::string(d.what) + " page " + std::to_string(p) + " of " +
                                      std::to_string(pages);
            // The printer's PDF holds its glyphs as outlines, without text to read back:
            // there each box's text is found as the ink in the box's place.
            if (d.text) {
                const QStringList missing = lacking(expected, d.doc.texts[p - 1]);
                EXPECT_TRUE(missing.isEmpty()) << where << " lacks " << missing.join(u' ').toStdString();
            }
            const QImage &image = d.doc.images[size_t(p - 1)];
            int inkless = 0;
            for (const Box &b : boxes) {
                const double want = inkIn(screenImage, b.mm), got = inkIn(image, b.mm);
                // Text comes out darker from a PDF reader than from the window's drawing
                // at this resolution; a box drawn elsewhere or not at all is far off.
                if ((got < 0.5 * want - 0.005 || got > 2 * want + 0.01) && ++inkless <= 3)
                    ADD_FAILURE() << where << ": the box of " << QStringList(b.words.values()).join(u' ').toStdString()
                                  << " has ink " << got << " where the window has " << want;
            }
            // The ink in each part of the page: what the window shows there, within what
            // two renderers' anti-aliasing and font hinting make of it.
            const std::vector<double> ink = inkGrid(d.doc.images[size_t(p - 1)]);
            double worst = 0;
            for (size_t c = 0; c < ink.size(); ++c) worst = std::max(worst, std::fabs(ink[c] - screen[c]));
            EXPECT_LT(worst, 0.03) << where;
            EXPECT_NEAR(total(ink), total(screen), 0.25 * total(screen) + 0.002) << where;
        }
    }
}

// The files of one page (metafile, picture, and SVG where the output writes one) hold
// the page the window shows; the web page holds every page, each in its own container.
TEST_P(GraphPagesTest, SinglePageFilesAndTheWebPageHoldTheirPages)
{
    const Kind &kind = GetParam();
    TIndividuals persons;
    for (int k = 1; k <= kind.persons; ++k) persons.append(byKekule(k));
    TGraphForm &f = open(kind.type, persons);
    const int pages = f.GraphOutput->numpages;
    ASSERT_GE(pages, kind.minPages);
    GraphExportRunHook = [](TGraphExportForm *d) {
        d->ComboDPI->setEditText(QString::number(Dpi));
        return int(QDialog::Accepted);
    };
    // The window draws every page first (as the page strip does), so that the files
    // cannot take their page from the one drawn last.
    std::vector<std::vector<double>> screens;
    std::vector<QSet<QString>> texts;
    for (int p = 1; p <= pages; ++p) {
        screens.push_back(inkGrid(screenPage(f, p)));
        texts.push_back(boxWords(*f.GraphOutput, p));
    }
    for (int p = 1; p <= pages; ++p) {
        f.EditPage->setText(QString::number(p));
        f.EditPageDone();
        ASSERT_EQ(f.curpage, p);
        const std::vector<double> &screen = screens[size_t(p - 1)];
        const QSet<QString> &expected = texts[size_t(p - 1)];
        const std::string where = "page " + std::to_string(p) + " of " + std::to_string(pages);
        if (f.WritesSVG()) {
            const QString svg = dir.filePath(QStringLiteral("page.svg"));
            f.SavePrintoutExecute(svg);
            EXPECT_EQ(notIn(expected, QString::fromUtf8(zolt::test::readFile(svg))).join(u' ').toStdString(), "") << "SVG " << where;
        }
        const QString emf = dir.filePath(QStringLiteral("page.emf"));
        f.SavePrintoutExecute(emf);
        EXPECT_EQ(notIn(expected, emfText(zolt::test::readFile(emf))).join(u' ').toStdString(), "") << "EMF " << where;
        const QString png = dir.filePath(QStringLiteral("page.png"));
        f.SavePrintoutExecute(png);
        const std::vector<double> ink = inkGrid(QImage(png));
        double worst = 0;
        for (size_t c = 0; c < ink.size(); ++c) worst = std::max(worst, std::fabs(ink[c] - screen[c]));
        EXPECT_LT(worst, 0.03) << "PNG " << where;
    }
    const QString html = dir.filePath(QStringLiteral("pages.html"));
    f.SavePrintoutExecute(html);
    QStringList containers = QString::fromUtf8(zolt::test::readFile(html)).split(QStringLiteral("<div style=\"position:relative;"));
    containers.removeFirst(); // what stands before the first page
    ASSERT_EQ(containers.size(), pages);
    for (int p = 1; p <= pages; ++p)
        EXPECT_EQ(notIn(texts[size_t(p - 1)], containers[p - 1]).join(u' ').toStdString(), "") << "HTML page " << p;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Outputs, GraphPagesTest,
                         ::testing::Values(Kind{"AncestorsPage", gtAncestorsPage, 1, 4},
                                           Kind{"PersonPages", gtIndiPages, 6, 4},
                                           Kind{"FamilyGroupSheets", gtFamilyGroupSheets, 6, 3},
                                           Kind{"PersonList", gtIndiList, 127, 3},
                                           Kind{"AncestorReport", gtAhnentafel, 1, 3},
                                           Kind{"BookOfAncestors", gtBookOfAncestors, 1, 4}),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

using GraphPagesSampleTest = GraphPagesBase;

// The ancestor pages of the public sample trees, saved from the window: as many pages as
// the window shows, each with the words of its boxes.
TEST_F(GraphPagesSampleTest, AncestorPagesOfTheSampleTreesAreSavedWhole)
{
    const struct {
        const char *file;
        const char *person; // a pattern of the start person's name; the file's first without
        int minPages;
    } cases[] = {{"samples/kennedy.ged", "John Fitzgerald.*Kennedy.*Jr", 5}, {"samples/royal92.ged", nullptr, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        form.reset();
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        read(zolt::test::gedcomSample(QString::fromLatin1(c.file)));
        ASSERT_GT(tree->INDIviduals.Count(), 0);
        TIndividual *start = tree->INDIviduals.GetItem(0);
        if (c.person) {
            start = nullptr;
            const QRegularExpression pattern(QString::fromLatin1(c.person));
            for (int i = 0; i < tree->INDIviduals.Count() && !start; ++i)
                if (pattern.match(tree->INDIviduals.GetItem(i)->Fullname()).hasMatch())
                    start = tree->INDIviduals.GetItem(i);
            ASSERT_TRUE(start) << c.person;
        }
        TIndividuals one;
        one.append(start);
        TGraphForm &f = open(gtAncestorsPage, one);
        const int pages = f.GraphOutput->numpages;
        ASSERT_GE(pages, c.minPages);
        const QString saved = dir.filePath(QStringLiteral("samples.pdf"));
        f.SavePrintoutExecute(saved);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        const PdfPages doc = readPdf(saved, QString());
        ASSERT_EQ(int(doc.texts.size()), pages);
        int bad = 0;
        for (int p = 1; p <= pages; ++p) {
            const QSet<QString> expected = boxWords(*f.GraphOutput, p);
            const QStringList missing = lacking(expected, doc.texts[p - 1]);
            if (expected.isEmpty() || !missing.isEmpty()) {
                if (++bad <= 3)
                    ADD_FAILURE() << "page " << p << " of " << pages << " lacks "
                                  << missing.join(u' ').left(300).toStdString();
            }
        }
        EXPECT_EQ(bad, 0) << "of " << pages << " pages";
    }
}

} // namespace graph_pages_test
