// The Layout page on the program started as main() starts it: the layout gallery with
// its context menu, the options bar with a book's chapters, paper sizes and the bars
// rebuilt only when their content changes.
#include "controls/FakePrinters.h"
#include "controls/QuorRibbon.h"
#include "controls/QuorRibbonGallery.h"
#include "designer/Graph.h"
#include "designer/GraphTestOutput.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "output/GraphBook.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace
{

class LayoutRibbonTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->resize(1400, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        SetCurrentTree(new TFamTree);
        UserLayoutDir = m_dir.filePath(QStringLiteral("layouts"));
        QDir().mkpath(UserLayoutDir);
    }
    void TearDown() override
    {
        SetConfirmYesNoHandler({});
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // An output window of a list whose pages hold the names, one a page.
    TGraphForm *open(std::unique_ptr<TGraphOutput> out)
    {
        auto *w = new TGraphForm;
        w->SetGraphOutput(std::move(out));
        form->AddGraphWindow(w);
        w->RunBuilder(false);
        return w;
    }
    static std::unique_ptr<TTestList> list(int pages, TGraphType type = gtIndiList)
    {
        QStringList names;
        for (int i = 0; i < pages; ++i) names << QStringLiteral("N%1").arg(i);
        auto out = std::make_unique<TTestList>(names);
        out->graphtype = type;
        return out;
    }
    // A user's chart template: the built-in standard with the person boxes filled.
    void writeChartLayout(const QString &name, TColor fill)
    {
        TRenderSettings rs;
        rs.graphtype = gtAncestors;
        ASSERT_TRUE(rs.LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        rs.IndiContents->basicframe->fill = true;
        rs.IndiContents->basicframe->fillcolor = fill;
        QByteArray xml;
        rs.SaveToXMLstring(xml, false);
        writeFile(QDir(UserLayoutDir).filePath(name + QStringLiteral(".ZoltChartLayout")), xml);
    }
    QStringList galleryCaptions() const
    {
        QStringList c;
        for (const TGalleryItem &i : form->LayoutGallery->Items()) c << i.caption;
        return c;
    }
    QAction *entry(const QString &caption, int nth = 0) const
    {
        for (QAction *a : form->LayoutActions)
            if (a->text() == caption && nth-- == 0) return a;
        return nullptr;
    }
    // Opens the chapters menu as a click on its arrow does.
    QMenu *chaptersMenu() const
    {
        for (QToolButton *b : form->findChildren<QToolButton *>())
            if (b->defaultAction() == form->Action(QStringLiteral("LayoutBookChapters")) && b->menu()) {
                emit b->menu()->aboutToShow();
                return b->menu();
            }
        return nullptr;
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &l : form->ListBox1) n += l.startsWith(prefix);
        return n;
    }

    std::unique_ptr<TMainForm> form;
    QStringList messages;
};

TEST_F(LayoutRibbonTest, GalleryListsBuiltInAndUserLayoutsAndLoadsThem)
{
    writeChartLayout(QStringLiteral("Standard"), 0x0000FF);
    writeChartLayout(QStringLiteral("Mine"), 0x00FF00);
    TGraphForm *g = open(list(2, gtAncestors));
    EXPECT_EQ(form->LayoutGallerySection, QStringLiteral("ZoltChartLayout"));
    EXPECT_EQ(galleryCaptions(), QStringList({"Standard", "Color", "Condensed", "Glow", "Hamburg by Night", "Pinned",
                                              "Quadra", "Standard V1.0", "Tahiti", "Mine", "Standard"}));
    // The output's layout is selected, the default ticked; built-in ones have pictures.
    EXPECT_EQ(form->LayoutGallery->ItemIndex(), 0);
    EXPECT_TRUE(entry("Standard")->isChecked());
    EXPECT_FALSE(entry("Mine")->isChecked());
    EXPECT_GE(entry("Color")->property("ImageIndex").toInt(), 2);
    EXPECT_EQ(entry("Mine")->property("ImageIndex").toInt(), 0);

    // A built-in entry loads the resource named after it.
    entry("Hamburg by Night")->trigger();
    TRenderSettings expected;
    expected.graphtype = gtAncestors;
    ASSERT_TRUE(expected.LoadFromXMLResource(QStringLiteral("Hamburg_by_Night_ZoltChartLayout")));
    QByteArray want, got;
    expected.SaveToXMLstring(want, false);
    g->GraphOutput->rendersettings->SaveToXMLstring(got, false);
    EXPECT_EQ(got, want);
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Hamburg by Night"));
    EXPECT_FALSE(g->GraphOutput->LayoutModified);
    EXPECT_EQ(form->LayoutGallery->ItemIndex(), galleryCaptions().indexOf("Hamburg by Night"));
    EXPECT_FALSE(entry("Hamburg by Night")->isChecked()); // loading makes no default
    // Its night background is one of the program's own pictures, so the white text shows.
    EXPECT_NE(g->GraphOutput->rendersettings->BackgroundContents->basicframe->PicMeta(), nullptr);

    // The user's "Standard" loads from its file.
    entry("Standard", 1)->trigger();
    EXPECT_EQ(g->GraphOutput->rendersettings->IndiContents->basicframe->fillcolor, TColor(0x0000FF));
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard"));

    // A file gone in the meantime: a message, the layout stays.
    QFile::remove(QDir(UserLayoutDir).filePath("Mine.ZoltChartLayout"));
    entry("Mine")->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard"));
    EXPECT_EQ(g->GraphOutput->rendersettings->IndiContents->basicframe->fillcolor, TColor(0x0000FF));

    // A switched option marks the layout changed: the gallery selects nothing.
    QAction *headers = form->Action(QStringLiteral("LayoutGenerationHeaders"));
    ASSERT_TRUE(headers->isVisible());
    ASSERT_TRUE(headers->isEnabled());
    headers->trigger();
    EXPECT_TRUE(g->GraphOutput->rendersettings->CreateGenerationHeaders);
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    EXPECT_TRUE(headers->isChecked());
    EXPECT_EQ(form->LayoutGallery->ItemIndex(), -1);
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutFamFrames"))->isVisible());
    // Minimal margins: the template's setting, ticked.
    QAction *minimise = form->Action(QStringLiteral("LayoutBordersMinimize"));
    EXPECT_FALSE(minimise->isChecked());
    minimise->trigger();
    EXPECT_TRUE(g->GraphOutput->rendersettings->AutoMinMargins);
    EXPECT_TRUE(minimise->isChecked());
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutSortHeaders"))->isVisible());
}

TEST_F(LayoutRibbonTest, TemplateSwitchesActOnTheSectionInView)
{
    // A book of a list sorted by name, an empty list and an ancestor list: each page
    // shows the switches of its own section.
    auto book = std::make_unique<TGraphBook>();
    book->graphtype = gtBookOfPersons;
    std::unique_ptr<TTestList> sorted = list(2, gtIndiList);
    sorted->rendersettings->SortList->AddSort(QStringLiteral("NAME"), sortnullslast, false);
    TGraphOutput *first = book->AddSection(std::move(sorted));
    book->AddSection(list(0, gtIndiList));
    TGraphOutput *second = book->AddSection(list(1, gtAncestorsList));
    TGraphForm *g = open(std::move(book));
    QAction *sortHeaders = form->Action(QStringLiteral("LayoutSortHeaders"));
    QAction *famFrames = form->Action(QStringLiteral("LayoutFamFrames"));
    ASSERT_TRUE(sortHeaders->isVisible());
    EXPECT_FALSE(famFrames->isVisible());
    sortHeaders->trigger();
    EXPECT_TRUE(first->rendersettings->SortList->GetItem(0)->createsubheader);
    EXPECT_TRUE(first->LayoutModified);
    EXPECT_TRUE(sortHeaders->isChecked());

    // The jump comes from the chapters menu; the bar it sits in is rebuilt meanwhile.
    ASSERT_NE(chaptersMenu(), nullptr);
    form->ChapterActions.value(2)->trigger();
    EXPECT_EQ(g->curpage, 3);
    EXPECT_EQ(g->LayoutSection(), second);
    QTest::qWait(0);
    ASSERT_TRUE(famFrames->isVisible());
    famFrames->trigger();
    EXPECT_TRUE(second->rendersettings->CreateFamilyFrames);
    EXPECT_FALSE(first->rendersettings->CreateFamilyFrames);
    EXPECT_TRUE(famFrames->isChecked());
}

TEST_F(LayoutRibbonTest, ContextMenuRenamesDeletesAndSetsDefaults)
{
    writeChartLayout(QStringLiteral("Mine"), 0x00FF00);
    open(list(1, gtAncestors));
    auto popupOn = [&](const QString &caption) {
        form->LayoutPopupItem = galleryCaptions().indexOf(caption);
        form->LayoutContextMenuPopup();
    };
    QAction *rename = form->Action(QStringLiteral("LayoutRename"));
    QAction *del = form->Action(QStringLiteral("LayoutDelete"));
    QAction *chartDefault = form->Action(QStringLiteral("LayoutSetChartDefault"));
    QAction *reportDefault = form->Action(QStringLiteral("LayoutSetReportDefault"));
    popupOn(QStringLiteral("Color"));
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_TRUE(chartDefault->isVisible());
    EXPECT_FALSE(reportDefault->isVisible());
    popupOn(QStringLiteral("Standard"));
    EXPECT_FALSE(chartDefault->isEnabled());
    EXPECT_TRUE(chartDefault->isChecked());

    popupOn(QStringLiteral("Mine"));
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(chartDefault->isEnabled());
    chartDefault->trigger();
    EXPECT_EQ(DefaultChartLayout, QStringLiteral("Mine"));
    EXPECT_TRUE(entry("Mine")->isChecked());
    EXPECT_FALSE(entry("Standard")->isChecked());

    // Renaming the default: the default follows.
    form->Prompts.askText = [](const QString &, const QString &old) -> std::optional<QString> {
        return old == u"Mine" ? QStringLiteral("Yours") : QStringLiteral("../elsewhere");
    };
    popupOn(QStringLiteral("Mine"));
    rename->trigger();
    EXPECT_TRUE(QFile::exists(QDir(UserLayoutDir).filePath("Yours.ZoltChartLayout")));
    EXPECT_EQ(DefaultChartLayout, QStringLiteral("Yours"));
    EXPECT_TRUE(galleryCaptions().contains("Yours"));
    EXPECT_FALSE(galleryCaptions().contains("Mine"));

    // A name that leaves the folder is refused.
    popupOn(QStringLiteral("Yours"));
    form->Prompts.askText = [](const QString &, const QString &) -> std::optional<QString> {
        return QStringLiteral("../elsewhere");
    };
    rename->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFile::exists(QDir(UserLayoutDir).filePath("Yours.ZoltChartLayout")));

    // Deleting the default: "Standard" is the default again; No keeps the file.
    SetConfirmYesNoHandler([](int) { return false; });
    popupOn(QStringLiteral("Yours"));
    del->trigger();
    EXPECT_TRUE(QFile::exists(QDir(UserLayoutDir).filePath("Yours.ZoltChartLayout")));
    SetConfirmYesNoHandler([](int id) { return id == 8518; });
    del->trigger();
    EXPECT_FALSE(QFile::exists(QDir(UserLayoutDir).filePath("Yours.ZoltChartLayout")));
    EXPECT_EQ(DefaultChartLayout, QStringLiteral("Standard"));
    EXPECT_FALSE(galleryCaptions().contains("Yours"));
}

TEST_F(LayoutRibbonTest, ChaptersMenuOfABookJumpsToItsSections)
{
    struct Case {
        QList<int> pages;
        QStringList lines;
    };
    const Case cases[] = {
        {{1, 3, 2}, {"Page 1", "Pages 2- 4", "Pages 5- 6"}},
        {{1, 2, 4}, {"Page 1", "Pages 2- 3", "Pages 4- 7"}},
        // An empty section and every later one show "...".
        {{2, 0, 1}, {"Pages 1- 2", "...", "..."}},
    };
    for (const Case &c : cases) {
        auto book = std::make_unique<TGraphBook>();
        book->graphtype = gtBookOfPersons;
        for (int p : c.pages) book->AddSection(list(p));
        TGraphForm *g = open(std::move(book));
        ASSERT_NE(chaptersMenu(), nullptr);
        QStringList lines;
        for (QAction *a : form->ChapterActions)
            if (a->property("Tag").isValid()) lines << a->property("SecondLine").toString();
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(form->Action(QStringLiteral("LayoutBookChapters"))->isVisible());
        EXPECT_FALSE(form->Action(QStringLiteral("LayoutBookConvert"))->isVisible());
        // The last entry runs the book composer.
        EXPECT_EQ(form->ChapterActions.last()->text(), form->Action(QStringLiteral("LayoutBookChapters"))->text());
        g->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000));
    }

    auto book = std::make_unique<TGraphBook>();
    book->graphtype = gtBookOfPersons;
    for (int p : {1, 3, 2}) book->AddSection(list(p));
    TGraphForm *g = open(std::move(book));
    ASSERT_NE(chaptersMenu(), nullptr);
    form->ChapterActions.value(2)->trigger();
    EXPECT_EQ(g->curpage, 5);
    form->ChapterActions.value(0)->trigger();
    EXPECT_EQ(g->curpage, 1);
}

TEST_F(LayoutRibbonTest, BarsAreRebuiltOnlyWhenTheirContentChanges)
{
    TGraphForm *a = open(list(2, gtIndiList));
    const int options = count("RebuildLayoutOptionPanel"), gallery = count("RebuildLayoutGallery");
    EXPECT_GE(options, 1);
    EXPECT_EQ(form->LayoutGallerySection, QStringLiteral("ZoltReportLayout"));
    form->EnableMenus(false);
    form->EnableMenus(false);
    EXPECT_EQ(count("RebuildLayoutOptionPanel"), options);
    EXPECT_EQ(count("RebuildLayoutGallery"), gallery);
    // Another list: the same bars.
    TGraphForm *b = open(list(3, gtDescendantsList));
    EXPECT_EQ(count("RebuildLayoutOptionPanel"), options);
    EXPECT_EQ(count("RebuildLayoutGallery"), gallery);
    // A chart needs chart layouts and other options.
    TGraphForm *c = open(list(1, gtAncestors));
    EXPECT_EQ(count("RebuildLayoutOptionPanel"), options + 1);
    EXPECT_EQ(count("RebuildLayoutGallery"), gallery + 1);
    EXPECT_EQ(form->LayoutGallerySection, QStringLiteral("ZoltChartLayout"));
    // A full rebuild is asked for.
    form->EnableMenus(true);
    EXPECT_EQ(count("RebuildLayoutOptionPanel"), options + 2);
    EXPECT_EQ(count("RebuildLayoutGallery"), gallery + 2);
    EXPECT_TRUE(form->ListBox1.last().startsWith(QStringLiteral("Rebuild total ")));
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
}

TEST_F(LayoutRibbonTest, PaperSizesFollowThePrinter)
{
    FakePrintersScope printers;
    printers.fake->orientation = 2;
    TGraphForm *g = open(list(2));
    auto names = [&] {
        QStringList n;
        for (QAction *a : form->PageSizeActions) n << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
        return n;
    };
    EXPECT_EQ(names(), QStringList({"A4*", "Letter", "Custom"}));
    // Another printer: the next refresh offers its papers.
    printers.fake->SetPrinterIndex(1);
    printers.fake->orientation = 2;
    form->EnableMenus(false);
    EXPECT_EQ(names(), QStringList({"A4*", "A3", "Legal", "Banner"}));
    // Choosing a paper sets it in portrait and lays the output out again.
    const int builds = static_cast<TTestList *>(g->GraphOutput)->builds;
    form->PageSizeActions.value(1)->trigger();
    EXPECT_EQ(printers.fake->paper, 8);
    EXPECT_EQ(printers.fake->orientation, 1);
    EXPECT_GT(static_cast<TTestList *>(g->GraphOutput)->builds, builds);
    EXPECT_EQ(names(), QStringList({"A4", "A3*", "Legal", "Banner"}));
}

// A chart and a book of the sample family, as a user opens them.
TEST_F(LayoutRibbonTest, SampleChartAndBookOnTheLayoutPage)
{
    ASSERT_TRUE(form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
    form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
    };
    form->Action(QStringLiteral("ChartAncestors"))->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    EXPECT_EQ(form->LayoutGallerySection, QStringLiteral("ZoltChartLayout"));
    EXPECT_EQ(form->LayoutGallery->ItemIndex(), 0); // "Standard"
    QAction *autoOrientation = form->Action(QStringLiteral("LayoutPageOrientationAuto"));
    EXPECT_TRUE(autoOrientation->isVisible());
    TRenderSettings &rs = *dynamic_cast<TGraphForm *>(form->CurrentGraph())->GraphOutput->rendersettings;
    const bool before = rs.AutoOrientation;
    autoOrientation->trigger();
    EXPECT_EQ(rs.AutoOrientation, !before);
    EXPECT_EQ(autoOrientation->isChecked(), !before);
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutGenerationHeaders"))->isVisible());
    entry("Glow")->trigger();
    EXPECT_EQ(form->LayoutGallery->ItemIndex(), galleryCaptions().indexOf("Glow"));

    form->Action(QStringLiteral("BookOfPersons"))->trigger();
    ASSERT_EQ(form->GraphList.size(), 2);
    auto *book = dynamic_cast<TGraphForm *>(form->CurrentGraph());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutBookChapters"))->isVisible());
    QMenu *menu = chaptersMenu();
    ASSERT_NE(menu, nullptr);
    auto *sections = dynamic_cast<TGraphBookBase *>(book->GraphOutput);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(form->ChapterActions.size(), sections->SectionCount() + 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
