// The options dialog of an output: which options each graph type shows, each change
// written into the output or its template and the output rebuilt, the start persons
// and book sections, and the dialog before an event list exists.
#include "controls/ConditionEditor.h"
#include "controls/RegistryFuncs.h"
#include "designer/BookSectionOptions.h"
#include "designer/CodeEditor.h"
#include "designer/Graph.h"
#include "designer/GraphGenerationLimits.h"
#include "designer/GraphTestOutput.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/CousinsTree.h"
#include "output/GraphBook.h"
#include "output/InstallOutput.h"
#include "output/RecordLists.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"
#include "templates/ParserObjects.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// Holds a family tree with three persons and, when a test needs one, an output window. The helpers
// open a dialog on a window or make an output without showing anything, so a test sets controls or
// calls click handlers directly and then reads the output. The persons are used by position: index
// 0 is Ada, 1 is Jonas, 2 is Mia, and the window title check for "Jonas" depends on that order.
class GraphGenerationLimitsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Done once for the whole suite. The language has to be English because tests compare with
        // fixed texts such as "all persons" and "2 Persons".
        InstallOutput();
        LoadLanguageFile(lngENGLISH, QString());
    }
    void SetUp() override
    {
        tree = new TFamTree;
        SetCurrentTree(tree);
        for (const char *n : {"Ada /Kessler/", "Jonas /Kessler/", "Mia /Kessler/"}) {
            auto *p = new TIndividual;
            p->SetName(QString::fromUtf8(n));
            persons.append(p);
        }
    }
    void TearDown() override
    {
        // The hooks are global and mostly hold lambdas that capture a test's locals by reference.
        // Left set, they would reach into a finished test when the next dialog runs.
        GenerationLimitsRunHook = nullptr;
        BookSectionRunHook = nullptr;
        CodeEditorRunHook = nullptr;
        // The window goes before the tree because its output keeps pointers to persons, such as
        // startindi.
        window.reset();
        delete tree;
        SetCurrentTree(nullptr);
    }
    // An output window on a fake output of a graph type: it counts its builds.
    TTestList &openFake(TGraphType gt)
    {
        // The fake is a list with the single entry "one", so a build needs no real chart data and
        // works alike for every graph type put on it.
        auto out = std::make_unique<TTestList>(QStringList{QStringLiteral("one")});
        out->graphtype = gt;
        // The type is kept in two places, the output and its render settings, and both must agree.
        out->rendersettings->graphtype = gt;
        window = std::make_unique<TGraphForm>();
        window->SetGraphOutput(std::move(out));
        // One build has run before the test sees the output. Tests therefore note the count after
        // opening and compare differences, not absolute numbers.
        window->RunBuilder(true);
        // The window owns the output, so the reference is valid until the next openFake or until
        // the window is replaced.
        return *static_cast<TTestList *>(window->GraphOutput);
    }
    // The dialog as the output window opens it, without showing it.
    std::unique_ptr<TGraphGenerationLimitsForm> dialogOn(TGraphForm &w)
    {
        auto d = std::make_unique<TGraphGenerationLimitsForm>();
        // Set before FormShow fills the controls, so filling can be told apart from a user's
        // change. OptionsShownPerGraphType checks that the flag is off again afterwards.
        d->setup = true;
        d->graphform = &w;
        d->FormShow();
        return d;
    }
    // Makes an output through the same factory function for any type, then loads its "Standard"
    // layout. The result is null when the factory gives none, and then no layout is loaded. An
    // empty start list stands for "all persons" where the type is a list.
    std::unique_ptr<TGraphOutput> real(TGraphType gt, QList<TIndividual *> start = {},
                                       TEventCodeSet codes = {}, TGraphOutput *indexto = nullptr)
    {
        TIndividuals list;
        for (TIndividual *p : start)
            list.append(p);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &list, codes, indexto);
        if (out) out->LoadLayout(QStringLiteral("Standard"), QString());
        return out;
    }
    // Returns short names of the visible controls, in the order of the table below. It asks
    // isVisibleTo instead of isVisible, because the dialog is never shown and isVisible would be
    // false for each of its children.
    static QStringList shown(const TGraphGenerationLimitsForm &d)
    {
        QStringList r;
        const std::pair<const char *, QWidget *> controls[] = {
            {"start", d.StartIndividual},
            {"start2", d.StartIndividual2},
            {"siblings", d.Generation0Siblings},
            {"kekule", d.Generation0Kekule},
            {"event", d.SelectEvent},
            {"associated", d.CreateAssociatedElementsSelect},
            {"anc", d.GenerationLimitAnc},
            {"desc", d.GenerationLimitDesc},
            {"perpage", d.GenerationLimit},
            {"indent", d.GenerationIndent},
            {"frames", d.CreateFamilyFrames},
            {"implex", d.Implexhandling},
            {"toc", d.TOCsections},
            {"condition", d.EditCondition},
            {"cancel", d.CancelButton}};
        for (const auto &[name, w] : controls)
            if (w->isVisibleTo(&d)) r << QLatin1String(name);
        return r;
    }

    TFamTree *tree = nullptr;
    QList<TIndividual *> persons;
    std::unique_ptr<TGraphForm> window;
};

// The controls each graph type shows on an open output, outside a book.
TEST_F(GraphGenerationLimitsTest, OptionsShownPerGraphType)
{
    // The names are those used by shown(), separated by spaces; an empty text means that no
    // control appears. "cancel" is missing from each row, since on an open output a change takes
    // effect at once and there is nothing to take back.
    const struct {
        TGraphType gt;
        const char *controls;
    } cases[] = {
        {gtAncestors, "start anc kekule siblings implex condition"},
        {gtDescendants, "start desc implex condition"},
        {gtAncestorsAndDescendants, "start anc desc kekule siblings implex condition"},
        {gtSingleFamily, "start siblings implex condition"},
        {gtFullFamily, "start anc kekule condition"},
        {gtCousins, "start start2"},
        {gtAncestorsPage, "start anc perpage kekule frames condition"},
        {gtAncestorsFan, "start anc kekule"},
        {gtAncestorsList, "start anc kekule siblings frames condition"},
        {gtAhnentafel, "start anc kekule siblings condition"},
        {gtDescendantsOutline, "start desc indent condition"},
        {gtTopOfLineList, "start anc kekule condition"},
        {gtIndiList, "start condition"},
        {gtFamilyList, "condition"},
        {gtEvents, "start event condition"},
        {gtAddressList, "condition"},
        {gtLocations, "associated condition"},
        {gtTasks, "condition"},
        {gtTableOfContents, ""},
        {gtUserDefinedPage, ""},
    };
    for (const auto &c : cases) {
        openFake(c.gt);
        auto d = dialogOn(*window);
        // Without SkipEmptyParts an empty text would split into a list with one empty entry, and
        // the rows that expect no controls would fail.
        QStringList expected = QString::fromLatin1(c.controls).split(u' ', Qt::SkipEmptyParts);
        QStringList got = shown(*d);
        // Both lists are sorted because the table is written in a readable order, not in the order
        // of shown().
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected) << GraphTypeName(c.gt).toStdString();
        // Group labels follow their groups; OK sits below the last row, 40 above the bottom.
        EXPECT_EQ(d->LabelCondition->isVisibleTo(d.get()), got.contains(u"condition"));
        EXPECT_EQ(d->LabelStartIndi->isVisibleTo(d.get()), got.contains(u"start"));
        // In Qt, bottom() is the last pixel row inside the widget, hence the + 1. A button at y
        // 200 with height 25 has bottom 224, so the dialog must be 224 + 1 + 40 = 265 high.
        EXPECT_EQ(d->height(), d->OKButton->geometry().bottom() + 1 + 40);
        EXPECT_FALSE(d->setup);
    }
}

// Inside a book the start link and the table of contents list follow other rules.
TEST_F(GraphGenerationLimitsTest, RowsInsideABook)
{
    // A places list offers a start link only inside a book, where it can take its persons from
    // another section; a birthday list offers it outside a book too. The contents list appears
    // only for a table of contents that is part of a book.
    const struct {
        TGraphType gt;
        bool inBook, start, toc;
    } cases[] = {
        {gtLocations, true, true, false},         {gtLocations, false, false, false},
        {gtSources, true, true, false},           {gtFamilyList, true, false, false},
        {gtAddressList, true, false, false},      {gtTableOfContents, true, false, true},
        {gtTableOfContents, false, false, false}, {gtTasks, true, false, false},
        {gtBirthdaylist, false, true, false},     {gtBookOfPersons, false, true, false},
    };
    for (const auto &c : cases) {
        // The row rules are asked directly, without a window or dialog. The last argument says
        // whether an output already exists.
        const TGenerationLimitsRows r = GenerationLimitsRows(c.gt, c.inBook, true);
        EXPECT_EQ(r.startIndividual, c.start) << GraphTypeName(c.gt).toStdString() << c.inBook;
        EXPECT_EQ(r.tocSections, c.toc) << GraphTypeName(c.gt).toStdString() << c.inBook;
    }
    // Before an output exists no condition is offered.
    EXPECT_FALSE(GenerationLimitsRows(gtEvents, false, false).condition);
}

// Each change goes into the template or the output and rebuilds it; numbers are clamped
// into their ranges, an empty field stores nothing.
TEST_F(GraphGenerationLimitsTest, ChangesAreWrittenAndRebuilt)
{
    using Rs = TRenderSettings;
    // Each row names the field by its object name and the setting by a member pointer, so one loop
    // covers all number fields. The rows fix the ends of the ranges: 5000 ancestors become 1000,
    // -4 descendants become 0, 12 generations per page become 9 and 1 becomes 3, and an indent of
    // 150 becomes 99.
    const struct {
        TGraphType gt;
        const char *field;
        const char *text;
        int Rs::*value;
        int expected;
    } numbers[] = {
        {gtAncestors, "GenerationLimitAnc", "12", &Rs::GenerationLimitAncestors, 12},
        {gtAncestors, "GenerationLimitAnc", "5000", &Rs::GenerationLimitAncestors, 1000},
        {gtDescendants, "GenerationLimitDesc", "-4", &Rs::GenerationLimitDescendants, 0},
        {gtAncestorsPage, "GenerationLimit", "12", &Rs::GenerationLimitPerPage, 9},
        {gtAncestorsPage, "GenerationLimit", "1", &Rs::GenerationLimitPerPage, 3},
        {gtDescendantsOutline, "GenerationIndent", "150", &Rs::IndentGenerations, 99},
        {gtDescendantsOutline, "GenerationIndent", "7", &Rs::IndentGenerations, 7},
    };
    for (const auto &c : numbers) {
        // A new output for each row, so a value stored by one row cannot make the next one pass.
        TTestList &out = openFake(c.gt);
        auto d = dialogOn(*window);
        auto *edit = d->findChild<QLineEdit *>(QLatin1String(c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        const int builds = out.builds;
        // Someone who clears the field before typing must not trigger a build with a made-up
        // value. Clearing also makes the next text a real change, as QLineEdit sends no
        // textChanged when the text stays the same.
        edit->setText(QString());
        EXPECT_EQ(out.builds, builds) << c.field;
        // setText sends one change for the whole text, so exactly one build is expected. Typing
        // "12" key by key would send two.
        edit->setText(QLatin1String(c.text));
        EXPECT_EQ((*out.rendersettings).*(c.value), c.expected) << c.field << " " << c.text;
        EXPECT_TRUE(out.LayoutModified);
        EXPECT_EQ(out.builds, builds + 1) << c.field;
        // Leaving the field shows what was stored.
        emit edit->editingFinished();
        // Until the field is left it may still show "5000" while 1000 is stored. setText does not
        // send editingFinished, which is why the signal is emitted by hand.
        EXPECT_EQ(edit->text(), QString::number(c.expected));
    }

    // Boxes and lists.
    TTestList &out = openFake(gtAncestorsList);
    auto d = dialogOn(*window);
    int builds = out.builds;
    // click() toggles, so the checks for true below also rely on both boxes starting unticked.
    d->Generation0Siblings->click();
    d->CreateFamilyFrames->click();
    EXPECT_TRUE(out.rendersettings->IncludeGeneration0Siblings);
    EXPECT_TRUE(out.rendersettings->CreateFamilyFrames);
    EXPECT_EQ(out.builds, builds + 2);
    d->EditCondition->setText(QStringLiteral("SEX=\"F\""));
    // The handler is called by hand after the text is set. The build count was checked before this
    // point, so it covers the two boxes alone.
    d->EditConditionChange();
    EXPECT_EQ(out.rendersettings->Condition, u"SEX=\"F\"");

    // This local name hides the fixture's family tree; down to the end of the test it means the
    // chart output.
    TTestList &tree = openFake(gtAncestors);
    d = dialogOn(*window);
    builds = tree.builds;
    // Entries are found by the value stored with them, so their order and wording can change
    // without breaking the test.
    const int copy = d->Implexhandling->findData(int(ihCopy));
    d->Implexhandling->setCurrentIndex(copy);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user. The
    // test has to emit it to reach the handler.
    emit d->Implexhandling->activated(copy);
    EXPECT_EQ(tree.rendersettings->ImplexHandling, ihCopy);
    EXPECT_EQ(tree.builds, builds + 1);
    // The Kekule number goes into the output, not the template; a text that is no
    // number stores 1.
    tree.LayoutModified = false;
    // The implex choice marked the template as modified, so the flag was cleared first and now
    // answers for the Kekule edits alone. The three builds since the count was taken are the
    // implex choice, "12" and "x7".
    d->Generation0Kekule->setText(QStringLiteral("12"));
    EXPECT_EQ(tree.startkekule, 12);
    d->Generation0Kekule->setText(QStringLiteral("x7"));
    EXPECT_EQ(tree.startkekule, 1);
    EXPECT_FALSE(tree.LayoutModified);
    EXPECT_EQ(tree.builds, builds + 3);

    TTestList &places = openFake(gtLocations);
    d = dialogOn(*window);
    const int events = d->CreateAssociatedElementsSelect->findData(int(caeEvents));
    d->CreateAssociatedElementsSelect->setCurrentIndex(events);
    emit d->CreateAssociatedElementsSelect->activated(events);
    EXPECT_EQ(places.rendersettings->CreateAssociatedElements, caeEvents);
    EXPECT_TRUE(places.LayoutModified);
}

// Filling the dialog changes nothing and builds nothing.
TEST_F(GraphGenerationLimitsTest, FillingWritesNothing)
{
    TTestList &out = openFake(gtAncestorsPage);
    // A stored 0 lies below the smallest allowed value of 3. If filling the field ran the change
    // handler, the value would be clamped, the template marked as modified and the chart rebuilt
    // just by opening the dialog.
    out.rendersettings->GenerationLimitPerPage = 0; // out of range as read from a file
    const int builds = out.builds;
    auto d = dialogOn(*window);
    EXPECT_EQ(out.builds, builds);
    EXPECT_EQ(out.rendersettings->GenerationLimitPerPage, 0);
    EXPECT_FALSE(out.LayoutModified);
}

// The start person of a chart, the second person of a cousins chart and the persons of
// a list are chosen with the chooser; Cancel changes nothing.
TEST_F(GraphGenerationLimitsTest, StartPersonsFromTheChooser)
{
    window = std::make_unique<TGraphForm>();
    window->SetGraphOutput(real(gtAncestors, {persons[0]}));
    auto d = dialogOn(*window);
    EXPECT_EQ(d->StartText(), persons[0]->nameanddates());
    QList<TChooserRequest> asked;
    // An empty optional stands for Cancel. The chooser lambda captures it by reference, so the
    // same lambda cancels on the first click and returns Jonas on the second.
    std::optional<QList<TIndividual *>> answer;
    d->SelectIndividual = [&](const TChooserRequest &r) {
        asked << r;
        return answer;
    };
    d->StartIndividualClick();
    EXPECT_EQ(window->GraphOutput->startindi, persons[0]);
    // Even a cancelled click must have asked once, for a single person, with the current start
    // person preselected.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].several);
    EXPECT_EQ(asked[0].preselect, QList<TIndividual *>{persons[0]});
    answer = QList<TIndividual *>{persons[1]};
    // Emptied so that a "RunBuilder" entry found below can come from the new start person and not
    // from opening the output.
    window->Log.clear();
    d->StartIndividualClick();
    EXPECT_EQ(window->GraphOutput->startindi, persons[1]);
    EXPECT_TRUE(window->windowTitle().contains(u"Jonas")) << window->windowTitle().toStdString();
    // The control shows its text as HTML, so the name has to be compared in its escaped form.
    EXPECT_TRUE(d->StartIndividual->text().contains(persons[1]->nameanddates().toHtmlEscaped()));
    EXPECT_TRUE(window->Log.contains(QStringLiteral("RunBuilder")));

    window = std::make_unique<TGraphForm>();
    window->SetGraphOutput(real(gtCousins, {persons[0], persons[1]}));
    d = dialogOn(*window);
    // Mia replaces Jonas as the second person. The cousins chart keeps that person in its own
    // field, startindi2, apart from startindi.
    d->SelectIndividual = [&](const TChooserRequest &) { return QList<TIndividual *>{persons[2]}; };
    ASSERT_TRUE(d->StartIndividual2->isVisibleTo(d.get()));
    d->StartIndividual2Click();
    EXPECT_EQ(static_cast<TCousinsTree *>(window->GraphOutput)->startindi2, persons[2]);
    EXPECT_EQ(d->StartText2(), persons[2]->nameanddates());

    // A list of persons: several, shown as a count, kept empty for "all persons".
    window = std::make_unique<TGraphForm>();
    TEventCodeSet births;
    births.set(evBIRT);
    window->SetGraphOutput(real(gtEvents, {}, births));
    // The list is built before the dialog opens, to show that a build does not fill the empty
    // start list with the persons it found; the text must still say "all persons".
    window->RunBuilder(true);
    d = dialogOn(*window);
    EXPECT_EQ(d->StartText(), u"all persons");
    d->SelectIndividual = [&](const TChooserRequest &r) {
        EXPECT_TRUE(r.several);
        return QList<TIndividual *>{persons[0], persons[2]};
    };
    d->StartIndividualClick();
    EXPECT_EQ(d->StartText(), u"2 Persons");
    EXPECT_EQ(window->GraphOutput->startlist->Count(), 2);
}

// The event type list: the codes offered, sorted by name, the highest code of the set
// selected; a choice makes the set that one code and rebuilds.
TEST_F(GraphGenerationLimitsTest, EventTypeOfAnEventList)
{
    const QList<TEventCode> codes = EventListCodes();
    // The codes come from two ranges, evEVEN to evTITL and evBAPL to evSLGC. Both ends belong to a
    // range, hence the + 1 on each. A code added inside a range raises the expected size by
    // itself.
    EXPECT_EQ(codes.size(), (evTITL - evEVEN + 1) + (evSLGC - evBAPL + 1));
    EXPECT_TRUE(codes.contains(evOCCU) && codes.contains(evSLGC) && codes.contains(evEVEN));
    // In GEDCOM, marriage and the sealing to a spouse belong to a family and not to one person, so
    // they are not offered, and neither is evNONE.
    EXPECT_FALSE(codes.contains(evMARR) || codes.contains(evSLGS) || codes.contains(evNONE));
    // Comparing each name with the one before it proves the order of the whole list. Equal names
    // are allowed.
    for (int i = 1; i < codes.size(); ++i)
        EXPECT_LE(EventTypeName(codes[i - 1]).compare(EventTypeName(codes[i]), Qt::CaseInsensitive),
                  0);

    TEventCodeSet two;
    two.set(evBIRT);
    two.set(evDEAT);
    window = std::make_unique<TGraphForm>();
    window->SetGraphOutput(real(gtEvents, {}, two));
    auto *list = dynamic_cast<TListOfEvents *>(window->GraphOutput);
    ASSERT_NE(list, nullptr);
    auto d = dialogOn(*window);
    EXPECT_EQ(d->SelectEvent->count(), codes.size());
    // The list can show one entry although the set holds two codes, so the higher one is shown.
    // std::max keeps the check independent of which of the two that is.
    EXPECT_EQ(d->SelectEvent->currentData().toInt(), int(std::max(evBIRT, evDEAT)));
    const int occu = d->SelectEvent->findData(int(evOCCU));
    d->SelectEvent->setCurrentIndex(occu);
    emit d->SelectEvent->activated(occu);
    EXPECT_TRUE(list->fstartcodes.test(evOCCU));
    // The count proves that the choice replaced birth and death and was not added to them.
    EXPECT_EQ(list->fstartcodes.count(), 1u);
    EXPECT_TRUE(list->LayoutModified);
}

// The condition editor opens with the vocabulary and saved conditions of the output's
// records; its answer becomes the template's condition.
TEST_F(GraphGenerationLimitsTest, ConditionEditorPerGraphType)
{
    // Many graph types share a list of saved conditions: charts and person lists use the one for
    // persons, while event and occupation lists use the one for events.
    const struct {
        TGraphType gt;
        TQueryList saved;
    } cases[] = {
        {gtAncestors, qlIndi},      {gtIndiList, qlIndi},      {gtFamilyList, qlFam},
        {gtFamilyGrouplist, qlFam}, {gtEvents, qlEvent},       {gtOccupationsList, qlEvent},
        {gtSources, qlSource},      {gtLocations, qlLocation}, {gtTasks, qlTask}};
    for (const auto &c : cases) {
        TTestList &out = openFake(c.gt);
        auto d = dialogOn(*window);
        TStringObjectList *passed = nullptr;
        QString opened;
        // The hook stands in for running the editor. The frame is inspected inside it, while the
        // editor exists, and it is set anew in each round because it captures that round's locals.
        CodeEditorRunHook = [&](TCodeEditorForm *f) {
            passed = f->Frame->storedquerylist;
            opened = f->Frame->CodeText();
            EXPECT_NE(f->Frame->parserobjects, nullptr);
            // Plays the part of the user: new condition text, then OK.
            f->Frame->SetConditionCode(QStringLiteral("1=1"));
            return int(QDialog::Accepted);
        };
        const int builds = out.builds;
        d->ConditionButtonClick();
        // Addresses are compared, so the editor must be given the shared list itself; a copy with
        // the same entries would fail.
        EXPECT_EQ(passed, &SavedQueries(c.saved)) << GraphTypeName(c.gt).toStdString();
        // Spaces are dropped first, so the check does not depend on how the editor lays out the
        // starting text.
        EXPECT_EQ(opened.remove(u' '), u"FIELD=\"\"");
        EXPECT_EQ(out.rendersettings->Condition, u"1=1");
        EXPECT_EQ(d->EditCondition->text(), u"1=1");
        EXPECT_EQ(out.builds, builds + 1);
    }
    // No vocabulary for the fan chart: the button does nothing.
    EXPECT_EQ(std::unique_ptr<TParserObjects>(ConditionCatalogue(gtAncestorsFan, {})), nullptr);
    // A table of contents has no records to filter. Callers have to expect a null pointer here.
    EXPECT_EQ(ConditionSavedList(gtTableOfContents), nullptr);
}

// Before creation: the event list's codes and persons; Cancel gives nothing.
TEST_F(GraphGenerationLimitsTest, EventListBeforeCreation)
{
    TEventCodeSet occu;
    occu.set(evOCCU);
    // Acts as the user while GenerationLimitsBeforeCreation runs the dialog. There is no output to
    // write to yet, so the choices stay in the dialog until the function returns them.
    GenerationLimitsRunHook = [&](TGraphGenerationLimitsForm *d) {
        EXPECT_EQ(d->graphoutput, nullptr);
        EXPECT_EQ(d->SelectEvent->currentData().toInt(), int(evOCCU));
        // Compared unsorted, so the names must stand in the order of the table in shown(). Cancel
        // is offered here because nothing has been created and the whole step can still be
        // dropped.
        EXPECT_EQ(shown(*d), (QStringList{QStringLiteral("start"), QStringLiteral("event"),
                                          QStringLiteral("cancel")}));
        EXPECT_EQ(d->StartText(), u"all persons");
        const int deat = d->SelectEvent->findData(int(evDEAT));
        d->SelectEvent->setCurrentIndex(deat);
        emit d->SelectEvent->activated(deat);
        d->SelectIndividual = [&](const TChooserRequest &r) {
            EXPECT_TRUE(r.several);
            return QList<TIndividual *>{persons[1]};
        };
        d->StartIndividualClick();
        // Before creation the count is shown even for one person. On an existing list a single
        // person appears by name, as BookSectionsAsSource checks.
        EXPECT_EQ(d->StartText(), u"1 Persons");
        return int(QDialog::Accepted);
    };
    auto r = GenerationLimitsBeforeCreation(gtEvents, occu);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->eventCodes.test(evDEAT));
    // Death took the place of the preset occupation code, so one code remains.
    EXPECT_EQ(r->eventCodes.count(), 1u);
    EXPECT_EQ(r->persons, QList<TIndividual *>{persons[1]});

    // Untouched: the preset and all persons (an empty list).
    GenerationLimitsRunHook = [](TGraphGenerationLimitsForm *) { return int(QDialog::Accepted); };
    r = GenerationLimitsBeforeCreation(gtEvents, occu);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->eventCodes, occu);
    // An empty person list inside a result means all persons. It differs from Cancel, which gives
    // no result at all.
    EXPECT_TRUE(r->persons.isEmpty());

    GenerationLimitsRunHook = [](TGraphGenerationLimitsForm *d) {
        d->reject();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(GenerationLimitsBeforeCreation(gtEvents, occu));
}

// A book section takes its persons from an earlier section, from all persons or from
// the chooser; the section list offers only earlier person-based sections.
TEST_F(GraphGenerationLimitsTest, BookSectionsAsSource)
{
    // Declared first so that it outlives the dialogs below. AddSection takes over each output, and
    // the raw pointers stay valid as long as the book does. The order matters: places is section
    // 0, the ancestor list 1, the event list 2 and the contents 3.
    TGraphBook book;
    TGraphOutput *places = book.AddSection(real(gtLocations));
    TGraphOutput *anc = book.AddSection(real(gtAncestorsList, {persons[0]}));
    TEventCodeSet occu;
    occu.set(evOCCU);
    TGraphOutput *events = book.AddSection(real(gtEvents, {persons[1]}, occu));
    TGraphOutput *toc = book.AddSection(real(gtTableOfContents));

    // The rows: all persons, select persons, header, then the earlier person sections.
    TBookSectionOptionsForm f;
    f.Setup(&book, events, nullptr);
    // Four rows: all persons, select persons, the header and the ancestor list. The places section
    // is earlier but not based on persons, and the contents section comes later.
    ASSERT_EQ(f.ListBox->count(), 4);
    EXPECT_EQ(f.RowKind(0), TBookSectionOptionsForm::rkAllPersons);
    EXPECT_EQ(f.RowKind(2), TBookSectionOptionsForm::rkHeader);
    EXPECT_EQ(f.RowSection(3), anc);
    // No source section was passed to Setup, so OK stays disabled until a row is selected.
    EXPECT_FALSE(f.OKButton->isEnabled());
    f.SelectRow(2); // a header selects the row below
    EXPECT_EQ(f.ListBox->currentRow(), 3);
    EXPECT_TRUE(f.OKButton->isEnabled());
    EXPECT_GE(f.ListBox->visualItemRect(f.ListBox->item(3)).height(), 36);
    f.Setup(&book, anc, nullptr); // nothing earlier of a person type
    EXPECT_EQ(f.ListBox->count(), 1);

    auto d = std::make_unique<TGraphGenerationLimitsForm>();
    // The dialog gets its output, book and type directly and no window, so this part tests what is
    // written to the section without a rebuild. All three have to be set before FormShow.
    d->graphoutput = events;
    d->graphbook = &book;
    d->graphtype = gtEvents;
    d->FormShow();
    // The hook captures this variable by reference; changing it decides which row the next click
    // picks.
    int row = 3;
    BookSectionRunHook = [&](TBookSectionOptionsForm *form) {
        form->SelectRow(row);
        return int(QDialog::Accepted);
    };
    // Taking persons from a section must not open the chooser as well. ADD_FAILURE records the
    // error and lets the test go on.
    d->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        ADD_FAILURE() << "no chooser wanted";
        return std::nullopt;
    };
    d->StartIndividualClick();
    // The section is kept as a link and its persons are not listed here, so the text names the
    // section, with the marks for call names removed from its caption.
    EXPECT_EQ(events->indexto, anc);
    EXPECT_EQ(d->StartText(), QStringLiteral("Book Editor ") + StripCallNameMarks(anc->caption(1)));
    // "all persons": no section, an empty start list, shown as all persons.
    row = 0;
    d->StartIndividualClick();
    // The link has to be cleared as well as the list; otherwise the persons would still come from
    // the ancestor list.
    EXPECT_EQ(events->indexto, nullptr);
    EXPECT_EQ(events->startlist->Count(), 0);
    EXPECT_EQ(d->StartText(), u"all persons");
    // "Select Persons" opens the chooser.
    row = 1;
    d->SelectIndividual = [&](const TChooserRequest &) { return QList<TIndividual *>{persons[2]}; };
    d->StartIndividualClick();
    EXPECT_EQ(events->startlist->Count(), 1);
    EXPECT_EQ(d->StartText(), persons[2]->nameanddates());
    // Cancel in the section list changes nothing.
    BookSectionRunHook = [](TBookSectionOptionsForm *) { return int(QDialog::Rejected); };
    d->StartIndividualClick();
    EXPECT_EQ(events->startlist->Count(), 1);

    // Earlier sections that are all places lists: the chooser opens directly.
    TGraphBook placesOnly;
    // With only a places list before the event list there is no section to take persons from, so a
    // list of sections would offer no real choice.
    placesOnly.AddSection(real(gtLocations));
    TGraphOutput *ev2 = placesOnly.AddSection(real(gtEvents, {}, occu));
    d = std::make_unique<TGraphGenerationLimitsForm>();
    d->graphoutput = ev2;
    d->graphbook = &placesOnly;
    d->graphtype = gtEvents;
    d->FormShow();
    BookSectionRunHook = [](TBookSectionOptionsForm *) {
        ADD_FAILURE() << "no section list wanted";
        return int(QDialog::Rejected);
    };
    int chooser = 0;
    d->SelectIndividual = [&](const TChooserRequest &) {
        ++chooser;
        return QList<TIndividual *>{persons[0]};
    };
    d->StartIndividualClick();
    EXPECT_EQ(chooser, 1);

    // The table of contents lists every section with a tick.
    d = std::make_unique<TGraphGenerationLimitsForm>();
    d->graphoutput = toc;
    d->graphbook = &book;
    d->graphtype = gtTableOfContents;
    d->FormShow();
    // Four entries for four sections: the contents section lists itself too, and an entry has the
    // same index as its section. Unticking entry 0 therefore reaches the places list and leaves
    // the others alone.
    ASSERT_EQ(d->TOCsections->count(), 4);
    EXPECT_TRUE(d->TOCsections->isVisibleTo(d.get()));
    d->TOCsections->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(places->bookincludeintoc);
    EXPECT_TRUE(anc->bookincludeintoc);
}

// On a book the dialog edits the section of the current page; a tick in the contents
// list rebuilds the book.
TEST_F(GraphGenerationLimitsTest, BookWindowEditsTheSectionOfThePage)
{
    window = std::make_unique<TGraphForm>();
    window->SetGraphOutput(real(gtBookOfPersons, {persons[0]}));
    auto *book = dynamic_cast<TGraphBookBase *>(window->GraphOutput);
    ASSERT_NE(book, nullptr);
    // The book must be built before a page number can be matched to a section.
    window->RunBuilder(true);
    window->curpage = 1;
    auto d = dialogOn(*window);
    EXPECT_EQ(d->graphbook, book);
    // The dialog works on the section that owns page 1, while graphbook still points to the whole
    // book.
    EXPECT_EQ(d->graphoutput, window->GraphOutput->PageToSection(1));
    EXPECT_NE(d->graphoutput, window->GraphOutput);

    // Moves the dialog to another section by hand. Output and type have to change together, and
    // Build then sets up the controls for them.
    d->graphoutput = book->Section(1); // the table of contents
    d->graphtype = d->graphoutput->graphtype;
    ASSERT_EQ(d->graphtype, gtTableOfContents);
    d->Build();
    ASSERT_EQ(d->TOCsections->count(), book->SectionCount());
    EXPECT_EQ(d->TOCsections->item(0)->checkState(), Qt::Unchecked); // the title page
    window->Log.clear();
    // Entry 2 is section 2. This dialog has a window, so the tick also leads to a rebuild, which
    // the log emptied just before makes visible.
    d->TOCsections->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(book->Section(2)->bookincludeintoc);
    EXPECT_TRUE(window->Log.contains(QStringLiteral("RunBuilder")));
}

// The event list rebuilt keeps its start list as chosen: all persons stays empty.
TEST_F(GraphGenerationLimitsTest, EventListKeepsAllPersonsEmpty)
{
    TEventCodeSet occu;
    occu.set(evOCCU);
    std::unique_ptr<TGraphOutput> out = real(gtEvents, {}, occu);
    window = std::make_unique<TGraphForm>();
    window->SetGraphOutput(std::move(out));
    // Two builds, because a first build that stored the persons it found in startlist would show
    // its effect in the second. The list would then be fixed to those persons and no longer mean
    // "all persons".
    window->RunBuilder(true);
    window->RunBuilder(true);
    EXPECT_EQ(window->GraphOutput->startlist->Count(), 0);
}

// Family group sheets follow a changed start list on the next build.
TEST_F(GraphGenerationLimitsTest, FamilySheetsFollowTheStartList)
{
    auto *fam = new TFamily(tree);
    // The marriage is linked from both sides, family to husband and husband to family, so the
    // sheets can find the family from the person.
    fam->Husband = persons[1];
    persons[1]->AddMarriage(fam);
    std::unique_ptr<TGraphOutput> out = real(gtFamilyGroupSheets, {persons[0]});
    auto *sheets = dynamic_cast<TFamilyGroupSheets *>(out.get());
    ASSERT_NE(sheets, nullptr);
    // Ada has no family, so there is no sheet at first. The family list is worked out from
    // startlist on each build: after Jonas is added, Throw and Build must yield his family.
    EXPECT_TRUE(sheets->fstartlist.isEmpty());
    sheets->startlist->append(persons[1]);
    sheets->Throw();
    sheets->Build();
    EXPECT_EQ(sheets->fstartlist, QList<TFamily *>{fam});
}

// The ribbon's Options command opens the dialog on the current output window; a
// change there rebuilds the chart. Without an output window it only refreshes.
class GenerationLimitsShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        // The settings fixture is set up first and torn down last, so the program start and the
        // main window both run inside it.
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        // Messages are collected instead of shown, since a message box would wait for a click and
        // stop the test. The list must be empty at the end.
        form->Prompts.message = [this](const QString &text, const QString &) {
            messages.append(text);
        };
        form->show();
        // The main window finishes its first run through the event loop, so the test keeps the
        // loop going for up to 5 seconds. ASSERT stops here if that fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    }
    void TearDown() override
    {
        GenerationLimitsRunHook = nullptr;
        // The main window goes before the tree, as its output windows point to persons in it. The
        // tree was made by loading a file, so it is reached through CurrentTree and not through a
        // member.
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

TEST_F(GenerationLimitsShellTest, RibbonOptionsOnTheCurrentOutput)
{
    QAction *options = form->Action(QStringLiteral("LayoutOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("LayoutOptions")));
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("ReportEvents")));
    int opened = 0;
    // Only counts. This hook is in place while no output window exists, and the count must stay 0.
    GenerationLimitsRunHook = [&](TGraphGenerationLimitsForm *) {
        ++opened;
        return int(QDialog::Accepted);
    };
    options->trigger(); // no output window: nothing opens
    EXPECT_EQ(opened, 0);

    ASSERT_TRUE(form->LoadFile(
        QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
    // Answers the chooser with the first person of the loaded file, so the ancestor chart can be
    // created without a dialog.
    form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
    };
    form->Action(QStringLiteral("ChartAncestors"))->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(options->isEnabled());
    // Replaces the counting hook but goes on with the same counter. The checks run while the
    // dialog is open and confirm that it is bound to the window, output and type of the new chart.
    GenerationLimitsRunHook = [&](TGraphGenerationLimitsForm *d) {
        ++opened;
        EXPECT_EQ(d->graphform, g);
        EXPECT_EQ(d->graphoutput, g->GraphOutput);
        EXPECT_EQ(d->graphtype, gtAncestors);
        EXPECT_FALSE(d->CancelButton->isVisibleTo(d));
        // Creating the chart has already logged a build. Without this the check after the edit
        // would pass even if the edit did nothing.
        g->Log.clear();
        d->GenerationLimitAnc->setText(QStringLiteral("2"));
        // The rebuild must happen while the dialog is still open, before Accepted is returned; OK
        // itself is not what applies the change.
        EXPECT_TRUE(g->Log.contains(QStringLiteral("RunBuilder")));
        return int(QDialog::Accepted);
    };
    options->trigger();
    // The total is 1, which also confirms that the earlier trigger without an output window opened
    // nothing.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(g->GraphOutput->rendersettings->GenerationLimitAncestors, 2);
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
