// The output window as the main window opens and drives it: a chart from the ribbon
// on the program started as a new user starts it, and the idle order of two windows.
#include "designer/Graph.h"
#include "designer/GraphTestOutput.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "shell/MainForm.h"
#include "output/OutputTestSupport.h"
#include "shell/SettingsFixture.h"

#include "common/TestData.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

class GraphWindowShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    }
    void TearDown() override
    {
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }
    std::unique_ptr<TMainForm> form;
    QStringList messages;
};

TEST_F(GraphWindowShellTest, ChartFromTheRibbonOpensAnOutputWindow)
{
    ASSERT_TRUE(form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
    // The chooser answers with the first person of the tree.
    form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
    };
    for (const char *n : {"OutputChart", "LayoutPrint", "LayoutExportToPDF", "LayoutExportToWord", "LayoutExportToFile"})
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;
    QAction *a = form->Action(QStringLiteral("ChartDescendants"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(form->CurrentGraph(), g);
    EXPECT_GT(g->GraphOutput->width, 0);
    EXPECT_TRUE(g->Log.contains(QStringLiteral("AddGraph started.")));
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutPrint"))->isEnabled());
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutExportToPDF"))->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    g->CloseWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000));
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutPrint"))->isEnabled());
}

// Reports, Dead Ends, on real trees as a new user gets there: the file opened, the
// chooser accepted with the person it preselects, the window shown and saved as PDF.
TEST_F(GraphWindowShellTest, DeadEndsOnRealTreesOpensAndSavesPdf)
{
    QTemporaryDir dir;
    // The reader's question about data it does not know, answered once and for all.
    ExceptionsToNotes = 2;
    for (const char *sample : {"samples/kennedy.ged", "samples/royal92.ged"}) {
        SCOPED_TRACE(sample);
        const QString copy = dir.filePath(QFileInfo(QString::fromLatin1(sample)).fileName());
        ASSERT_TRUE(QFile::copy(zolt::test::gedcomSample(QString::fromLatin1(sample)), copy));
        ASSERT_TRUE(form->LoadFile(copy, 0, false));
        TIndividual *chosen = nullptr;
        form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
            chosen = r.preselect.isEmpty() ? CurrentTree()->INDIviduals.GetItem(0) : r.preselect.first();
            return QList<TIndividual *>{chosen};
        };
        form->Action(QStringLiteral("ReportAncestorsTOL"))->trigger();
        ASSERT_EQ(form->GraphList.size(), 1);
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
        ASSERT_NE(g, nullptr);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(g->GraphOutput->graphtype, gtTopOfLineList);
        const QString pdf = dir.filePath(QStringLiteral("deadends.pdf"));
        g->SavePrintoutExecute(pdf);
        EXPECT_QPDF_OK(pdf);
        const QString text = zolt::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(chosen->GetLastName().trimmed())) << text.left(2000).toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        // Gone for good before the next file frees the persons its boxes show.
        QPointer<TGraphForm> closed(g);
        g->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form->GraphList.isEmpty() && closed.isNull();
        }, 5000));
    }
    ExceptionsToNotes = 0;
}

// The idle chain asks the windows in order and stops at the first that is not done,
// so the first window is paginated completely before the second is asked.
TEST_F(GraphWindowShellTest, IdleOrderOverTwoWindows)
{
    SetCurrentTree(new TFamTree);
    QStringList journal;
    TGraphForm *w[2];
    for (int i = 0; i < 2; ++i) {
        QStringList names;
        for (int p = 0; p < 13; ++p) names << QStringLiteral("N%1").arg(p);
        auto out = std::make_unique<TTestList>(names);
        out->journal = &journal;
        out->tag = QString::number(i + 1);
        w[i] = new TGraphForm;
        w[i]->SetGraphOutput(std::move(out));
        form->AddGraphWindow(w[i]);
        w[i]->RunBuilder(false);
    }
    form->IdleTimer->stop();
    journal.clear();
    while (!form->IdleHandler()) {
    }
    EXPECT_EQ(journal, QStringList({"1", "1", "1", "2", "2", "2"}));
}

} // namespace

// The page counter counts what a saved PDF holds: a tree sheet is one page,
// however many sheets of paper it is printed on, and a list has its pages.
TEST_F(GraphWindowShellTest, PageCounterAgreesWithThePdf)
{
    QTemporaryDir dir;
    ExceptionsToNotes = 2;
    const struct {
        const char *file, *output;
        bool wide;
    } cases[] = {
        {"sample", "ChartDescendants", false},
        {"samples/kennedy.ged", "ChartDescendants", true},
        {"samples/kennedy.ged", "ReportListOfPersons", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.output);
        const QString file = QLatin1String(c.file) == u"sample"
                                 ? QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged")
                                 : zolt::test::gedcomSample(QString::fromLatin1(c.file));
        const QString copy = dir.filePath(QFileInfo(file).fileName());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        ASSERT_TRUE(form->LoadFile(copy, 0, false));
        form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{r.preselect.isEmpty() ? CurrentTree()->INDIviduals.GetItem(0)
                                                               : r.preselect.first()};
        };
        form->Action(QLatin1String(c.output))->trigger();
        ASSERT_EQ(form->GraphList.size(), 1);
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
        ASSERT_NE(g, nullptr);
        g->PrepareAllPages();
        g->PageCheck(nullptr);
        if (c.wide) {
            ASSERT_TRUE(g->IsTreeGraph());
            ASSERT_GT(g->PageTotal(), 1) << "not wider than the paper";
        }
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        ASSERT_TRUE(g->SaveAsPDF(pdf));
        EXPECT_QPDF_OK(pdf);
        const int pdfPages =
            zolt::test::runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf}).trimmed().toInt();
        ASSERT_GT(pdfPages, 0);
        // What the window says, as the user reads it.
        const QString counter = g->StatusPanel[2]->text();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Page 1 of (\\d+)")).match(counter);
        ASSERT_TRUE(m.hasMatch()) << counter.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), pdfPages) << counter.toStdString();
        // The sheets of a wide chart are counted apart from its pages.
        if (c.wide)
            EXPECT_EQ(counter, QStringLiteral("Page 1 of 1 (printed: sheet 1 of %1)").arg(g->PageTotal()));
        else
            EXPECT_FALSE(counter.contains(QStringLiteral("sheet"))) << counter.toStdString();
        QPointer<TGraphForm> closed(g);
        g->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form->GraphList.isEmpty() && closed.isNull();
        }, 5000));
    }
    ExceptionsToNotes = 0;
}
