// The output window driven offscreen with a fake printer: layout, tiling, paging in idle
// time, zoom, margins, printing into a PDF file and every save format.
#include "common/FailingDevice.h"
#include "controls/FakePrinters.h"
#include "controls/QuorOfficeZoom.h"
#include "controls/LanguageForms.h"
#include "controls/PrintDocument.h"
#include "controls/PrintLayout.h"
#include "controls/ProgressForm.h"
#include "controls/ShellDialogs.h"
#include "designer/Graph.h"
#include "designer/GraphExport.h"
#include "output/MetafileCheck.h"
#include "designer/GraphTestOutput.h"
#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "output/AncDescTree.h"
#include "output/GraphList.h"
#include "output/InstallOutput.h"
#include "output/OutputTestSupport.h"
#include "platform/FileHandle.h"

#include <QApplication>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QComboBox>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/sysmacros.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <unistd.h>
#include <limits>
#include <string>


namespace
{

// Drives the output window from building a chart or list to the printed or saved file, and reads
// the results back with PDF, RTF, XML and metafile tools. GraphFormTest sets up a tree and a fake
// printer service for each test; open() then gives an output to a new window, hooks up its
// messages and file opener, and runs the builder. The current tree, the printer service, the
// language and GraphExportRunHook are shared by the whole process, so whatever a test changes
// there has to be put back before the next one. What the window says or opens is collected in
// messages and opener instead of reaching the desktop.
class RecordingOpener : public IDesktopOpener
{
public:
    bool OpenFile(const QString &f) override
    {
        opened << f;
        return true;
    }
    // Kept in the order of opening, as the tests compare the whole list.
    QStringList opened;
};

// Pages of a PDF file by pdfinfo; -1 without it.
int pdfPages(const QString &path)
{
    // A line such as "Pages:  6" is cut after its six-character label and trimmed to 6. Output
    // without that line, for instance none at all, falls through to -1.
    const QString info = zolt::test::runTool(QStringLiteral("pdfinfo"), {path});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// A printer whose job breaks when page failAt is started.
class BreakingPrinter : public QPrinter
{
public:
    // The counter belongs to the caller, so it can still be read when the job's printer is gone.
    BreakingPrinter(int failAt, int *starts) : QPrinter(QPrinter::HighResolution), failAt(failAt), starts(starts) {}
    bool newPage() override
    {
        // newPage() is called between pages, so the first call starts page 2. With failAt 3 the
        // first call gives 2 < 3 and goes on, the second 3 < 3 and is refused before QPrinter sees
        // it. Page 1 can't be made to fail this way.
        ++*starts;
        return *starts + 1 < failAt && QPrinter::newPage();
    }
    int failAt;
    int *starts;
};

class BreakingPrinters : public FakePrinters
{
public:
    std::unique_ptr<QPrinter> CreateJobPrinter() override
    {
        // The printer counts into newPages of this object, which therefore has to outlive it. As
        // the count isn't set back between jobs, failAt is measured against all page starts since
        // the service was made.
        auto printer = std::make_unique<BreakingPrinter>(failAt, &newPages);
        // Each job writes a PDF to the same path, so a test that checks whether something was
        // printed has to remove the file of the job before.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    }
    // SetUp raises this to INT_MAX; a test that wants a broken job lowers it again.
    int failAt = 3;
    int newPages = 0;
};

class GraphFormTest : public ::testing::Test
{
protected:
    // Titles and status texts are compared as English strings, so the language has to be loaded
    // before any window is built.
    static void SetUpTestSuite()
    {
        InstallOutput();
        LoadLanguageFile(lngENGLISH, QString());
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto fake = std::make_unique<BreakingPrinters>();
        // No page number reaches this limit, so jobs run through unless a test sets another one.
        fake->failAt = INT_MAX;
        // The raw pointer is taken before the move, since SetPrinters() takes over the object. It
        // is valid until TearDown puts the former service back.
        printers = fake.get();
        printers->pdfFile = dir.filePath(QStringLiteral("printed.pdf"));
        before = SetPrinters(std::move(fake));
        // The tree has to be current before a test calls person(), which passes no tree along: the
        // individuals find their way into the lists through the current one.
        tree = new TFamTree;
        SetCurrentTree(tree);
    }
    void TearDown() override
    {
        // The window goes first, while the tree its output was built from and the printer service
        // still exist. The former service comes back last, which ends the use of printers.
        form.reset();
        delete tree;
        SetCurrentTree(nullptr);
        SetPrinters(std::move(before));
    }

    // The surname stands between slashes, as in GEDCOM: "Fritz /Xander/" is shown as "Fritz
    // Xander". Nothing here deletes the individual, so callers may drop the pointer and find the
    // person in the tree's lists.
    static TIndividual *person(const QString &name)
    {
        auto *p = new TIndividual;
        p->SetName(name);
        return p;
    }
    // A descendant chart of one father with n children (wide for large n).
    std::unique_ptr<TAncDescTree> chart(int children)
    {
        // Father, family and children are linked in both directions: the family knows its husband
        // and children, and each person knows the family by AddMarriage or AddParents.
        TIndividual *f = person(QStringLiteral("Fritz /Xander/"));
        auto *fam = new TFamily(tree);
        fam->Husband = f;
        f->AddMarriage(fam);
        for (int i = 0; i < children; ++i) {
            TIndividual *k = person(QStringLiteral("Kind%1 /Xander/").arg(i));
            fam->Children->Add(k, csGenetic, csGenetic);
            k->AddParents(fam);
        }
        auto t = std::make_unique<TAncDescTree>(f, atDescendants);
        t->graphtype = gtDescendants;
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        // Two generations are the father and his children, so n alone decides how wide the chart
        // gets.
        t->rendersettings->GenerationLimitDescendants = 2;
        // Kept off so that a wide chart doesn't turn the paper behind a test's back;
        // AutomaticOrientation switches it on for itself.
        t->rendersettings->AutoOrientation = false;
        return t;
    }
    TGraphForm &open(std::unique_ptr<TGraphOutput> out)
    {
        // Making a new window destroys the one before, together with references to it. Since form
        // is set before the builder runs, code called during the build can already reach the
        // window through it.
        form = std::make_unique<TGraphForm>();
        // The hooks are in place before the output is set and built, so that a message raised
        // during the build is recorded too. The box's title is dropped and its text kept.
        form->Message = [this](const QString &, const QString &t) { messages << t; };
        form->Desktop = &opener;
        form->PersonalDir = dir.filePath(QStringLiteral("personal"));
        // From here on the window holds the output; tests reach it through f.GraphOutput.
        form->SetGraphOutput(std::move(out));
        form->resize(900, 700);
        form->show();
        form->RunBuilder(true);
        return *form;
    }
    // A plain file where a folder is wanted.
    void writeBlocker()
    {
        // The empty file stays behind when b closes. Making a folder below its path must then
        // fail, whoever runs the test, as a path can't lead through a plain file.
        QFile b(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    }
    // Makes one page for each name. The names carry what the formats treat differently: ü and ø
    // exist in Windows-1252 and Ł doesn't, & has a meaning in HTML and the braces have one in RTF.
    TGraphForm &openList(int pages)
    {
        QStringList names;
        for (int i = 1; i <= pages; ++i) names << QStringLiteral("Müller-%1 & Søn {x} Łukasz").arg(i);
        return open(std::make_unique<TTestList>(names));
    }

    QTemporaryDir dir;
    // Not owned: the object belongs to the installed printer service.
    BreakingPrinters *printers = nullptr;
    // The service found at SetUp, held here until TearDown installs it again.
    std::unique_ptr<TPrinterService> before;
    TFamTree *tree = nullptr;
    std::unique_ptr<TGraphForm> form;
    // Grows over the whole test, so a test that counts messages either clears it between steps or
    // counts on from what is there.
    QStringList messages;
    RecordingOpener opener;
};

// Collated, the range is repeated as a whole; otherwise each page is repeated in place. A range
// that runs backwards or zero copies give an empty order, so nothing is printed.
TEST(GraphFormHelpers, PrintOrderCopiesAndCollation)
{
    EXPECT_EQ(PrintOrder(2, 3, 3, true), QList<int>({2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(PrintOrder(2, 3, 3, false), QList<int>({2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(PrintOrder(1, 4, 1, true), QList<int>({1, 2, 3, 4}));
    EXPECT_TRUE(PrintOrder(3, 2, 1, false).isEmpty());
    EXPECT_TRUE(PrintOrder(1, 2, 0, false).isEmpty());
}

// Characters that can't stand in file names are dropped, not replaced: "A/B" becomes "AB", and the
// tab in "hidden\tname?" closes up to "hiddenname". Leading dots go as well, so that no hidden
// file is made. When nothing is left, as for "  ..  ", the fallback is taken.
TEST(GraphFormHelpers, SafeFileNames)
{
    const struct {
        const char *caption;
        const char *expected;
    } cases[] = {
        {"Ancestors of A/B (Standard*)", "Ancestors of AB (Standard)"},
        {"..hidden\tname?", "hiddenname"},
        {"a:b<c>d|e\"f\\g", "abcdefg"},
        {"  ..  ", "Fallback"},
        {"", "Fallback"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeFileNamePart(QString::fromUtf8(c.caption), QStringLiteral("Fallback")),
                  QString::fromUtf8(c.expected))
            << c.caption;
}

TEST(GraphFormHelpers, WriteFailsWithReasonAndKeepsOldFile)
{
    QTemporaryDir d;
    const QString target = d.filePath(QStringLiteral("out.txt"));
    // The first call creates the file and the second has to replace it, not add to it.
    WriteFileReplacing(target, "old");
    WriteFileReplacing(target, "new");
    EXPECT_EQ(zolt::test::readFile(target), QByteArray("new"));
    // A missing folder, and a folder in the place of the file: a reason, nothing changed.
    try {
        WriteFileReplacing(d.filePath(QStringLiteral("missing/out.txt")), "x");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
    QDir(d.path()).mkdir(QStringLiteral("folder"));
    // A folder can't be replaced by a file; the write has to throw and leave the folder as it was.
    EXPECT_THROW(WriteFileReplacing(d.filePath(QStringLiteral("folder")), "x"), std::runtime_error);
    EXPECT_TRUE(QFileInfo(d.filePath(QStringLiteral("folder"))).isDir());
    // Hidden files are listed too, so a helper file left by one of the failed writes would show up
    // here.
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("out.txt")}));
}

// A chart twice as wide as A4 with 10 mm margins and 5 mm overlap: three tiles across,
// the second starting at 195 mm; the printer's 4.2 mm edge is below the margins.
TEST_F(GraphFormTest, TreeSheetTiles)
{
    TGraphForm &f = open(chart(2));
    TGraphOutput &o = *f.GraphOutput;
    auto &rs = *o.rendersettings;
    // On 210 mm paper these margins leave 190 mm, and the overlap takes 5 off the step: tiles
    // start at 10, 195 and 380. Two tiles reach 385, short of the 410 where the sheet's right
    // margin begins, so a third is needed.
    rs.LeftMargin = rs.RightMargin = rs.TopMargin = rs.BottomMargin = 10;
    rs.Overlap = 5;
    f.RunLayouter(0);
    // Pretend the sheet is 420 x 297 mm.
    o.width = 420;
    // The output and the print document each hold a width, and both must tell the same 420 mm
    // before tiles are counted.
    f.QuorPrintDocument1->SetWidth(420);
    ASSERT_TRUE(f.IsTreeGraph());
    EXPECT_EQ(f.QuorPrintDocument1->PagesWide(), 3);
    EXPECT_DOUBLE_EQ(f.PageStartX(2), 195);
    // Tiles are numbered row by row: with three across, the fourth begins the second row and is
    // back at the left margin.
    EXPECT_DOUBLE_EQ(f.PageStartX(4), 10);
    EXPECT_EQ(f.PageTotal(), 3 * f.QuorPrintDocument1->PagesHigh());
    // Margins and overlap that leave no step still give finitely many tiles.
    f.QuorPrintDocument1->SetPageOverlap(500);
    // An overlap of 500 against 190 mm of printable width would make the step 190 - 500 = -310.
    // The count must stay bounded, and the second tile must still start to the right of the first.
    EXPECT_LT(f.QuorPrintDocument1->PagesWide(), 1000);
    EXPECT_GT(f.PageStartX(2), f.PageStartX(1));
}

TEST_F(GraphFormTest, ChartLaysOutOnPrinterPaper)
{
    TGraphForm &f = open(chart(3));
    // open() has run the builder, and the window must have left its set-up state by then.
    EXPECT_FALSE(f.setup);
    EXPECT_GT(f.GraphOutput->width, 0);
    EXPECT_EQ(f.QuorPrintDocument1->PaperWidth(), 210);
    EXPECT_TRUE(f.StatusPanel[5]->text().endsWith(QStringLiteral(" mm")));
    // Its layout was read without a name: the caption alone, no empty brackets.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Descendants of Fritz Xander"));
    EXPECT_TRUE(f.Log.contains(QStringLiteral("RunBuilder")));
    // Minimum margins come from the printer.
    f.GraphOutput->rendersettings->AutoMinMargins = true;
    f.ApplyChanges();
    // 4.2 mm is the edge the fake printer can't print on; with automatic margins it replaces the
    // layout's own values, in the settings and in the print document alike.
    EXPECT_DOUBLE_EQ(f.GraphOutput->rendersettings->LeftMargin, 4.2);
    EXPECT_DOUBLE_EQ(f.QuorPrintDocument1->TopMargin(), 4.2);
    // A margin dragged in the preview becomes the template's and ends the automatic margins;
    // one dragged below the printer's edge is raised to it.
    f.QuorPrintDocument1->SetLeftMargin(25);
    EXPECT_DOUBLE_EQ(f.GraphOutput->rendersettings->LeftMargin, 25);
    EXPECT_FALSE(f.GraphOutput->rendersettings->AutoMinMargins);
    f.QuorPrintDocument1->SetRightMargin(1);
    EXPECT_DOUBLE_EQ(f.GraphOutput->rendersettings->RightMargin, 4.2);
    // Absurd margins still leave paper to print on.
    f.GraphOutput->rendersettings->LeftMargin = 5000;
    f.RunLayouter(0);
    // 5000 mm is far more than the 210 mm sheet. The width is a divisor and a step for later work,
    // so it must not fall to zero or below.
    EXPECT_GE(f.GraphOutput->rendersettings->PrintWidth, 1);
}

TEST_F(GraphFormTest, AutomaticOrientation)
{
    auto t = chart(30); // much wider than high
    // Set before open(), as the paper is turned while the output is laid out; chart() had switched
    // it off.
    t->rendersettings->AutoOrientation = true;
    TGraphForm &f = open(std::move(t));
    ASSERT_TRUE(f.IsTreeGraph());
    // A chart wider than 300 mm doesn't fit across A4 even in landscape, so the turn can't be
    // missed by a slightly narrower layout.
    ASSERT_GT(f.GraphOutput->width, 300) << f.GraphOutput->height;
    EXPECT_EQ(printers->orientation, 2);
    EXPECT_EQ(f.QuorPrintDocument1->PaperWidth(), 297);
    // Without a printer nothing is switched and the paper is A4 portrait.
    printers->current = 5;
    printers->orientation = 1;
    f.ApplyChanges();
    EXPECT_EQ(f.QuorPrintDocument1->PaperWidth(), 210);
    EXPECT_EQ(f.GetPageOrientation(), 1);
}

TEST_F(GraphFormTest, Zoom)
{
    TGraphForm &f = open(chart(2));
    f.SetPreviewZoom(8.0);
    f.PreviewZoomIn();
    EXPECT_DOUBLE_EQ(f.PreviewZoom(), 10.0);
    f.SetPreviewZoom(0.012);
    f.PreviewZoomOut();
    EXPECT_DOUBLE_EQ(f.PreviewZoom(), 0.01);
    // The zoom slider counts in percent and the preview in factors: position 250 is 2.5, and the
    // status panel follows.
    f.QuorOfficeZoom1->SetPosition(250);
    EXPECT_DOUBLE_EQ(f.PreviewZoom(), 2.5);
    EXPECT_EQ(f.StatusPanel[7]->text(), QStringLiteral("250%"));
    f.SetPreviewZoom(1.0);
    // 120 is one notch of the wheel in Qt's units. One notch up multiplies by 1.12, so 1.0 becomes
    // 1.12 and the slider moves to 112. sendEvent() delivers at once, without waiting for the
    // event loop.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.findChild<QWidget *>(QStringLiteral("QuorPrintPreview1")), &wheel);
    EXPECT_NEAR(f.PreviewZoom(), 1.12, 1e-9);
    EXPECT_EQ(f.QuorOfficeZoom1->Position(), 112);
}

TEST_F(GraphFormTest, PagesCountedInIdleTime)
{
    TGraphForm &f = openList(14);
    // -1 means not counted yet. Opening a long list prepares just its first pages; the status
    // shows a question mark until idle time has found the end.
    EXPECT_EQ(f.GraphOutput->numpages, -1);
    EXPECT_EQ(f.StatusPanel[2]->text(), QStringLiteral("Page 1 of ?"));
    EXPECT_TRUE(f.StatusPanel[3]->isEnabled());
    EXPECT_TRUE(f.LeftPanel->isVisible());
    f.PreviewPageNext();
    EXPECT_EQ(f.curpage, 2);
    // IdleHandler() does one page a call and returns true when it is finished. The call that
    // handles page 14 ends the loop and isn't counted, hence 3 and not 4.
    int steps = 0;
    while (!f.IdleHandler()) ++steps;
    EXPECT_EQ(steps, 3); // pages 11 to 13; page 14 ends the count
    // The count became known while page 2 was shown, so the text has to change without the user
    // turning a page.
    EXPECT_EQ(f.StatusPanel[2]->text(), QStringLiteral("Page 2 of 14"));
    // The page box: a number moves, a non-number keeps the page.
    f.EditPage->setText(QStringLiteral("7"));
    f.EditPageDone();
    EXPECT_EQ(f.curpage, 7);
    f.EditPage->setText(QStringLiteral("seven"));
    f.EditPageDone();
    EXPECT_EQ(f.curpage, 7);
    f.PreviewPageLast();
    EXPECT_EQ(f.curpage, 14);
    // There is no page after the last one, so the panel that was enabled on page 1 is now off.
    EXPECT_FALSE(f.StatusPanel[3]->isEnabled());
}

TEST_F(GraphFormTest, OnePageListHidesThePageStrip)
{
    TGraphForm &f = openList(1);
    // The end of a one-page list is found while opening, with no idle time needed, and a strip of
    // pages would offer no choice.
    EXPECT_EQ(f.GraphOutput->numpages, 1);
    EXPECT_FALSE(f.LeftPanel->isVisible());
    EXPECT_FALSE(f.IsTreeGraph());
    EXPECT_EQ(f.StatusPanel[2]->text(), QStringLiteral("Page 1 of 1"));
}

TEST_F(GraphFormTest, PrintsRangeCopiesAndTilesIntoTheFakePrinter)
{
    TGraphForm &f = openList(4);
    // The hook answers in place of the dialog: print, not all pages, from 2 to 3, three copies,
    // collated. Two pages by three copies make the 6 pages below.
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true, false, 2, 3, 3, true}; };
    f.PrintExecute();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_QPDF_OK(printers->pdfFile);
    EXPECT_EQ(pdfPages(printers->pdfFile), 6);
    EXPECT_FALSE(f.printing);
    // A to-page before the from-page prints the from-page only.
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true, false, 3, 0, 1, false}; };
    f.PrintExecute();
    EXPECT_EQ(pdfPages(printers->pdfFile), 1);
    // Cancel and zero copies print nothing; without a printer a message.
    QFile::remove(printers->pdfFile);
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{false}; };
    f.PrintExecute();
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true, true, 1, 1, 0, false}; };
    f.PrintExecute();
    EXPECT_FALSE(QFile::exists(printers->pdfFile));
    printers->current = 5;
    // The request itself is valid, so the one message can come from the lack of a printer alone.
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true}; };
    f.PrintExecute();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(printers->pdfFile));
}

// The print set-up dialog itself: what is set in it is what reaches the printer.
TEST_F(GraphFormTest, PrintSetupAnswersBecomeThePrintRequest)
{
    TGraphForm &f = openList(4);
    auto *list = static_cast<TTestList *>(f.GraphOutput);
    // Without the hook PrintExecute() opens the real dialog, which is what this test is about.
    f.AskPrint = nullptr;
    struct Answer {
        bool print, range;
        const char *from, *to;
        int copies;
        bool collate;
        // The length is also the expected page count of the PDF. One digit stands for one page,
        // which works as long as the list has fewer than ten.
        const char *printed; // the list's pages printed, in turn; "": nothing printed
    } const answers[] = {
        {true, true, "2", "3", 3, true, "232323"},
        {true, true, "2", "3", 3, false, "222333"},
        {true, true, "3", "3", 2, false, "33"},
        {true, false, "", "", 1, false, "1234"},
        {false, true, "1", "4", 1, false, ""},
    };
    for (const Answer &a : answers) {
        QFile::remove(printers->pdfFile);
        // The timer goes on firing after the answer is given; the flag makes the dialog be filled
        // in once.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        // PrintExecute() doesn't return while the dialog is open, so the answers have to come from
        // inside its event loop. The timer looks every 10 ms for a visible dialog and then plays
        // the user.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TPrintLayoutForm *dlg = PrintLayoutForm;
            if (!dlg || !dlg->isVisible() || seen) return;
            seen = true;
            (a.range ? dlg->PrintRange : dlg->PrintAll)->setChecked(true);
            // With all pages chosen the from and to boxes stay as the dialog filled them.
            if (a.range) {
                dlg->FromPage->setText(QString::fromLatin1(a.from));
                dlg->ToPage->setText(QString::fromLatin1(a.to));
            }
            dlg->Copies->setValue(a.copies);
            dlg->Collate->setChecked(a.collate);
            // Cleared just before the answer, so that renderings from opening the window or from
            // the case before don't count.
            list->renderedPages.clear();
            if (a.print) QTest::mouseClick(dlg->PrintButton, Qt::LeftButton);
            else dlg->reject();
        });
        poll.start();
        f.PrintExecute();
        poll.stop();
        // Guards the test itself: if the dialog had never appeared, the checks below would say
        // little, above all in the case that expects no file.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        const QByteArray printed(a.printed);
        if (printed.isEmpty()) {
            EXPECT_FALSE(QFile::exists(printers->pdfFile));
            continue;
        }
        EXPECT_QPDF_OK(printers->pdfFile);
        EXPECT_EQ(pdfPages(printers->pdfFile), printed.size()) << a.printed;
        // The job renders the pages it prints last, after the pages' display lists are made.
        QByteArray rendered;
        for (int page : std::as_const(list->renderedPages)) rendered += QByteArray::number(page);
        // Comparing the tail leaves out the renderings made for the display lists. For 2 to 3 with
        // three collated copies the last six must read 232323, without collation 222333.
        EXPECT_EQ(rendered.right(printed.size()), printed) << a.from << "-" << a.to << " x" << a.copies << (a.collate ? " collated" : "");
    }
}

// A job that breaks on page 3 of 4 stops there with one message; the window is ready again.
TEST_F(GraphFormTest, PrintFailingMidwayEndsTheJob)
{
    TGraphForm &f = openList(4);
    // Set before the first job, as the page count starts at zero here and runs on over later jobs.
    printers->failAt = 3;
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true}; };
    f.PrintExecute();
    // The first call started page 2 and the second was refused. A third would mean that the window
    // had tried page 4 after the failure.
    EXPECT_EQ(printers->newPages, 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], GetText(30105));
    EXPECT_FALSE(f.printing);
    // The error path has to clean up what printing put up: the progress window and the wait
    // cursor.
    EXPECT_EQ(CurrentProgressForm, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The next job prints again.
    printers->failAt = INT_MAX;
    f.PrintExecute();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(pdfPages(printers->pdfFile), 4);
}

TEST_F(GraphFormTest, PrintsEveryTileOfAChart)
{
    TGraphForm &f = open(chart(30));
    ASSERT_TRUE(f.IsTreeGraph()) << f.GraphOutput->width << " x " << f.GraphOutput->height;
    const int tiles = f.PageTotal();
    // With a single tile the test couldn't tell tiles printed one by one from a chart printed
    // once.
    ASSERT_GE(tiles, 2);
    f.AskPrint = [](TGraphForm &) { return TPrintRequest{true}; };
    f.PrintExecute();
    EXPECT_QPDF_OK(printers->pdfFile);
    EXPECT_EQ(pdfPages(printers->pdfFile), tiles);
}

TEST_F(GraphFormTest, SavesChartInEveryOfferedFormat)
{
    // Supplies the font bytes for the length of this test, so that the PDF doesn't depend on the
    // fonts of the machine.
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    TGraphForm &f = open(chart(3));
    EXPECT_TRUE(f.ExportFilter().contains(QStringLiteral("|*.emf|")));
    EXPECT_TRUE(f.ExportFilter().contains(QStringLiteral("|*.wmf|")));
    // Takes the place of running the image-size dialog: it enters 96 dpi and answers as if OK had
    // been pressed, so the picture formats below don't wait for a user.
    GraphExportRunHook = [](TGraphExportForm *d) {
        d->ComboDPI->setEditText(QStringLiteral("96"));
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(f.ExportFilter().contains(QStringLiteral("gif"), Qt::CaseInsensitive));

    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    f.SavePrintoutExecute(pdf);
    EXPECT_QPDF_OK(pdf);
    // The dash sends the text to standard output, where runTool() picks it up.
    const QString text = zolt::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Xander"))) << text.toStdString();

    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    f.SavePrintoutExecute(svg);
    QFile sf(svg);
    ASSERT_TRUE(sf.open(QIODevice::ReadOnly));
    // The reader stops at the first error, so reading to the end shows whether the whole document
    // is well-formed XML.
    QXmlStreamReader xml(&sf);
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(zolt::test::readFile(svg).contains("Xander"));

    // Millimetres to pixels by dpi / 25.4, rounded to the nearest: 210 mm at 96 dpi would be
    // 793.7, so 794.
    const QSize expected(qRound(f.GraphOutput->width * 96 / 25.4), qRound(f.GraphOutput->height * 96 / 25.4));
    for (const char *name : {"chart.bmp", "chart.jpg"}) {
        const QString path = dir.filePath(QLatin1String(name));
        f.SavePrintoutExecute(path);
        QImageReader r(path);
        const QImage img = r.read();
        EXPECT_FALSE(img.isNull()) << name << r.errorString().toStdString();
        EXPECT_EQ(img.size(), expected) << name;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // A type that is not offered: a message, no file.
    f.SavePrintoutExecute(dir.filePath(QStringLiteral("chart.gif")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chart.gif"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral(".GIF")));
    EXPECT_FALSE(f.printing);
    // The hook is global and would answer the image-size dialog of later tests as well.
    GraphExportRunHook = nullptr;
}

namespace
{
// The head every XHTML page begins with.
const QByteArray kHtmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"
                             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html><head><title>";

// Gives page 0 a caption full of characters that HTML must escape and other pages a different one,
// so the test sees which caption becomes the title. The fixed body leaves the frame around it as
// the one thing to compare.
class TCaptionList : public TTestList
{
public:
    using TTestList::TTestList;
    QString caption(int page) override { return page == 0 ? QStringLiteral("A & B <C>") : QStringLiteral("other"); }
    void RenderHTML(QIODevice &s) override { s.write("<p>x</p>"); }
};
} // namespace

TEST_F(GraphFormTest, HtmlPageHeadAndTitle)
{
    TGraphForm &f = open(std::make_unique<TCaptionList>(QStringList{QStringLiteral("a")}));
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    f.SavePrintoutExecute(path);
    // The file is compared byte for byte, so a change to the head, the escaping or the closing
    // tags shows here.
    EXPECT_EQ(zolt::test::readFile(path),
              kHtmlHead + "A &amp; B &lt;C&gt;</title></head><body><p>x</p></body></html>");
    const QString lint = zolt::test::xmllintCheck(path);
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// The save command, the name given in the save dialog's place (GraphSaveTypesTest goes
// through the dialog itself), the resolution through the image-size dialog.
TEST_F(GraphFormTest, ChartAsMetafilesPageAndPicturesByTheSaveCommand)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    // To look at the files: ZOLT_KEEP_EXPORTS=1 keeps the folder and names it.
    if (qEnvironmentVariableIsSet("ZOLT_KEEP_EXPORTS")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    TGraphForm &f = open(chart(3));
    QString next;
    // Stands in for the save dialog and answers with whatever next holds at that moment; the
    // window gets the name from it because SavePrintoutExecute() is called without one.
    f.AskSaveFile = [&](const QString &filter, const QString &) {
        EXPECT_TRUE(filter.contains(QStringLiteral("|*.emf|")));
        return next;
    };
    // Sets next before the command runs, and leaves it on the saved path afterwards; the XML check
    // and the image readers below rely on that.
    auto save = [&](const char *name) {
        next = dir.filePath(QLatin1String(name));
        f.SavePrintoutExecute();
        return zolt::test::readFile(next);
    };
    const QStringList texts{QStringLiteral("Fritz"), QStringLiteral("Kind0"), QStringLiteral("Kind1"),
                            QStringLiteral("Kind2")};

    const QByteArray emf = save("chart.emf");
    const QStringList faults = zolt::test::CheckEmf(emf);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The frame is the chart's size in hundredths of a millimetre.
    EXPECT_EQ(zolt::test::le32(emf, 32), quint32(std::lround(f.GraphOutput->width * 100)));
    // In an EMF header the frame rectangle starts at byte 24, with four values of four bytes:
    // left, top, right and bottom. Right is therefore at 32 and bottom at 36.
    EXPECT_EQ(zolt::test::le32(emf, 36), quint32(std::lround(f.GraphOutput->height * 100)));
    // Text and boxes are looked for in an SVG made from the metafile, which shows that its records
    // can be played back and not just that they are well formed.
    const QString svg = zolt::test::MetafileToSvgText(emf);
    for (const QString &t : texts) EXPECT_TRUE(svg.contains(t)) << t.toStdString();
    // The boxes lie where the window draws them, within a pixel.
    zolt::TRecordingCanvas rec;
    // Draws the same chart into a recorder at 96 / 25.4 pixels a millimetre, the scale of 96 dpi,
    // so that its boxes can be compared with those of the SVG.
    f.RenderTree(&rec, 1, 0, 0, INT_MAX / 2, INT_MAX / 2, 0, 0, 96 / 25.4, 96 / 25.4, 1, false, false);
    const QList<QRectF> drawn = zolt::test::RecordedRects(rec.calls);
    const QList<QRectF> found = zolt::test::SvgRects(svg);
    // With nothing recorded the loop below would pass without checking a single box.
    EXPECT_FALSE(drawn.isEmpty()) << rec.calls.mid(0, 60).join(u'\n').toStdString();
    for (const QRectF &r : drawn)
        EXPECT_TRUE(zolt::test::HasRectNear(found, r)) << r.x() << " " << r.y() << " " << r.width() << " " << r.height();

    const QByteArray wmf = save("chart.wmf");
    EXPECT_TRUE(wmf.startsWith("\xD7\xCD\xC6\x9A")); // placeable
    const QStringList wfaults = zolt::test::CheckWmf(wmf);
    EXPECT_TRUE(wfaults.isEmpty()) << wfaults.join(u'\n').toStdString();
    const QString wsvg = zolt::test::MetafileToSvgText(wmf);
    // WMF is a format of its own with its own records, so the names are looked for again.
    for (const QString &t : texts) EXPECT_TRUE(wsvg.contains(t)) << t.toStdString();

    const QByteArray html = save("chart.html");
    EXPECT_TRUE(html.startsWith(kHtmlHead)) << html.left(300).toStdString();
    EXPECT_TRUE(html.contains("Kind2"));
    const QString lint = zolt::test::xmllintCheck(next);
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();

    // Set here, just before the first format that asks for a resolution.
    GraphExportRunHook = [](TGraphExportForm *d) {
        d->ComboDPI->setEditText(QStringLiteral("300"));
        return int(QDialog::Accepted);
    };
    const QSize at300(qRound(f.GraphOutput->width * 300 / 25.4), qRound(f.GraphOutput->height * 300 / 25.4));
    for (const char *name : {"chart.png", "chart.jpg"}) {
        // The returned bytes aren't needed; the reader opens the file by next to get the size in
        // pixels.
        save(name);
        QImageReader r(next);
        EXPECT_EQ(r.read().size(), at300) << name << r.errorString().toStdString();
    }
    // Cancel in the image-size dialog writes nothing.
    GraphExportRunHook = [](TGraphExportForm *) { return int(QDialog::Rejected); };
    // A name not used before, so a file found under it could come from this save alone.
    save("cancelled.jpg");
    EXPECT_FALSE(QFile::exists(next));
    GraphExportRunHook = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(f.printing);
}

TEST_F(GraphFormTest, ListAsMetafilesPageAndPicture)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    // The & and the ö are there for the HTML check below, where one must be escaped and the other
    // written as UTF-8.
    person(QStringLiteral("Anna /Berg & S\u00f6hne/"));
    person(QStringLiteral("Bert /Adam/"));
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, nullptr, {}, nullptr);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
    // The page size decides the metafile's frame: 210 x 297 mm are 21000 x 29700 hundredths.
    out->rendersettings->PaperWidth = 210;
    out->rendersettings->PaperHeight = 297;
    TGraphForm &f = open(std::move(out));

    // The capital extension is on purpose: the format has to be found whatever the case of the
    // letters.
    const QString emf = dir.filePath(QStringLiteral("list.EMF"));
    f.SavePrintoutExecute(emf);
    const QByteArray e = zolt::test::readFile(emf);
    EXPECT_TRUE(zolt::test::CheckEmf(e).isEmpty()) << zolt::test::CheckEmf(e).join(u'\n').toStdString();
    EXPECT_EQ(zolt::test::le32(e, 32), 21000u);
    EXPECT_EQ(zolt::test::le32(e, 36), 29700u);
    const QString svg = zolt::test::MetafileToSvgText(e);
    for (const char *t : {"Anna", "Bert"}) EXPECT_TRUE(svg.contains(QLatin1String(t))) << t;

    const QString wmf = dir.filePath(QStringLiteral("list.wmf"));
    f.SavePrintoutExecute(wmf);
    const QByteArray w = zolt::test::readFile(wmf);
    EXPECT_TRUE(zolt::test::CheckWmf(w).isEmpty()) << zolt::test::CheckWmf(w).join(u'\n').toStdString();
    const QString wsvg = zolt::test::MetafileToSvgText(w);
    for (const char *t : {"Anna", "Bert"}) EXPECT_TRUE(wsvg.contains(QLatin1String(t))) << t;

    const QString html = dir.filePath(QStringLiteral("list.html"));
    f.SavePrintoutExecute(html);
    const QByteArray h = zolt::test::readFile(html);
    EXPECT_TRUE(h.startsWith(kHtmlHead));
    // The two escaped bytes are the UTF-8 form of ö. The literal is split after them so that the
    // following letters can't be taken as part of the hex number.
    EXPECT_TRUE(h.contains("Berg &amp; S\xc3\xb6hne")) << h.toStdString();
    const QString lint = zolt::test::xmllintCheck(html);
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();

    // Pictures of a list too, by the typed extension: one A4 page at 300 dpi.
    GraphExportRunHook = [](TGraphExportForm *d) {
        d->ComboDPI->setEditText(QStringLiteral("300"));
        return int(QDialog::Accepted);
    };
    const QString png = dir.filePath(QStringLiteral("list.png"));
    f.SavePrintoutExecute(png);
    GraphExportRunHook = nullptr;
    // 210 x 297 mm at 300 dpi are 2480.3 x 3507.9, rounded to 2480 x 3508. size() reads it without
    // decoding the picture.
    EXPECT_EQ(QImageReader(png).size(), QSize(2480, 3508));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // A list has no drawing: a message, never an empty file.
    const QString svgFile = dir.filePath(QStringLiteral("list.svg"));
    f.SavePrintoutExecute(svgFile);
    EXPECT_FALSE(QFile::exists(svgFile));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral(".SVG")));
}

TEST_F(GraphFormTest, HugePictureIsRefused)
{
    TGraphForm &f = open(chart(1));
    // 20 metres at 96 dpi are about 75,591 pixels a side, some 22.9 thousand million bytes at 4 a
    // pixel. SaveAsPicture() is called directly, so the image-size dialog, which would lower the
    // resolution, has no part in it and the refusal must come from the method.
    f.GraphOutput->width = 20000;
    f.GraphOutput->height = 20000;
    EXPECT_FALSE(f.SaveAsPicture(dir.filePath(QStringLiteral("huge.bmp")), 96));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("huge.bmp"))));
}

TEST_F(GraphFormTest, RtfAndTextOfAList)
{
    TGraphForm &f = openList(3);
    EXPECT_TRUE(f.ExportFilter().contains(QStringLiteral("*.rtf")));
    EXPECT_FALSE(f.ExportFilter().contains(QStringLiteral("*.svg")));
    // The colour named here has to reappear in the RTF colour table: FF8000 is red 255, green 128,
    // blue 0. An ASSERT, because without it the check below would have no basis.
    ASSERT_TRUE(f.GraphOutput->EnumColors().contains(QStringLiteral("FF8000")));
    const QString rtf = dir.filePath(QStringLiteral("list.rtf"));
    f.SavePrintoutExecute(rtf);
    const QByteArray doc = zolt::test::readFile(rtf);
    EXPECT_TRUE(doc.startsWith("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil ")) << doc.left(80).toStdString();
    EXPECT_TRUE(doc.contains("\\red255\\green128\\blue0;"));
    // A twip is 1/1440 inch: 210 / 25.4 * 1440 = 11905.5 and 297 / 25.4 * 1440 = 16837.8, rounded
    // to 11906 and 16838.
    EXPECT_TRUE(doc.contains("\\paperw11906\\paperh16838")); // A4 in twips
    // Windows-1252 where it can, else the character's number.
    EXPECT_TRUE(doc.contains("M\xfcller-1 & S\xf8n \\{x\\} \\u321?ukasz")) << doc.toStdString();
    // Follows the nesting of RTF groups through the file; lowest keeps the deepest fall, to catch
    // a group closed before it was opened.
    int depth = 0, lowest = 0;
    for (char c : doc) {
        // Escaped braces are text.
        if (c == '{') ++depth;
        if (c == '}') --depth;
        lowest = std::min(lowest, depth);
    }
    // The loop counts escaped braces as well, so whatever they add is taken off again: the groups
    // themselves are balanced when the rest is zero.
    EXPECT_EQ(depth, doc.count("\\{") - doc.count("\\}"));
    EXPECT_EQ(lowest, 0);
    const QString unrtf = zolt::test::runTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf});
    // A second reader has to get the last name out of the file, with the & as plain text.
    EXPECT_TRUE(unrtf.contains(QStringLiteral("-3 & S"))) << unrtf.toStdString();

    const QString txt = dir.filePath(QStringLiteral("list.txt"));
    f.SavePrintoutExecute(txt);
    EXPECT_TRUE(QString::fromUtf8(zolt::test::readFile(txt)).contains(QStringLiteral("Müller-2 & Søn")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A book's window and its web page are titled by the book's main part, and a book,
// which has no layout name of its own, shows no empty brackets.
TEST_F(GraphFormTest, ABookIsTitledByItsMainPart)
{
    TIndividuals persons;
    persons.append(person(QStringLiteral("Anna /Berg/")));
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtBookOfAncestors, &persons, {}, nullptr);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->LoadLayout(QStringLiteral("Standard"), QString()));
    // The premise of the test: with no layout name there is nothing to put in the brackets of a
    // title.
    EXPECT_TRUE(out->LayoutName.isEmpty());
    TGraphForm &f = open(std::move(out));
    // Brings the window title up to date before it is compared with the main part's caption.
    f.PageCheck(nullptr);
    const QString title = f.GraphOutput->caption(0);
    EXPECT_TRUE(title.contains(QStringLiteral("Anna Berg"))) << title.toStdString();
    EXPECT_EQ(f.windowTitle(), title);
    const QString path = dir.filePath(QStringLiteral("book.htm"));
    f.SavePrintoutExecute(path);
    EXPECT_TRUE(zolt::test::readFile(path).startsWith(kHtmlHead + title.toUtf8() + "</title>"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(GraphFormTest, SaveToWordAndPdfIntoThePersonalFolder)
{
    zolt::test::ScopedFontBytes font(zolt::test::readFile(zolt::test::dejaVuSansPath()));
    TGraphForm &f = openList(2);
    // A changed layout is marked with a star in the title; PageCheck() has to run for the title to
    // take it up.
    f.GraphOutput->LayoutModified = true;
    f.PageCheck(nullptr);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("List of Persons (Standard*)"));
    // The file name is made from the window title, so this one brings characters a name can't
    // hold: the slash and the star are dropped, the brackets stay.
    f.setWindowTitle(QStringLiteral("Ancestors A/B (Standard*)"));
    f.SaveToWordExecute();
    const QString word = dir.filePath(QStringLiteral("personal/Ancestors AB (Standard).RTF"));
    EXPECT_TRUE(QFile::exists(word));
    f.SaveToPDFExecute();
    const QString pdf = dir.filePath(QStringLiteral("personal/Ancestors AB (Standard).PDF"));
    EXPECT_QPDF_OK(pdf);
    // Each file is opened once, in the order saved, and the personal folder was made on the way,
    // as the test itself never creates it.
    EXPECT_EQ(opener.opened, QStringList({word, pdf}));
    // A folder that cannot be made or written: one message with the file, nothing opened.
    writeBlocker();
    // "blocker" is a plain file, so the folder below it can't be made.
    f.PersonalDir = dir.filePath(QStringLiteral("blocker/sub"));
    f.SaveToPDFExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Ancestors AB (Standard).PDF"))) << messages[0].toStdString();
    EXPECT_EQ(opener.opened.size(), 2);
    // A caption of dots gives the graph type's title.
    f.setWindowTitle(QStringLiteral("..."));
    // Of "..." nothing is left as a file name, so the title of the list's graph type has to step
    // in.
    const QFileInfo fallback(f.PersonalFileName(QStringLiteral("PDF")));
    EXPECT_EQ(fallback.completeBaseName(), GetText(GraphTypeTable[gtIndiList].textid));
}

// The builders' phase times: balancing only for a chart.
TEST_F(GraphFormTest, BuildLogHasThePhases)
{
    // Compares beginnings, because the lines end with measured times that differ from run to run.
    auto has = [](const TGraphForm &f, const char *prefix) {
        return std::any_of(f.Log.begin(), f.Log.end(),
                           [&](const QString &l) { return l.startsWith(QLatin1String(prefix)); });
    };
    TGraphForm &chartForm = open(chart(3));
    for (const char *line : {"RunLayouter-Setup. Time=", "RunLayouter-PreparePage-Layout: ",
                             "RunLayouter-PreparePage-Balance: ", "RunLayouter-PreparePage-Balance-Fam: ",
                             "RunLayouter-PreparePage-Balance-Indi: ", "RunLayouter-PreparePage-Router: ",
                             "RunLayouter-PreparePage Total: ", "RunLayouter-Final. Time="})
        EXPECT_TRUE(has(chartForm, line)) << line << "\n" << chartForm.Log.join(u'\n').toStdString();
    const auto runs = std::find_if(chartForm.Log.begin(), chartForm.Log.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("RunLayouter-PreparePage-Balance-Runs: "));
    });
    ASSERT_NE(runs, chartForm.Log.end());
    // The line has the form "...-Balance-Runs: n"; the second field, after the blank, is the
    // number.
    EXPECT_GE(runs->section(u' ', 1).toInt(), 1) << runs->toStdString();
    // This replaces the window, so chartForm and the iterator into its log are not to be used from
    // here on.
    TGraphForm &listForm = openList(2);
    EXPECT_TRUE(has(listForm, "RunLayouter-PreparePage-Router: "));
    // The prefix without a colon also covers the -Fam, -Indi and -Runs lines.
    EXPECT_FALSE(has(listForm, "RunLayouter-PreparePage-Balance"));
}

// After a language change the window builds again: page texts and captions in the new
// language, a fresh log.
TEST_F(GraphFormTest, LanguageChangeRebuilds)
{
    TGraphForm &f = openList(2);
    auto *list = static_cast<TTestList *>(f.GraphOutput);
    const int builds = list->builds;
    // A marker: it is gone when the log is started afresh, and still there when the rebuild merely
    // adds to it.
    f.Log.append(QStringLiteral("old"));
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(&f);
    // The texts are copied while German is loaded and checked after English is back, so that the
    // language is restored before a check can fail.
    const QString german = f.StatusPanel[2]->text();
    const QString tip = f.EditPage->toolTip();
    LoadLanguageFile(lngENGLISH, QString());
    // One more build exactly; a second one would be wasted work on a long output.
    EXPECT_EQ(list->builds, builds + 1);
    EXPECT_EQ(german, QStringLiteral("Seite 1 von 2"));
    EXPECT_EQ(tip, QStringLiteral("Druckbereich"));
    EXPECT_FALSE(f.Log.contains(QStringLiteral("old")));
    EXPECT_EQ(f.Log.value(0), QStringLiteral("RunBuilder"));
}

// DejaVu Sans with the licence bits of a font that may not be embedded.
QByteArray restrictedFont()
{
    QByteArray font = zolt::test::readFile(zolt::test::dejaVuSansPath());
    // Numbers in a TrueType file are stored high byte first. The casts to uchar keep bytes above
    // 127 from turning negative.
    auto u16 = [&](qsizetype at) { return (uchar(font[at]) << 8) | uchar(font[at + 1]); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The header takes 12 bytes and is followed by one 16-byte record a table, with the tag at
        // 0 and the table's place in the file at 8.
        const qsizetype rec = 12 + 16 * i;
        if (font.mid(rec, 4) != "OS/2") continue;
        // The offset has 32 bits and is put together from two 16-bit halves.
        const qsizetype off = qsizetype(u16(rec + 8)) << 16 | u16(rec + 10);
        // The embedding permissions are the 16 bits at byte 8 of the OS/2 table; value 2 forbids
        // embedding.
        font[off + 8] = 0;
        font[off + 9] = 2; // restricted licence
    }
    return font;
}

// The PDF writer's complaints (a font it may not embed) come in one box; the file is not
// opened.
TEST_F(GraphFormTest, PdfWriterErrorsInOneBoxAndNothingOpened)
{
    zolt::test::ScopedFontBytes font(restrictedFont());
    auto c = chart(2);
    // A family that is no standard PDF font, so that the writer has to embed it.
    TRenderContents &indi = *c->rendersettings->IndiContents;
    // The contents are what the boxes print, so each item has to name the new family for the
    // writer to meet the restricted font.
    for (int i = 0; i < indi.Count(); ++i) indi.GetItem(i)->SetAllFonts(QStringLiteral("Restricted"), 9, 0, 0, ccNormal);
    TGraphForm &f = open(std::move(c));
    EXPECT_FALSE(f.SaveAsPDF(dir.filePath(QStringLiteral("direct.pdf"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("embed"))) << messages[0].toStdString();
    // Cleared so that the second way, through the window's command, is counted by itself.
    messages.clear();
    f.SaveToPDFExecute();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(opener.opened.isEmpty());
}

// A full disk: the write reports it, no silent short file.
TEST(GraphFormHelpers, FullDiskIsAnError)
{
    // The device answers each write with "no space left", which gives a full disk without filling
    // one; systems without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    zolt::FileHandle full = zolt::fileCreate(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.isValid());
    // The error number comes back as the result, so the caller can tell the user the reason.
    EXPECT_EQ(WriteAllSynced(full, QByteArray(70000, 'x')), ENOSPC);
    zolt::fileClose(full);
}

// The individual list of every person of the test's tree.
std::unique_ptr<TGraphOutput> personList()
{
    TIndividuals none;
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, &none, {}, nullptr);
    EXPECT_TRUE(out && out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
    // Without a condition no person is filtered out, so the list shows the whole tree.
    if (out) out->rendersettings->Condition.clear();
    return out;
}

// A real individual list of a small tree, saved as RTF and text through the window.
TEST_F(GraphFormTest, IndividualListOfATreeAsRtfAndText)
{
    // Built before the list, so that the persons are in the tree when open() runs the builder.
    for (const char *n : {"Ada /Kessler/", "Jonas /Kessler/", "Łukasz /Wójcik/"}) person(QString::fromUtf8(n));
    std::unique_ptr<TGraphOutput> out = personList();
    ASSERT_TRUE(out);
    TGraphForm &f = open(std::move(out));
    ASSERT_TRUE(f.GraphOutput->hasRTF);
    const QString rtf = dir.filePath(QStringLiteral("persons.rtf"));
    const QString txt = dir.filePath(QStringLiteral("persons.txt"));
    f.SavePrintoutExecute(rtf);
    f.SavePrintoutExecute(txt);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QByteArray doc = zolt::test::readFile(rtf);
    EXPECT_TRUE(doc.startsWith("{\\rtf1")) << doc.left(40).toStdString();
    // Ł is U+0141, decimal 321. The question mark is what a reader without Unicode shows in its
    // place.
    EXPECT_TRUE(doc.contains("\\u321?ukasz")) << doc.toStdString();
    const QString text = QString::fromUtf8(zolt::test::readFile(txt));
    for (const char *n : {"Ada", "Jonas", "Kessler", "Łukasz", "Wójcik"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(n))) << n << "\n" << text.toStdString();
    const QString unrtf = zolt::test::runTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf});
    EXPECT_TRUE(unrtf.contains(QStringLiteral("Jonas"))) << unrtf.toStdString();
}

// Margins no one would set leave a finite list with paper to print on, and printing and
// saving still work.
TEST_F(GraphFormTest, AbsurdMarginsOnARealList)
{
    // Twenty persons, so that finding the last one, Kind19, shows that no margin made the list
    // lose its end.
    for (int i = 0; i < 20; ++i) person(QStringLiteral("Kind%1 /Xander/").arg(i));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        // In turn: margins larger than the sheet, negative ones, values that are no numbers, and
        // margins that leave 1 mm: 210 - 2 * 104.5 = 1 and 297 - 2 * 148 = 1, with an overlap far
        // beyond that. NaN needs a case of its own, as it compares false with everything.
        double left, top, overlap;
    } cases[] = {{5000, 5000, 0}, {-40, -40, -40}, {nan, inf, nan}, {104.5, 148, 1e9}};
    for (const auto &c : cases) {
        std::unique_ptr<TGraphOutput> out = personList();
        ASSERT_TRUE(out);
        // Refers to the settings object itself. Moving out below passes on the pointer and not the
        // object, so the checks after open() see what the layout made of the margins.
        auto &rs = *out->rendersettings;
        rs.LeftMargin = rs.RightMargin = c.left;
        rs.TopMargin = rs.BottomMargin = c.top;
        rs.Overlap = c.overlap;
        TGraphForm &f = open(std::move(out));
        const std::string what = std::to_string(c.left) + " " + std::to_string(c.top);
        EXPECT_GE(rs.PrintWidth, 1) << what;
        EXPECT_GE(rs.PrintHeight, 1) << what;
        // Counts all pages at once; without it numpages could still be the -1 of a list waiting
        // for idle time.
        f.PrepareAllPages();
        EXPECT_GE(f.GraphOutput->numpages, 1) << what;
        EXPECT_LT(f.PageTotal(), 100000) << what;
        // Each case writes over the same file.
        const QString txt = dir.filePath(QStringLiteral("margins.txt"));
        f.SavePrintoutExecute(txt);
        EXPECT_TRUE(QString::fromUtf8(zolt::test::readFile(txt)).contains(QStringLiteral("Kind19"))) << what;
        f.AskPrint = [](TGraphForm &) { return TPrintRequest{true, false, 1, 2, 1, false}; };
        f.PrintExecute();
        // The range asked for is 1 to 2, but how many pages a case has depends on its margins, so
        // one page is enough.
        EXPECT_GE(pdfPages(printers->pdfFile), 1) << what;
        EXPECT_TRUE(messages.isEmpty()) << what << messages.join(u'\n').toStdString();
    }
}

// A folder the user may not write to: one message naming the file, nothing written.
TEST_F(GraphFormTest, ReadOnlyFolderGivesOneMessage)
{
    // Permissions don't hold root back, so the folder would not be read-only for it.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TGraphForm &f = openList(2);
    const QString ro = dir.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(ro));
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    for (const char *name : {"list.txt", "list.rtf", "list.pdf"}) {
        // Each format has to give one message of its own, so the count starts anew.
        messages.clear();
        f.SavePrintoutExecute(ro + u'/' + QLatin1String(name));
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].contains(QLatin1String(name))) << messages[0].toStdString();
    }
    // Hidden files are included, so a half-written helper file would be found as well.
    EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Gives the right to write back, so that anything left inside could be removed with the
    // temporary folder.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An export over a link writes the file the link leads to; over a FIFO nobody
// reads, it says so once; into a device node it writes without replacing it.
TEST_F(GraphFormTest, ExportsFollowLinksAndNeverReplaceDevicesOrFifos)
{
    TGraphForm &f = openList(2);
    // The files the links lead to live in another folder than the links, so link and target can't
    // be mistaken for each other.
    QDir().mkpath(dir.filePath(QStringLiteral("kept")));
    // A null device of our own (named with the export's extension).
    const auto makeNull = [&](const char *ext) {
        // Character device 1,3 is the null device on Linux. Making a node needs privileges, and
        // without them the result is false and the device part is left out.
        return ::mknod(QFile::encodeName(dir.filePath(QStringLiteral("null.") + QLatin1String(ext))).constData(),
                       S_IFCHR | 0666, makedev(1, 3)) == 0;
    };
    const bool root = makeNull("txt");
    if (!root) std::cout << "[  NOTE    ] device node not made (not root): only the link and the FIFO\n";
    for (const char *ext : {"txt", "rtf", "pdf"}) {
        SCOPED_TRACE(ext);
        const QString real = dir.filePath(QStringLiteral("kept/list.") + QLatin1String(ext));
        const QString link = dir.filePath(QStringLiteral("list.") + QLatin1String(ext));
        {
            // In a block of its own, so that "old" is on disk and the file closed before the
            // export writes to it.
            QFile old(real);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(real, link));
        messages.clear();
        f.SavePrintoutExecute(link);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // More than the three bytes of "old" means that the export went through the link into the
        // real file.
        EXPECT_GT(QFileInfo(real).size(), 3);

        const QString fifo = dir.filePath(QStringLiteral("pipe.") + QLatin1String(ext));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening a FIFO for writing normally waits for a reader, and there is none: the export
        // has to come back with a message instead of hanging.
        f.SavePrintoutExecute(fifo);
        EXPECT_EQ(messages.size(), 1);
        struct stat st;
        // lstat() looks at the entry itself and follows no link, so it shows whether the FIFO was
        // replaced by a plain file.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        QFile::remove(fifo);

        if (root) {
            messages.clear();
            const QString null = dir.filePath(QStringLiteral("null.") + QLatin1String(ext));
            // The one for "txt" was made above as the trial; the others are made as their turn
            // comes.
            if (!QFileInfo::exists(null)) ASSERT_TRUE(makeNull(ext));
            f.SavePrintoutExecute(null);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
            ASSERT_EQ(::lstat(QFile::encodeName(null).constData(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        }
    }
    // No entry with a leading ~ may be left beside the exports. QDir::System takes in FIFOs and
    // devices, which a listing of plain files would leave out.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// A chart that takes a while shows its progress window with Cancel; Cancel leaves an empty
// sheet, and the next build makes the whole chart.
TEST_F(GraphFormTest, LongChartShowsProgressAndCancels)
{
    const int before = TGraphForm::ProgressAfterMs;
    // At 0 ms the progress window comes up without the usual wait, so the test doesn't depend on
    // how slow the machine is. The value is static and is put back at the end.
    TGraphForm::ProgressAfterMs = 0;
    int shown = 0;
    bool press = true;
    QTimer poll;
    poll.setInterval(0);
    // Runs while the builder lets events through, when open() hasn't returned yet; that is why it
    // finds the window through form and not through f.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!form) return;
        auto *p = form->findChild<TProgressForm *>();
        if (!p || !p->isVisible()) return;
        ++shown;
        EXPECT_TRUE(p->isModal());
        ASSERT_TRUE(p->ButtonCancel);
        // Pressed in the first build; the second only looks on and must run to its end.
        if (press) p->ButtonCancel->click();
    });
    poll.start();
    auto big = chart(3000);
    big->pacer.sliceMs = 0; // events at every look, so that Cancel comes while building
    TGraphForm &f = open(std::move(big));
    EXPECT_GE(shown, 1);
    EXPECT_TRUE(f.BuildCancelled);
    EXPECT_TRUE(f.Log.contains(QStringLiteral("RunBuilder cancelled"))) << f.Log.join(u'\n').toStdString();
    auto *t = dynamic_cast<TAncDescTree *>(f.GraphOutput);
    ASSERT_TRUE(t);
    // Generation 0 holds the father, so even he is gone: a cancelled build leaves no half-made
    // chart.
    EXPECT_TRUE(t->Generation(0).isEmpty());
    EXPECT_GT(t->width, 0); // an empty sheet, laid out
    // The window goes with the build it belongs to, after Cancel as after a normal end.
    EXPECT_FALSE(f.findChild<TProgressForm *>());

    press = false;
    // The same output object is built again, so t still points to it.
    f.RunBuilder(true);
    EXPECT_FALSE(f.BuildCancelled);
    // Descendants count downwards from 0, so -1 is the children, all 3000 of them.
    EXPECT_EQ(t->Generation(-1).size(), 3000);
    EXPECT_FALSE(f.findChild<TProgressForm *>());
    TGraphForm::ProgressAfterMs = before;
}

} // namespace
