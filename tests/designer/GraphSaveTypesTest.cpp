// Saving an output as the user does it: through Qt's own save dialog, the chosen type
// deciding the format; paged HTML looked at in a browser; a chart too large for one PDF
// page.
#include "common/QuietBrowser.h"
#include "controls/PrintDocument.h"
#include "controls/ShellDialogs.h"
#include "designer/Graph.h"
#include "designer/GraphExport.h"
#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "output/AncDescTree.h"
#include "output/GraphOutput.h"
#include "output/InstallOutput.h"
#include "output/OutputTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace save_types_test
{

TIndividual *newPerson(TFamTree *tree, const QString &name)
{
    auto *p = new TIndividual(tree);
    p->SetName(name);
    return p;
}

// Answers the next modal save dialog as a user would: picks the type in the type list,
// types the name into the name field and presses Enter.
class DialogAnswer
{
public:
    DialogAnswer(int type, const QString &typed)
    {
        timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, type, typed] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d) return;
            timer->stop();
            seen = true;
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!combo || !edit) {
                d->reject();
                return;
            }
            types = combo->count();
            combo->setCurrentIndex(type);
            emit combo->activated(type);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        timer->start();
    }
    ~DialogAnswer() { delete timer; }
    QPointer<QTimer> timer;
    bool seen = false;
    int types = 0;
};

// The type list of a "desc|masks|..." filter.
QStringList filterTypes(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2) out << parts[i].section(u';', 0, 0).mid(2);
    return out;
}

// Whether bytes are a file of the format of the extension.
bool isFormat(const QByteArray &b, const QString &ext)
{
    if (ext == u"pdf") return b.startsWith("%PDF-") && b.trimmed().endsWith("%%EOF");
    if (ext == u"rtf") return b.startsWith("{\\rtf1");
    if (ext == u"txt") return !b.isEmpty() && !b.startsWith("%PDF") && !b.startsWith("{\\rtf") && !b.contains('\0');
    if (ext == u"svg") return b.startsWith("<?xml") && b.contains("<svg ");
    if (ext == u"emf") return b.size() > 44 && b.mid(40, 4) == " EMF";
    if (ext == u"wmf") return b.startsWith("\xD7\xCD\xC6\x9A");
    if (ext == u"html") return b.startsWith("<?xml") && b.contains("<html>") && b.contains("</html>");
    if (ext == u"png") return b.startsWith("\x89PNG\r\n\x1A\n");
    if (ext == u"jpg") return b.startsWith("\xFF\xD8\xFF");
    if (ext == u"bmp") return b.startsWith("BM");
    return false;
}

class GraphSaveTypesTest : public ::testing::Test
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
        tree = new TFamTree;
        SetCurrentTree(tree);
        GraphExportRunHook = [](TGraphExportForm *d) {
            d->ComboDPI->setEditText(QStringLiteral("48"));
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        GraphExportRunHook = nullptr;
        GraphPdfTilesRunHook = nullptr;
        form.reset();
        delete tree;
        SetCurrentTree(nullptr);
    }
    TGraphForm &open(std::unique_ptr<TGraphOutput> out)
    {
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
    // A family of two with n children.
    TIndividual *family(int children)
    {
        TIndividual *f = newPerson(tree, QStringLiteral("Fritz /Xander/"));
        TIndividual *m = newPerson(tree, QStringLiteral("Mia /Yost/"));
        auto *fam = new TFamily(tree);
        fam->Husband = f;
        fam->wife = m;
        f->AddMarriage(fam);
        m->AddMarriage(fam);
        for (int i = 0; i < children; ++i) {
            TIndividual *k = newPerson(tree, QStringLiteral("Kind%1 /Xander/").arg(i));
            fam->Children->Add(k, csGenetic, csGenetic);
            k->AddParents(fam);
        }
        return f;
    }
    std::unique_ptr<TGraphOutput> output(TGraphType type, const QString &layout, TIndividual *start)
    {
        TIndividuals persons;
        if (start) persons.append(start);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(type, start ? &persons : nullptr, {}, nullptr);
        EXPECT_TRUE(out);
        if (!out) return out;
        if (!layout.isEmpty()) EXPECT_TRUE(out->LoadLayoutFromXMLResource(layout));
        out->rendersettings->PaperWidth = 210;
        out->rendersettings->PaperHeight = 297;
        out->rendersettings->AutoOrientation = false;
        return out;
    }
    // Saves through the save dialog; the name the dialog gave is reported by the file
    // that appeared.
    void saveThroughDialog(int type, const QString &typed)
    {
        DialogAnswer answer(type, typed);
        form->SavePrintoutExecute();
        EXPECT_TRUE(answer.seen) << "no save dialog";
    }

    QTemporaryDir dir;
    TFamTree *tree = nullptr;
    std::unique_ptr<TGraphForm> form;
    QStringList messages;
};

TEST_F(GraphSaveTypesTest, TheChosenTypeDecidesTheFormatOfABareName)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    TIndividual *father = family(3);
    struct Kind {
        const char *name;
        TGraphType type;
        const char *layout;
        QStringList types; // exactly what the window writes, in the list's order
    } kinds[] = {
        {"chart", gtDescendants, "Standard_ZoltChartLayout",
         {"pdf", "svg", "emf", "wmf", "html", "png", "jpg", "bmp"}},
        {"list", gtIndiList, "Standard_ZoltReportLayout",
         {"pdf", "rtf", "txt", "emf", "wmf", "html", "png", "jpg", "bmp"}},
        {"book", gtBookOfPersons, "", {"pdf", "rtf", "txt", "emf", "wmf", "html", "png", "jpg", "bmp"}},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        TGraphForm &f = open(output(k.type, QLatin1String(k.layout), father));
        ASSERT_EQ(filterTypes(f.ExportFilter()), k.types) << f.ExportFilter().toStdString();
        for (int i = 0; i < k.types.size(); ++i) {
            const QString ext = k.types[i];
            SCOPED_TRACE(ext.toStdString());
            const QString bare = QStringLiteral("%1%2").arg(QLatin1String(k.name)).arg(i);
            saveThroughDialog(i, bare);
            const QString written = dir.filePath(bare + u'.' + ext);
            EXPECT_TRUE(QFile::exists(written)) << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
            EXPECT_TRUE(isFormat(zolt::test::readFile(written), ext)) << zolt::test::readFile(written).left(60).toStdString();
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }

    // A typed extension of another offered type wins; a dot inside a name is no type.
    const int bmp = int(filterTypes(form->ExportFilter()).indexOf(QStringLiteral("bmp")));
    saveThroughDialog(bmp, QStringLiteral("typed.pdf"));
    EXPECT_TRUE(isFormat(zolt::test::readFile(dir.filePath(QStringLiteral("typed.pdf"))), QStringLiteral("pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed.pdf.bmp"))));
    saveThroughDialog(bmp, QStringLiteral("J.R. Smith"));
    EXPECT_TRUE(isFormat(zolt::test::readFile(dir.filePath(QStringLiteral("J.R. Smith.bmp"))), QStringLiteral("bmp")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST(SaveNameWithType, TypedNamesAndTheChosenType)
{
    const QString filter = QStringLiteral("PDF (*.pdf)|*.pdf|Web|*.html;*.htm|All|*.*");
    struct Case {
        const char *typed;
        int chosen;
        const char *fallback;
        const char *result;
    } cases[] = {
        {"/t/kchart2", 1, "", "/t/kchart2.pdf"},
        {"/t/kchart2", 2, "", "/t/kchart2.html"},
        {"/t/page.HTM", 1, "", "/t/page.HTM"},  // another offered type, any case
        {"/t/v1.2", 1, "", "/t/v1.2.pdf"},      // not a type
        {"/t/name.", 2, "", "/t/name.html"},    // no doubled dot
        {"/t/notes", 3, "txt", "/t/notes.txt"}, // a type without an extension of its own
        {"/t/notes", 3, "", "/t/notes"},
        {"/t/a.b/c", 1, "", "/t/a.b/c.pdf"},    // a dot in the folder
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaveNameWithType(QString::fromUtf8(c.typed), filter, c.chosen, QString::fromUtf8(c.fallback)),
                  QString::fromUtf8(c.result))
            << c.typed;
}

// A list of several pages as a web page: in a browser its pages follow each other as on
// paper, each page's boxes on its own page.
TEST_F(GraphSaveTypesTest, PagedHtmlShowsEachPageBelowTheOneBefore)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (tools/install-deps.sh installs it)";
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    for (int i = 0; i < 90; ++i) newPerson(tree, QStringLiteral("Person%1 /Family%2/").arg(i).arg(i % 7));
    TGraphForm &f = open(output(gtIndiList, QStringLiteral("Standard_ZoltReportLayout"), nullptr));
    ASSERT_GE(f.GraphOutput->numpages, 2);
    const QString html = dir.filePath(QStringLiteral("list.html"));
    f.SavePrintoutExecute(html);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // Two A4 pages at 96 dpi (794 x 1123 pixels) below the body's margin of 8 pixels.
    const QString png = dir.filePath(QStringLiteral("list.png"));
    const auto [program, args] = zolt::test::offlineBrowserCommand(
        chromium, QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                              QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                              QStringLiteral("--force-device-scale-factor=1"),
                              QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                              QStringLiteral("--window-size=820,2270"), QStringLiteral("--screenshot=") + png} +
                      zolt::test::quietBrowserSwitches() + QStringList{QUrl::fromLocalFile(html).toString()});
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(120000)) << "chromium did not finish";
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull()) << p.readAllStandardError().toStdString();
    // To look at it: ZOLT_KEEP_EXPORTS=folder keeps the screenshot of page 2 there.
    const QImage page1 = shot.copy(8, 8, 794, 1123), page2 = shot.copy(8, 8 + 1123, 794, 1123);
    if (qEnvironmentVariableIsSet("ZOLT_KEEP_EXPORTS"))
        page2.save(qEnvironmentVariable("ZOLT_KEEP_EXPORTS") + QStringLiteral("/paged-html-page2.png"));
    auto ink = [](const QImage &img) {
        qsizetype n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(ink(page1), 1000);
    EXPECT_GT(ink(page2), 1000); // the second page's boxes are on the second page
    EXPECT_NE(page1, page2);
}

// A chart of over 100,000 boxes is far wider than a PDF page may be: it is written at its
// own size on pages of paper, each within the readers' limit, as printing cuts it.
TEST_F(GraphSaveTypesTest, ChartTooLargeForOnePdfPageGoesOnPagesOfPaper)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    // Ten generations of three children each, every parent with a wife: 118,096 boxes.
    TIndividual *father = newPerson(tree, QStringLiteral("K0 /X/"));
    std::vector<TIndividual *> row{father};
    int made = 1;
    for (int g = 1; g < 11; ++g) {
        std::vector<TIndividual *> next;
        for (TIndividual *p : row) {
            auto *fam = new TFamily(tree);
            fam->Husband = p;
            fam->wife = newPerson(tree, QStringLiteral("W /Y/"));
            p->AddMarriage(fam);
            fam->wife->AddMarriage(fam);
            for (int c = 0; c < 3; ++c) {
                TIndividual *k = newPerson(tree, QStringLiteral("K%1 /X/").arg(made++));
                fam->Children->Add(k, csGenetic, csGenetic);
                k->AddParents(fam);
                next.push_back(k);
            }
        }
        row = std::move(next);
    }
    // Numbered row by row: generation 8 begins with K3280 at the left; the bottom row
    // ends with the last made.
    const QString firstName = QStringLiteral("K3280"), lastName = QStringLiteral("K%1").arg(made - 1);
    auto out = output(gtDescendants, QStringLiteral("Standard_ZoltChartLayout"), father);
    out->rendersettings->GenerationLimitDescendants = 20;
    // A0 paper: fewer, larger pages, printed as they are.
    out->rendersettings->PaperWidth = 841;
    out->rendersettings->PaperHeight = 1189;
    TGraphForm &f = open(std::move(out));
    ASSERT_GT(f.GraphOutput->width, 100 * zolt::PDFMaxPageMm);

    int asked = 0;
    QString pagesText;
    QSizeF paper;
    GraphPdfTilesRunHook = [&](TGraphPdfTilesForm *d) {
        ++asked;
        pagesText = d->PagesLabel->text();
        paper = QSizeF(d->tiles.paperWidth, d->tiles.paperHeight);
        return int(QDialog::Accepted);
    };
    const QString pdf = dir.filePath(QStringLiteral("large.pdf"));
    ASSERT_TRUE(f.SaveAsPDF(pdf));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_QPDF_OK(pdf);

    const QString info = zolt::test::runTool(QStringLiteral("pdfinfo"), {pdf});
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    const TQuorPrintDocument &doc = *f.QuorPrintDocument1;
    EXPECT_EQ(pages, doc.PagesWide() * doc.PagesHigh());
    EXPECT_TRUE(pagesText.startsWith(QLocale().toString(pages) + u' ')) << pagesText.toStdString();
    // Every page is the paper, well within the limit.
    const QString sizes = zolt::test::runTool(QStringLiteral("pdfinfo"),
                                              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QString::number(pages), pdf});
    const QRegularExpression size(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    int sized = 0;
    for (auto it = size.globalMatch(sizes); it.hasNext(); ++sized) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_NEAR(m.captured(1).toDouble(), paper.width() * 72 / 25.4, 0.01);
        EXPECT_NEAR(m.captured(2).toDouble(), paper.height() * 72 / 25.4, 0.01);
        EXPECT_LE(m.captured(1).toDouble(), 14400);
        EXPECT_LE(m.captured(2).toDouble(), 14400);
    }
    EXPECT_EQ(sized, pages);

    // The text at the chart's own size, in reading order: the first page holds the left
    // end of the rows, the last page the bottom row's right end.
    auto words = [&](int page) {
        return zolt::test::runTool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    };
    const QString first = words(1), last = words(pages);
    EXPECT_TRUE(first.contains(u'>' + firstName + QStringLiteral("</word>"))) << first.left(800).toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral(">") + lastName + QStringLiteral("</word>"))) << last.left(800).toStdString();
    // Word heights in points: the template's size, not a hundredth of it.
    const QRegularExpression box(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">K\\d+<"));
    int seen = 0;
    for (auto it = box.globalMatch(first); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double h = m.captured(2).toDouble() - m.captured(1).toDouble();
        EXPECT_GT(h, 6) << h;
        EXPECT_LT(h, 30) << h;
        ++seen;
    }
    EXPECT_GT(seen, 3);
}

} // namespace save_types_test
