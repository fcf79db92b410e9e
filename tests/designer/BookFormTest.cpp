// The book composer on the program started as main() starts it: a plain list made a
// book and back, sections added, removed and reordered, contents and index settings
// reaching the book, and a composed book kept as a bookmark.
#include "designer/BookForm.h"
#include "designer/GraphGenerationLimits.h"
#include "designer/ListWizard.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "output/Bookmarks.h"
#include "output/GraphReps.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QListWidget>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Drives the book composer from the main window: one ribbon command opens an output window,
// another opens the composer on it, and the checks look at the composer while it is open and at
// the book it leaves behind. The modal run of the composer is swapped for a callback, so a test's
// steps execute inside the ribbon command and the code after it sees the state once the composer
// has closed. The tests share the main window with its loaded sample tree, the messages it
// reported, and the saved modal runner, which is put back at the end. Several checks depend on
// pendingchanges, which decides whether closing the composer rebuilds the output window.
class BookFormTest : public zolt::test::SettingsFixture
{
protected:
    // The order matters: settings and program start come before the main window is built, and the
    // tree is loaded once the window has finished its first run. A failed ASSERT in here makes
    // googletest skip the test body, so the tests can rely on a loaded tree.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        savedShow = TBookForm::ShowModal;
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        // Messages are collected instead of being shown, so nothing waits for a user, and a test
        // can demand at its end that none were reported.
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        // The flag is cleared from the event loop, so events have to be processed while waiting;
        // after five seconds the setup gives up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_TRUE(
            form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
        // The chooser answers with every person of the tree.
        form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            // The tree is read when the chooser is called, not when it is installed, so the answer
            // fits whatever tree is current at that moment.
            QList<TIndividual *> all;
            for (int i = 0; i < CurrentTree()->INDIviduals.Count(); ++i) all.append(CurrentTree()->INDIviduals.GetItem(i));
            return all;
        };
    }
    // Undoes SetUp from the outside in: the main window with its output windows goes first, then
    // the file lock, then the tree those windows were showing. The current tree is set to null
    // right after the delete so that no later code finds the old pointer.
    void TearDown() override
    {
        TBookForm::ShowModal = savedShow;
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }
    // A new output window from the ribbon's command.
    TGraphForm *open(const char *command)
    {
        // The count taken before the trigger tells a new window from one that was already there.
        // Unless exactly one was added, or if the last one is not a TGraphForm, the result is
        // null, which the callers check with ASSERT_NE.
        const int before = int(form->GraphList.size());
        form->Action(QLatin1String(command))->trigger();
        if (form->GraphList.size() != before + 1) return nullptr;
        return dynamic_cast<TGraphForm *>(form->GraphList.last());
    }
    // Runs a ribbon book command with the composer answered by work.
    void compose(const char *command, const std::function<void(TBookForm &)> &work)
    {
        // Stands in for the modal run: the composer is shown, work does its steps, and accept()
        // closes it as confirmed. All of this happens within a->trigger(), so when compose()
        // returns the closing steps of the ribbon command are done as well.
        TBookForm::ShowModal = [&](TBookForm &f) {
            f.show();
            work(f);
            f.accept();
        };
        QAction *a = form->Action(QLatin1String(command));
        // A disabled action would ignore the trigger and work would silently not run. The ASSERT
        // leaves compose() alone, not the calling test, which carries on with its next line.
        ASSERT_TRUE(a->isEnabled()) << command;
        a->trigger();
    }
    // Gives the section types in book order, so that one comparison covers number, kind and
    // sequence of the sections.
    static QList<TGraphType> types(const TGraphBookBase &b)
    {
        QList<TGraphType> t;
        for (int i = 0; i < b.SectionCount(); ++i) t.append(b.Section(i)->graphtype);
        return t;
    }
    std::unique_ptr<TMainForm> form;
    // Filled by the message prompt installed in SetUp; an empty list at the end of a test means
    // the program had nothing to complain about.
    QStringList messages;
    // The runner found before a test replaced it. ShowModal is static, so without putting it back
    // a later test would run this test's callback.
    std::function<void(TBookForm &)> savedShow;
};

// Converting puts a title page and a contents section in front of the existing list. Taking both
// away again leaves a single section, and closing the composer then turns the book back into the
// plain output.
TEST_F(BookFormTest, BookOfOneListAndBackToThePlainList)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    // Kept to prove by pointer that the same output object goes into the book and comes out again,
    // not a copy of it.
    TGraphOutput *list = g->GraphOutput;
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("LayoutBookConvert")));
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutBookChapters"))->isEnabled());

    // Shows that the callback ran at all; otherwise the expectations inside it would be skipped
    // without a failure.
    bool ran = false;
    compose("LayoutBookConvert", [&](TBookForm &f) {
        ran = true;
        EXPECT_EQ(BookForm, &f);
        EXPECT_EQ(f.graphform, g);
        auto *book = dynamic_cast<TGraphBookBase *>(g->GraphOutput);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(f.book, book);
        EXPECT_EQ(types(*book), (QList<TGraphType>{gtUserDefinedPage, gtTableOfContents, gtIndiList}));
        EXPECT_EQ(book->Section(2), list);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(book->Section(i)->book, book);
            EXPECT_EQ(book->Section(i)->LayoutName, QStringLiteral("Standard"));
        }
        // The title page and the contents stay out of the contents by default, while the list is
        // entered.
        EXPECT_FALSE(book->Section(0)->bookincludeintoc);
        EXPECT_FALSE(book->Section(1)->bookincludeintoc);
        EXPECT_TRUE(book->Section(2)->bookincludeintoc);
        EXPECT_EQ(f.HTMListBox1->count(), 3);
        // Index 0 is right both times: once the title page is gone, the contents section moves
        // from 1 to 0. The list is what remains.
        for (int k = 0; k < 2; ++k) {
            f.SelectSection(0);
            ASSERT_TRUE(f.RemoveSection->isEnabled());
            f.RemoveSection->trigger();
        }
        EXPECT_EQ(f.HTMListBox1->count(), 1);
        // The change is still pending here. The return to the plain list is checked after
        // compose(), because it takes place when the composer closes.
        EXPECT_TRUE(f.pendingchanges);
    });
    EXPECT_TRUE(ran);
    // The global pointer is set for as long as the composer is open, as checked inside the
    // callback, and is null again afterwards.
    EXPECT_EQ(BookForm, nullptr);
    EXPECT_EQ(g->GraphOutput, list);
    // A list that still pointed to its former book would refer to an object no longer shown in the
    // window.
    EXPECT_EQ(list->book, nullptr);
    EXPECT_GE(list->preparedpages, 1);
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutBookConvert"))->isEnabled());
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutBookChapters"))->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// Follows one added section through every position change. The starting order is title page 0,
// contents 1, list 2, and the added sources become 3.
TEST_F(BookFormTest, SectionsAddedRemovedAndReordered)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookConvert", [&](TBookForm &f) {
        TGraphBookBase *book = f.book;
        // The first kind is selected; a heading hands the selection to the kind below it.
        EXPECT_EQ(f.SelectedKind(), gtAncestorsList);
        f.SelectKind(0);
        EXPECT_EQ(f.SelectedKind(), gtAncestorsList);
        f.SelectKind(5);
        EXPECT_EQ(f.SelectedKind(), gtDescendantsOutline);
        EXPECT_TRUE(f.AddSection->isEnabled());

        // SelectKind() is given positions in this list, so a type is looked up here instead of
        // being written as a fixed row. A type that is not in the list gives -1.
        const QList<TGraphTypeEntry> kinds = BookSectionKinds();
        auto lineOf = [&](TGraphType t) {
            for (int i = 0; i < kinds.size(); ++i)
                if (kinds[i].gtype == t) return i;
            return -1;
        };
        // Cancel in the persons dialog adds nothing.
        f.SelectOutputParameters = [](int, QList<TIndividual *> &, TEventCodeSet &) { return false; };
        // Cleared by hand so that the check after the cancelled add can tell whether the add
        // itself marked a change.
        f.pendingchanges = false;
        f.SelectKind(lineOf(gtSources));
        f.AddSectionExecute();
        EXPECT_EQ(book->SectionCount(), 3);
        EXPECT_FALSE(f.pendingchanges);

        // Accepts without touching the persons or the event codes, which is enough for a sources
        // section to be added.
        f.SelectOutputParameters = [](int, QList<TIndividual *> &, TEventCodeSet &) { return true; };
        f.AddSectionExecute();
        ASSERT_EQ(book->SectionCount(), 4);
        TGraphOutput *sources = book->Section(3);
        EXPECT_EQ(sources->graphtype, gtSources);
        EXPECT_EQ(sources->book, book);
        EXPECT_EQ(sources->LayoutName, QStringLiteral("Standard"));
        // The new section goes to the end and takes the selection, which is why it cannot be moved
        // further down.
        EXPECT_EQ(f.SelectedSection(), 3);
        EXPECT_TRUE(f.pendingchanges);
        EXPECT_FALSE(f.MoveDown->isEnabled());

        // Up and down; the moved section stays selected.
        f.MoveUp->trigger();
        EXPECT_EQ(types(*book), (QList<TGraphType>{gtUserDefinedPage, gtTableOfContents, gtSources, gtIndiList}));
        EXPECT_EQ(f.SelectedSection(), 2);
        // Sources go from 2 back to 3, which restores the order the following index checks start
        // from.
        f.MoveDown->trigger();
        EXPECT_EQ(book->Section(3), sources);
        f.SelectSection(0);
        EXPECT_FALSE(f.MoveUp->isEnabled());
        EXPECT_TRUE(f.MoveDown->isEnabled());

        // An index stays after what it indexes.
        f.SelectSection(3);
        // Makes the selected section 3 an index to section 2. They are now neighbours, so moving
        // the index up would put it before its target.
        f.IndexToExecute(2);
        EXPECT_EQ(sources->indexto, book->Section(2));
        EXPECT_FALSE(f.MoveUp->isEnabled());
        // Calls the method past its disabled action: the rule has to hold in the method too, not
        // just in the state of the button.
        f.MoveUpExecute();
        EXPECT_EQ(book->Section(3), sources);
        // The same rule from the other side: moving the indexed section down would also swap the
        // pair, while moving it up keeps the order intact.
        f.SelectSection(2);
        EXPECT_FALSE(f.MoveDown->isEnabled());
        EXPECT_TRUE(f.MoveUp->isEnabled());
        // Only earlier sections can be indexed.
        f.SelectSection(3);
        // Position 3 is the selected section itself. The request is refused and the earlier target
        // stays, rather than being cleared.
        f.IndexToExecute(3);
        EXPECT_EQ(sources->indexto, book->Section(2));

        // Removing the indexed section leaves the index without a target; the window
        // behind can still lay out what was built before.
        f.SelectSection(2);
        f.RemoveSectionExecute();
        // The layout runs while the composer is still open and the removal is pending, so it must
        // cope with a book that has changed since the window was built.
        g->RunLayouter(0);
        g->PrepareAllPages();
        EXPECT_EQ(types(*book), (QList<TGraphType>{gtUserDefinedPage, gtTableOfContents, gtSources}));
        EXPECT_EQ(sources->indexto, nullptr);
        // The selection stays at position 2, where the sources have moved up to fill the gap.
        EXPECT_EQ(f.SelectedSection(), 2);
        f.SelectSection(-1);
        EXPECT_FALSE(f.RemoveSection->isEnabled());
        // With nothing selected the method must leave the book alone, even when it is called
        // without going through the action.
        f.RemoveSectionExecute();
        EXPECT_EQ(book->SectionCount(), 3);
        // A rebuild writes the log anew, so the marker shows whether one took place. It is set as
        // the last step, leaving the closing of the composer as the thing that can remove it.
        g->Log = {QStringLiteral("marker")};
    });
    // The pending changes rebuilt the window when the composer closed.
    EXPECT_FALSE(g->Log.contains(QStringLiteral("marker")));
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutBookChapters"))->isEnabled());

    // Closing without changes leaves the window as it is.
    g->Log = {QStringLiteral("marker")};
    // The callback only reads, so no change is pending on closing and the marker must survive.
    compose("LayoutBookChapters", [&](TBookForm &f) { EXPECT_EQ(f.book->SectionCount(), 3); });
    EXPECT_TRUE(g->Log.contains(QStringLiteral("marker")));
    EXPECT_NE(dynamic_cast<TGraphBookBase *>(g->GraphOutput), nullptr);
}

// Removing every section leaves an empty book the window shows without pages; the
// composer fills it again.
TEST_F(BookFormTest, EmptyBookAndFilledAgain)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookConvert", [&](TBookForm &f) {
        // The sections behind a removed one move up, so removing position 0 three times empties a
        // book of three.
        for (int k = 0; k < 3; ++k) {
            f.SelectSection(0);
            f.RemoveSectionExecute();
        }
        EXPECT_EQ(f.book->SectionCount(), 0);
        EXPECT_EQ(f.SelectedSection(), -1);
    });
    auto *book = dynamic_cast<TGraphBookBase *>(g->GraphOutput);
    // Unlike a book reduced to one list, an empty book is not turned back into a plain output, so
    // the window still holds a book object.
    ASSERT_NE(book, nullptr);
    // Idle work, page count and caption must all cope with having no pages; page 1 is asked for
    // although it does not exist.
    EXPECT_TRUE(g->IdleHandler());
    EXPECT_EQ(g->PageCount(), 0);
    EXPECT_TRUE(g->GraphOutput->caption(1).isEmpty());
    compose("LayoutBookChapters", [&](TBookForm &f) {
        // Row 1 is chosen again before the second add, so the book gets two sections of the same
        // kind, which is allowed.
        f.SelectKind(1);
        f.SelectOutputParameters = [](int, QList<TIndividual *> &, TEventCodeSet &) { return true; };
        f.AddSectionExecute();
        f.SelectKind(1);
        f.AddSectionExecute();
    });
    // The pointer taken before the second composer run is used again: sections are added to the
    // same book object. With at least one page from each of the two, the page count must reach 2.
    ASSERT_EQ(book->SectionCount(), 2);
    g->PrepareAllPages();
    EXPECT_GE(g->PageCount(), 2);
}

TEST_F(BookFormTest, PageRangesOfTheSectionList)
{
    // A range starts one past the end of the section before it. With counts 1, 1, 12 the third
    // starts at 3 and ends at 3 + 12 - 1 = 14. A count of 0 or -1 gives no range, and since the
    // starting page of what follows is then unknown, those sections show dots too.
    const struct {
        QList<int> counts;
        QStringList shown;
    } cases[] = {
        {{1, 1, 12}, {"Page 1", "Page 2", "Pages 3 - 14"}},
        {{1, -1, 3}, {"Page 1", "...", "..."}},
        {{0, 2}, {"...", "..."}},
        {{2, 1}, {"Pages 1 - 2", "Page 3"}},
    };
    for (const auto &c : cases) EXPECT_EQ(BookSectionPageRanges(c.counts), c.shown) << c.counts.size();

    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookConvert", [&](TBookForm &f) {
        // The pages are prepared first so that the sections know their page counts; updatebook()
        // then brings the lines of the composer up to date.
        g->PrepareAllPages();
        f.updatebook();
        // Title page and contents one page each, then the list.
        const int n = f.book->Section(2)->numpages;
        ASSERT_GE(n, 1);
        // The closing tag is part of the search text, so that "Page 1" does not also match a line
        // saying "Page 12".
        EXPECT_TRUE(f.SectionHtml(0).contains(QStringLiteral("Page 1</font>")));
        EXPECT_TRUE(f.SectionHtml(1).contains(QStringLiteral("Page 2</font>")));
        EXPECT_TRUE(f.SectionHtml(2).contains(n == 1 ? QStringLiteral("Page 3<") : QStringLiteral("Pages 3 - ")));
        // The list has options and a sort order; the title page neither.
        EXPECT_TRUE(f.SectionHtml(2).contains(QStringLiteral("#options")));
        EXPECT_TRUE(f.SectionHtml(2).contains(QStringLiteral("#sort")));
        EXPECT_FALSE(f.SectionHtml(0).contains(QStringLiteral("#options")));
        EXPECT_FALSE(f.SectionHtml(0).contains(QStringLiteral("#sort")));
        f.SelectSection(2);
        EXPECT_TRUE(f.SectionOptions->isEnabled());
        TGraphForm *sorted = nullptr;
        // Replaces the sort editor and records the window it was asked to work on.
        f.EditSortAndGroup = [&](TGraphForm *w) { sorted = w; };
        EXPECT_TRUE(f.SectionSort->isEnabled());
        f.SectionSort->trigger();
        EXPECT_EQ(sorted, g);

        // Options first rebuild the window when sections changed.
        f.pendingchanges = true;
        // The log marker again reveals a rebuild, this time one that happens while the composer
        // stays open.
        g->Log = {QStringLiteral("marker")};
        TGraphForm *optionsOf = nullptr;
        GenerationLimitsRunHook = [&](TGraphGenerationLimitsForm *d) {
            optionsOf = d->graphform;
            return int(QDialog::Accepted);
        };
        f.SectionOptions->trigger();
        // The hook is global and holds a reference to the local optionsOf, so it has to be cleared
        // before that variable goes out of scope.
        GenerationLimitsRunHook = nullptr;
        // The rebuild uses up the pending flag, so the same changes do not cause another one.
        EXPECT_FALSE(f.pendingchanges);
        EXPECT_FALSE(g->Log.contains(QStringLiteral("marker")));
        EXPECT_EQ(optionsOf, g);

        // A section's layout is chosen on the list wizard's layout page.
        TListWizardForm::ExecHook = [](TListWizardForm &w) {
            // The hook replaces the dialog's own run, so the steps of a user are called in turn:
            // show the form, pick a layout, continue. The layout page must be the one open from
            // the start.
            w.FormShow();
            EXPECT_TRUE(w.OnLayoutPage());
            EXPECT_TRUE(w.SelectLayout(QStringLiteral("Standard V1.0")));
            w.ContinueClick();
            return w.result();
        };
        f.LoadLayout->trigger();
        TListWizardForm::ExecHook = nullptr;
        EXPECT_EQ(f.book->Section(2)->LayoutName, QStringLiteral("Standard V1.0"));

        // A click on the sort link of a line selects it and opens the sort editor.
        sorted = nullptr;
        // Selects another section first, so that a selection of 2 after the click can only come
        // from the click.
        f.SelectSection(0);
        // A fixed size and processed events give the list its final geometry; the line's rectangle
        // is read after that.
        f.resize(760, 520);
        QApplication::processEvents();
        QListWidgetItem *item = f.HTMListBox1->item(2);
        const QRect r = f.HTMListBox1->visualItemRect(item);
        // Lays out the line's HTML a second time, outside the list, to find where the sort link
        // falls. Font, margin and width have to agree with the way the list draws its lines, or
        // the point found here would miss the link in the window.
        QTextDocument doc;
        doc.setDefaultFont(f.HTMListBox1->font());
        doc.setDocumentMargin(2);
        QPixmap icon(32, 32);
        const QString html = f.SectionHtml(2);
        // Cuts the image name out of the HTML, from "idx:" up to the closing quote, and registers
        // a blank 32 by 32 picture under it, so that the image takes up room in the layout and
        // pushes the text aside.
        const qsizetype at = html.indexOf(QStringLiteral("idx:"));
        doc.addResource(QTextDocument::ImageResource,
                        QUrl(html.mid(at, html.indexOf(u'"', at) - at)), icon);
        doc.setHtml(html);
        doc.setTextWidth(r.width());
        QPoint hit(-1, -1);
        // Probes the line in steps of two pixels and stops at the first point on the link. A
        // negative x means nothing has been found yet, which also ends the outer loop after a hit.
        for (int y = 0; y < r.height() && hit.x() < 0; y += 2)
            for (int x = 0; x < r.width(); x += 2)
                if (doc.documentLayout()->anchorAt(QPointF(x, y)) == u"#sort") {
                    // The document starts at its own origin, so the corner of the line is added to
                    // get a point in the viewport, where the click is sent.
                    hit = r.topLeft() + QPoint(x, y);
                    break;
                }
        ASSERT_GE(hit.x(), 0);
        QTest::mouseClick(f.HTMListBox1->viewport(), Qt::LeftButton, {}, hit);
        EXPECT_EQ(f.SelectedSection(), 2);
        EXPECT_EQ(sorted, g);
    });
}

// Settings made in the composer are followed to three places: the section objects, the contents
// laid out after closing, and the bookmark made from the book.
TEST_F(BookFormTest, ContentsAndIndexSettingsReachTheBook)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookConvert", [&](TBookForm &f) {
        const QList<TGraphTypeEntry> kinds = BookSectionKinds();
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i].gtype == gtSources) f.SelectKind(i);
        f.SelectOutputParameters = [](int, QList<TIndividual *> &, TEventCodeSet &) { return true; };
        f.AddSectionExecute();
        // The added sources are section 3 and become an index to the list, section 2.
        f.SelectSection(3);
        f.IndexToExecute(2);
        // The list leaves the contents, the sources stay in it.
        f.SelectSection(2);
        f.IncludeInTOCExecute(false);
        EXPECT_FALSE(f.IncludeInTOC->isChecked());
        f.SelectSection(1);
        // The contents section cannot list itself, so the choice is disabled for it.
        EXPECT_FALSE(f.IncludeInTOC->isEnabled());
    });
    auto *book = dynamic_cast<TGraphBookBase *>(g->GraphOutput);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->SectionCount(), 4);
    EXPECT_EQ(book->Section(3)->indexto, book->Section(2));
    // The rebuilt contents list only the sources.
    const TRepList *toc = book->Section(1)->PagedReps();
    ASSERT_NE(toc, nullptr);
    // Collects the outputs that the contents entries refer to; other items on the page fail the
    // cast and are passed over.
    QList<TGraphOutput *> listed;
    for (TRep *r : *toc)
        if (auto *e = dynamic_cast<TTableOfContentsRep *>(r)) listed.append(e->referencedoutput);
    EXPECT_EQ(listed, QList<TGraphOutput *>{book->Section(3)});
    // And the book's bookmark says so.
    std::unique_ptr<TBookmark> bm = book->CreateBookmark();
    auto *bb = dynamic_cast<TGraphBookBookmark *>(bm.get());
    ASSERT_NE(bb, nullptr);
    ASSERT_EQ(bb->items.size(), 4u);
    EXPECT_FALSE(bb->items[2]->includeintoc);
    EXPECT_TRUE(bb->items[3]->includeintoc);
    // The bookmark stores the target as a position in the book, not as a pointer, so it can be
    // written to a file and found again in a newly built book.
    EXPECT_EQ(bb->items[3]->indexto, 2);
}

// A book changed in the composer goes through a bookmark file and is opened again as a second
// window, which is then compared with the first one.
TEST_F(BookFormTest, ComposedBookOfPersonsReopensFromItsBookmark)
{
    TGraphForm *g = open("BookOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookChapters", [&](TBookForm &f) {
        ASSERT_EQ(f.book->SectionCount(), 4);
        const QList<TGraphTypeEntry> kinds = BookSectionKinds();
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i].gtype == gtBirthdaylist) f.SelectKind(i);
        f.AddSectionExecute(); // the chooser gives every person
        f.SelectSection(4);
        f.IndexToExecute(2);
        // The birthday list goes from 4 to 3, directly behind its target at 2. The second call is
        // refused.
        f.MoveUpExecute();
        f.MoveUpExecute(); // not past what it indexes
        EXPECT_EQ(f.SelectedSection(), 3);
        // Removing section 0 moves the rest up by one: the target is now at 1, the birthday list
        // at 2 and the events at 3. The next selection of 3 therefore takes the events out of the
        // contents.
        f.SelectSection(0);
        f.RemoveSectionExecute();
        f.SelectSection(3);
        f.IncludeInTOCExecute(false);
    });
    auto *book = dynamic_cast<TGraphBookBase *>(g->GraphOutput);
    ASSERT_NE(book, nullptr);
    const QList<TGraphType> expected{gtTableOfContents, gtFamilyGrouplist, gtBirthdaylist, gtEvents};
    EXPECT_EQ(types(*book), expected);

    TBookmarks marks;
    std::unique_ptr<TBookmark> bm = book->CreateBookmark();
    // The caption is set before the bookmark is moved into the collection, because bm is empty
    // afterwards.
    bm->caption = QStringLiteral("Composed");
    marks.Add(std::move(bm));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.ZoltBookmarks"));
    QString error;
    ASSERT_TRUE(marks.SaveToXMLfile(file, &error)) << error.toStdString();
    // Emptied first, so that the one bookmark counted after loading must have come from the file.
    form->Bookmarks->Clear();
    ASSERT_TRUE(form->Bookmarks->LoadFromXMLfile(file, &error)) << error.toStdString();
    ASSERT_EQ(form->Bookmarks->Count(), 1);
    form->BookmarkExecute(0);
    // The composed book stays open, and the bookmark opens a second window next to it.
    ASSERT_EQ(form->GraphList.size(), 2);
    auto *again = dynamic_cast<TGraphBookBase *>(dynamic_cast<TGraphForm *>(form->GraphList.last())->GraphOutput);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(types(*again), expected);
    for (int i = 0; i < again->SectionCount(); ++i) {
        EXPECT_EQ(again->Section(i)->bookincludeintoc, book->Section(i)->bookincludeintoc) << i;
        // Targets are compared by position, since the two books consist of different objects.
        // Sections without a target are covered as well, as both sides then look up a null
        // pointer.
        const int was = book->IndexOfSection(book->Section(i)->indexto);
        EXPECT_EQ(again->IndexOfSection(again->Section(i)->indexto), was) << i;
    }
    // Fixed positions are checked too: if both books had lost their targets, the comparison in the
    // loop would still pass.
    EXPECT_EQ(again->IndexOfSection(again->Section(2)->indexto), 1);
    EXPECT_EQ(again->IndexOfSection(again->Section(3)->indexto), 1);
    EXPECT_FALSE(again->Section(3)->bookincludeintoc);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace

namespace
{

// Load Layout in the book composer gives a section a new template while the output
// window's selection holds frames and fonts of the old one: they are let go first, and
// what the user does next in the window touches only the new template.
TEST_F(BookFormTest, LoadLayoutLetsGoOfTheSelectionInTheOldTemplate)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    compose("LayoutBookConvert", [&](TBookForm &f) {
        ASSERT_EQ(f.book->SectionCount(), 3);
        TGraphOutput *list = f.book->Section(2);
        g->SelectContents(list->rendersettings->GetContentsbyName(QStringLiteral("indi")), false);
        // These conditions make the test meaningful: without frames and fonts selected beforehand,
        // finding both lists empty later would prove nothing.
        ASSERT_FALSE(g->sel_frames.isEmpty());
        ASSERT_FALSE(g->sel_fonts.isEmpty());
        f.SelectSection(2);
        TListWizardForm::ExecHook = [](TListWizardForm &w) {
            w.FormShow();
            EXPECT_TRUE(w.SelectLayout(QStringLiteral("Standard V1.0")));
            w.ContinueClick();
            return w.result();
        };
        f.LoadLayout->trigger();
        TListWizardForm::ExecHook = nullptr;
        // The section object is the same one as before; what changes is its template, so the
        // pointer taken earlier remains usable.
        EXPECT_EQ(list->LayoutName, QStringLiteral("Standard V1.0"));
        EXPECT_TRUE(g->sel_frames.isEmpty());
        EXPECT_TRUE(g->sel_fonts.isEmpty());
        // The ribbon's refresh, a click on empty paper, a format command, a repaint.
        form->EnableMenus(false);
        // These calls carry no expectations of their own. They use the selection and the
        // templates, and would reach the replaced frames and fonts if any reference to them had
        // been kept.
        g->ClearSelection();
        g->SetFontSize(12);
        (void)g->grab();
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
