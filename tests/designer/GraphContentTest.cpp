// The box content editor on a list of the sample tree: items added, edited, moved and
// removed reach the rebuilt output; sort keys change the order; prefixes and the picker.
#include "designer/BookForm.h"
#include "designer/Graph.h"
#include "designer/GraphContent.h"
#include "designer/SymbolPicker.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace
{

// Drives the dialogs without a modal loop: a test opens a report, then run() triggers a command
// and a global hook hands the dialog to the test's lambda, which clicks its buttons and returns
// Accepted in the user's place. Edits go straight into the render settings of the open report, so
// a test can check both the stored items and, through text(), the rebuilt pages. SetUp has to
// bring up the program, the main form and the loaded file, in that order, before open() can work.
// The hooks and the current tree are global state, which TearDown resets for the next test.
class GraphContentTest : public zolt::test::SettingsFixture
{
protected:
    // The base fixture comes first, then the program start, then the form. A failed ASSERT here
    // leaves SetUp at once, and GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        // Messages are swallowed, so none can hold up the run waiting for an answer.
        form->Prompts.message = [](const QString &, const QString &) {};
        form->resize(1400, 900);
        form->show();
        // qWaitFor keeps events running while it polls, so the form can finish its first run; the
        // file is loaded after that, or the test fails after 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_TRUE(
            form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
        // Answers the person chooser with the first individual, looked up when the question comes,
        // so a command that needs a person goes through without a dialog.
        form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
        };
    }
    // Takes things down in reverse: the hooks first, since they outlive the fixture, then the
    // form, and the tree it shows only after that. The current tree pointer is cleared right after
    // the delete so it doesn't dangle, and the base fixture comes last.
    void TearDown() override
    {
        GraphContentRunHook = nullptr;
        SymbolPickerRunHook = nullptr;
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // Returns the last entry of GraphList after the command ran, with its pages prepared and
    // pending events handled. The result is null when the list is empty or its last form is not a
    // TGraphForm, so callers assert on it first.
    TGraphForm *open(const char *command)
    {
        form->Action(QLatin1String(command))->trigger();
        if (form->GraphList.isEmpty()) return nullptr;
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.last());
        if (!g) return nullptr;
        g->PrepareAllPages();
        QApplication::processEvents();
        return g;
    }

    // The output as text, all pages.
    static QString text(TGraphForm *g)
    {
        // Preparing the pages again before rendering lets a test compare the text straight after
        // an edit.
        g->PrepareAllPages();
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        g->GraphOutput->RenderTXT(b);
        return QString::fromUtf8(b.data());
    }

    // One string per item, for comparing whole blocks. A line break without an info string shows
    // as "|"; an item that has both shows its info string.
    static QStringList infos(const TRenderContents &b)
    {
        QStringList l;
        for (int i = 0; i < b.Count(); ++i)
            l << (b.GetItem(i)->newline && b.GetItem(i)->infostr.isEmpty() ? QStringLiteral("|") : b.GetItem(i)->infostr);
        return l;
    }
    // One string per key, with the suffixes in a fixed order: a descending key that creates
    // sub-headers reads "LASTNAME+sub desc", a plain ascending one just "LASTNAME".
    static QStringList keys(const TSortList &l)
    {
        QStringList k;
        for (int i = 0; i < l.Count(); ++i)
            k << l.GetItem(i)->infostr + (l.GetItem(i)->createsubheader ? QStringLiteral("+sub") : QString()) +
                     (l.GetItem(i)->ascending ? QString() : QStringLiteral(" desc"));
        return k;
    }
    // Position of the first item with exactly this info string, or -1. Tests look rows up this way
    // because insertions and moves shift the indexes.
    static int row(const TRenderContents &b, const QString &info)
    {
        for (int i = 0; i < b.Count(); ++i)
            if (b.GetItem(i)->infostr == info) return i;
        return -1;
    }
    // Chooses a node of the tree and presses Add.
    static void add(TGraphContentForm *f, const QString &info)
    {
        QTreeWidgetItem *n = f->FindNode(info);
        // A fatal assertion leaves this helper, not the calling test, so the checks that follow a
        // failed add still run.
        ASSERT_NE(n, nullptr) << info.toStdString();
        f->TreeView->setCurrentItem(n);
        ASSERT_TRUE(f->AddButton->isEnabled());
        f->AddButton->click();
    }
    // Runs a command that opens the editor; false when it did not open.
    bool run(const char *command, const std::function<void(TGraphContentForm *)> &drive)
    {
        // Set inside the hook, so it stays false when the command runs without opening the editor.
        bool ran = false;
        // The hook holds references to locals of this call, so it has to be cleared before run()
        // returns.
        GraphContentRunHook = [&](TGraphContentForm *f) {
            ran = true;
            drive(f);
            return int(QDialog::Accepted);
        };
        QAction *a = form->Action(QLatin1String(command));
        // These are checked even when a test expects no editor, so a false result can't come from
        // a disabled or unfinished command.
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(command))) << command;
        EXPECT_TRUE(a->isEnabled()) << command;
        a->trigger();
        GraphContentRunHook = nullptr;
        return ran;
    }

    // Reset by hand in TearDown, because the form has to go before the tree is deleted.
    std::unique_ptr<TMainForm> form;
};

// One editor session in which each step builds on the rows left by the one before: a user text, an
// expression, a broken formula and a removal. Reordering the steps would shift the row numbers
// used below.
TEST_F(GraphContentTest, EditingTheItemsOfABlockReachesTheRebuiltOutput)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderContents &indi = *g->GraphOutput->rendersettings->IndiContents;
    // The steps below select row 1, so the block needs a few items to begin with.
    ASSERT_GT(indi.Count(), 2);
    const QString before = text(g);
    ASSERT_TRUE(before.contains(QStringLiteral("Brenneisen"))) << before.toStdString();
    ASSERT_FALSE(before.contains(QStringLiteral("Hello")));

    QStringList messages;
    const bool ran = run("FormatContentsIndi1Edit", [&](TGraphContentForm *f) {
        // The editor works on the report's own list and not on a copy, which is why the checks can
        // read indi while the dialog is still open.
        EXPECT_EQ(f->contents, &indi);
        EXPECT_FALSE(f->SortMode());
        EXPECT_EQ(f->alignment, raLeft);
        EXPECT_TRUE(f->LabelFrame->text().startsWith(QStringLiteral("Frame: ")));
        EXPECT_EQ(f->ContentList->count(), indi.Count());
        f->Message = [&](const QString &m) { messages << m; };

        // A user text goes before the first selected row.
        f->SelectRows({1});
        f->AskText = [](int id, QString &t) {
            EXPECT_EQ(id, 8573);
            t = QStringLiteral("Hello");
            return true;
        };
        // With row 1 selected the new item lands at index 1 and pushes the old row 1 down. The
        // answer Hello is stored with quotes around it, which tells a text apart from a field name
        // such as LASTNAME.
        add(f, QStringLiteral("<USER>"));
        EXPECT_EQ(indi.GetItem(1)->infostr, QStringLiteral("\"Hello\""));
        EXPECT_TRUE(indi.GetItem(1)->basicfont->name.isEmpty());
        EXPECT_EQ(f->ContentList->count(), indi.Count());
        EXPECT_TRUE(g->GraphOutput->LayoutModified);
        EXPECT_TRUE(text(g).contains(QStringLiteral("Hello")));

        // Editing it: the new text replaces the old one in the output.
        f->SelectRows({1});
        EXPECT_TRUE(f->ContentEditButton->isEnabled());
        f->AskText = [](int, QString &t) {
            // The question comes prefilled with the current text, without the stored quotes.
            EXPECT_EQ(t, QStringLiteral("Hello"));
            t = QStringLiteral("Goodbye");
            return true;
        };
        f->ContentEditButton->click();
        EXPECT_EQ(indi.GetItem(1)->infostr, QStringLiteral("\"Goodbye\""));
        QString out = text(g);
        EXPECT_TRUE(out.contains(QStringLiteral("Goodbye")));
        EXPECT_FALSE(out.contains(QStringLiteral("Hello")));

        // An expression, then changing its code.
        f->SelectRows({});
        // With no row selected the new item goes to index 0. A new expression starts from empty
        // code, and the question also gets a catalogue and the list of saved expressions.
        f->AskCode = [](QString &code, TParserObjects *catalogue, TStringObjectList *saved) {
            EXPECT_TRUE(code.isEmpty());
            EXPECT_NE(catalogue, nullptr);
            EXPECT_NE(saved, nullptr);
            code = QStringLiteral("UPPER(LASTNAME)");
            return true;
        };
        add(f, QStringLiteral("<EXPRESSION>"));
        // An expression is stored like a user text but with "=" after the opening quote. The
        // question below gets the bare code back, without quotes or "=".
        EXPECT_EQ(indi.GetItem(0)->infostr, QStringLiteral("\"=UPPER(LASTNAME)\""));
        EXPECT_TRUE(text(g).contains(QStringLiteral("BRENNEISEN")));
        f->SelectRows({0});
        f->AskCode = [](QString &code, TParserObjects *, TStringObjectList *) {
            EXPECT_EQ(code, QStringLiteral("UPPER(LASTNAME)"));
            code = QStringLiteral("LOWER(LASTNAME)");
            return true;
        };
        f->ContentEditButton->click();
        EXPECT_EQ(indi.GetItem(0)->infostr, QStringLiteral("\"=LOWER(LASTNAME)\""));
        out = text(g);
        EXPECT_TRUE(out.contains(QStringLiteral("brenneisen")));
        EXPECT_FALSE(out.contains(QStringLiteral("BRENNEISEN")));

        // A formula that does not parse is reported and changes nothing.
        const QStringList was = infos(indi);
        f->AskCode = [](QString &code, TParserObjects *, TStringObjectList *) {
            // The closing parenthesis is missing, so the parser has to reject the code although
            // the question was answered with true.
            code = QStringLiteral("UPPER(LASTNAME");
            return true;
        };
        add(f, QStringLiteral("<EXPRESSION>"));
        // Puts the same broken code through the edit path, on the LOWER expression in row 0.
        // Together with the add above this makes two messages, and both paths must leave the items
        // as they were.
        f->ContentEditButton->click();
        EXPECT_EQ(infos(indi), was);
        EXPECT_EQ(messages.size(), 2);

        // Removing the user text takes it out of the output.
        f->SelectRows({row(indi, QStringLiteral("\"Goodbye\""))});
        f->RemoveButton->click();
        EXPECT_EQ(row(indi, QStringLiteral("\"Goodbye\"")), -1);
        EXPECT_FALSE(text(g).contains(QStringLiteral("Goodbye")));
        EXPECT_EQ(f->ContentList->count(), indi.Count());
    });
    ASSERT_TRUE(ran);
    // Still two after the session, so the removal reported nothing.
    EXPECT_EQ(messages.size(), 2);
    if (!messages.isEmpty()) {
        EXPECT_TRUE(messages[0].contains(QStringLiteral("formula"))) << messages[0].toStdString();
    }
}

TEST_F(GraphContentTest, MovingItemsAndFormattingTheSelectedOnes)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderContents &indi = *g->GraphOutput->rendersettings->IndiContents;
    const int last = row(indi, QStringLiteral("LASTNAME")), first = row(indi, QStringLiteral("FIRSTNAMES"));
    ASSERT_GE(last, 0);
    ASSERT_GE(first, 0);
    // Starts with no selection in the window, so what sel_fonts holds below comes from the
    // editor's rows.
    g->ClearSelection();
    ASSERT_TRUE(run("FormatContentsIndi1Edit", [&](TGraphContentForm *f) {
        // Selecting rows selects their text styles in the window, and only theirs.
        ASSERT_GT(first, 0);
        f->SelectRows({first});
        ASSERT_EQ(g->sel_fonts.size(), 1);
        EXPECT_EQ(g->sel_fontc.first(), indi.GetItem(first));
        // The size is set in the window, not in the editor, and reaches just the item whose row is
        // selected.
        g->SetFontSize(21);
        EXPECT_EQ(indi.GetItem(first)->basicfont->size, 21);
        EXPECT_NE(indi.GetItem(last)->basicfont->size, 21);
        EXPECT_TRUE(text(g).contains(QStringLiteral("Brenneisen Anton")));

        // Moving the first names to the top, one place at a time; the top row stays.
        for (int k = 0; k < first + 2; ++k) f->ContentMoveUp();
        EXPECT_EQ(indi.GetItem(0)->infostr, QStringLiteral("FIRSTNAMES"));
        EXPECT_EQ(indi.GetItem(0)->basicfont->size, 21);
        EXPECT_EQ(f->SelectedRows(), QList<int>{0});
        EXPECT_FALSE(f->MoveUpButton->isEnabled());
        // The moved item is still the one the window has selected.
        ASSERT_EQ(g->sel_fontc.size(), 1);
        EXPECT_EQ(g->sel_fontc.first(), indi.GetItem(0));
        EXPECT_TRUE(indi.GetItem(0)->basicfont->selected);
        const QString out = text(g);
        EXPECT_TRUE(out.contains(QStringLiteral("Anton Brenneisen"))) << out.toStdString();

        // Two selected rows move down together; the bottom blocks them.
        const int n = indi.Count();
        f->SelectRows({n - 2, n - 1});
        const QStringList was = infos(indi);
        // The last row can't go down, and the row above it must not swap places with it either, so
        // the order stays the same.
        f->ContentMoveDown();
        EXPECT_EQ(infos(indi), was);
        f->SelectRows({0, 2});
        f->ContentMoveDown();
        // Rows 0 and 2 each change places with the row below: a, b, c, d becomes b, a, d, c, and
        // the selection follows to rows 1 and 3. This needs at least four items.
        QStringList expect = was;
        expect.move(2, 3);
        expect.move(0, 1);
        EXPECT_EQ(infos(indi), expect);
        EXPECT_EQ(f->SelectedRows(), (QList<int>{1, 3}));
    }));
}

TEST_F(GraphContentTest, TheGeneralEditCommandOpensTheFirstSelectedBlock)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    g->ClearSelection();
    // The command itself is enabled, as run() checks; it is the empty selection that keeps the
    // editor closed.
    EXPECT_FALSE(run("FormatContentsEdit", [](TGraphContentForm *) {})) << "nothing selected, nothing to edit";
    g->SelectFrameByName(QStringLiteral("header"), false);
    // Keeps the address of the edited block, so it can be compared after the editor has closed.
    TRenderContents *opened = nullptr;
    EXPECT_TRUE(run("FormatContentsEdit", [&](TGraphContentForm *f) {
        opened = f->contents;
        EXPECT_EQ(f->contentsmode, rs.HeaderContents->datamode);
        // The whole block was selected, so all its rows are.
        EXPECT_EQ(f->SelectedRows().size(), rs.HeaderContents->Count());
    }));
    EXPECT_EQ(opened, rs.HeaderContents.get());
}

TEST_F(GraphContentTest, CancelledQuestionsChangeNothing)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderContents &indi = *g->GraphOutput->rendersettings->IndiContents;
    const QStringList was = infos(indi);
    // Cleared after opening the report, so a set flag at the end can only come from the questions
    // below.
    g->GraphOutput->LayoutModified = false;
    ASSERT_TRUE(run("FormatContentsIndi1Edit", [&](TGraphContentForm *f) {
        f->AskText = [](int, QString &t) {
            // The text is changed although the answer is false, so the editor has to go by the
            // return value and drop it.
            t = QStringLiteral("never");
            return false;
        };
        f->AskCode = [](QString &, TParserObjects *, TStringObjectList *) { return false; };
        f->AskSymbol = [](TRenderPrefix &) { return false; };
        add(f, QStringLiteral("<USER>"));
        add(f, QStringLiteral("<EXPRESSION>"));
        // The prefix question needs a row to apply to.
        f->SelectRows({row(indi, QStringLiteral("LASTNAME"))});
        f->UserDefinedPrefix(false);
        f->CloseButton->click();
    }));
    EXPECT_EQ(infos(indi), was);
    EXPECT_FALSE(g->GraphOutput->LayoutModified);
}

// The steps build the block up from nothing: first the line break, then the name before it, then
// the picture before both. The later row numbers rely on this order.
TEST_F(GraphContentTest, AnEmptyBlockGetsALineBreakFirstAndPicturesASize)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderContents &indi = *g->GraphOutput->rendersettings->IndiContents;
    while (indi.Count() > 0) indi.Delete(0);
    ASSERT_TRUE(run("FormatContentsIndi1Edit", [&](TGraphContentForm *f) {
        add(f, QStringLiteral("LASTNAME"));
        // The first add into an empty block puts in just the line break, not the chosen field. The
        // same field has to be added again to get in, and it then goes before the break.
        EXPECT_EQ(infos(indi), QStringList{QStringLiteral("|")});
        add(f, QStringLiteral("LASTNAME"));
        EXPECT_EQ(infos(indi), (QStringList{QStringLiteral("LASTNAME"), QStringLiteral("|")}));
        EXPECT_EQ(indi.GetItem(0)->alignment, raLeft);
        add(f, QStringLiteral("PICTURE.PICTURE"));
        TRenderContent *pic = indi.GetItem(0);
        ASSERT_NE(pic->frame, nullptr);
        // A new picture item comes with a frame of its own, at a constant width of 40.
        EXPECT_EQ(pic->frame->WidthSetup, 40);
        EXPECT_EQ(pic->frame->WidthMode, smConstant);

        // With the picture and a text selected, a prefix symbol goes to the text only.
        f->SelectRows({0, 1});
        // A child widget counts as visible only while its window is shown, so the check has
        // meaning only if the dialog really is on screen.
        EXPECT_TRUE(f->PrefixButton->isVisible() || !f->isVisible());
        QAction *star = nullptr;
        // The symbols are menu entries found by their text; without a "*" entry the assertion
        // below ends the lambda.
        for (QAction *a : f->PrefixMenu->actions())
            if (a->text() == u"*") star = a;
        ASSERT_NE(star, nullptr);
        star->trigger();
        EXPECT_FALSE(indi.GetItem(0)->prefix.enabled);
        EXPECT_TRUE(indi.GetItem(1)->prefix.enabled);
        EXPECT_EQ(indi.GetItem(1)->prefix.str, QStringLiteral("*"));
        f->SelectRows({1});
        EXPECT_FALSE(f->GlueToPreviousItem->isChecked());
        // Triggering the entry changes both the item and the tick in the menu, and leaves the
        // picture in row 0 alone.
        f->GlueToPreviousItem->trigger();
        EXPECT_TRUE(indi.GetItem(1)->gluetoprevious);
        EXPECT_TRUE(f->GlueToPreviousItem->isChecked());
        EXPECT_FALSE(indi.GetItem(0)->gluetoprevious);

        // Only the picture selected: the size fields set its frame.
        f->SelectRows({0});
        EXPECT_FALSE(f->PrefixButton->isEnabled());
        // The spin box writes to the frame as soon as its value changes. The height keeps its own
        // value of 40, so the two sizes are not tied together.
        f->WidthSetup->setValue(25);
        EXPECT_EQ(pic->frame->WidthSetup, 25);
        EXPECT_EQ(pic->frame->HeightSetup, 40);
    }));
}

TEST_F(GraphContentTest, SortKeysChangeTheOrderAndKeepTheSubheaderFirst)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    ASSERT_TRUE(rs.SortList);
    // Replaces the report's own sort keys with a single known one, and applies it, so the text
    // taken below is a fixed starting point.
    rs.SortList->Clear();
    rs.SortList->AddSort(QStringLiteral("LASTNAME"), sortnullslast, true);
    g->ApplyChanges();
    const QString ascending = text(g);

    ASSERT_TRUE(run("LayoutSortAndGroup", [&](TGraphContentForm *f) {
        EXPECT_TRUE(f->SortMode());
        // As with contents, the dialog edits the report's own sort list, so keys() shows a change
        // at once.
        EXPECT_EQ(f->sortlist, rs.SortList.get());
        EXPECT_EQ(f->contentsmode, cmIndi);
        EXPECT_EQ(f->LabelFrame->text(), QStringLiteral("Sort List by"));
        EXPECT_EQ(f->FindNode(QStringLiteral("<USER>")), nullptr) << "no texts among sort keys";
        EXPECT_EQ(f->FindNode(QStringLiteral("INDI_NO")), nullptr);

        // A new first key takes the sub-headers over.
        add(f, QStringLiteral("FIRSTNAMES"));
        EXPECT_EQ(keys(*rs.SortList), (QStringList{"FIRSTNAMES+sub", "LASTNAME"}));
        // Moving the second key up: the sub-headers stay with the first place.
        f->SelectRows({1});
        // The keys change places, but the sub-header flag belongs to the first position: LASTNAME
        // takes it over and FIRSTNAMES loses it.
        f->ContentMoveUp();
        EXPECT_EQ(keys(*rs.SortList), (QStringList{"LASTNAME+sub", "FIRSTNAMES"}));
        EXPECT_EQ(f->SelectedRows(), QList<int>{0});

        // Descending reverses the list.
        ASSERT_TRUE(f->CheckBoxDescending->isVisibleTo(f));
        f->CheckBoxDescending->click();
        EXPECT_EQ(keys(*rs.SortList), (QStringList{"LASTNAME+sub desc", "FIRSTNAMES"}));
        EXPECT_TRUE(f->ContentList->item(0)->text().endsWith(QStringLiteral("(Sort in descending order)")));
        const QString descending = text(g);
        EXPECT_NE(descending, ascending);
        // Returns the name that occurs earliest in the output. With names at positions 50, 10 and
        // -1 the second wins, since -1 means not found and is passed over; if none is found the
        // result is empty.
        auto firstName = [](const QString &out, const QStringList &names) {
            qsizetype best = -1;
            QString which;
            for (const QString &n : names) {
                const qsizetype at = out.indexOf(n);
                if (at >= 0 && (best < 0 || at < best)) {
                    best = at;
                    which = n;
                }
            }
            return which;
        };
        const QStringList lastNames{QStringLiteral("Brenneisen"), QStringLiteral("Holzapfel"),
                                    QStringLiteral("Sommerfeld")};
        // Reversing the list must bring another family to the front. Should none of the names be
        // found, both results are empty and equal, and the check fails instead of passing
        // unnoticed.
        EXPECT_NE(firstName(ascending, lastNames), firstName(descending, lastNames));

        // Removing a key deletes it and nothing else.
        f->SelectRows({0});
        f->RemoveButton->click();
        // The first key takes its sub-header flag with it: unlike after a move, the remaining key
        // does not inherit it.
        EXPECT_EQ(keys(*rs.SortList), (QStringList{"FIRSTNAMES"}));
        EXPECT_EQ(f->ContentList->count(), 1);
    }));
}

TEST_F(GraphContentTest, UnusedEventsAppearOnlyWhenAskedFor)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(run("FormatContentsIndi1Edit", [&](TGraphContentForm *f) {
        // Without the option, birth is offered as a single event and not as a repeating one, and
        // BARM is not offered at all. The click adds both of these, while WITN stays out of the
        // single events even then.
        EXPECT_TRUE(f->IndiSingleEvents.test(evBIRT));
        EXPECT_FALSE(f->IndiSingleEvents.test(evBARM));
        EXPECT_FALSE(f->IndiMultipleEvents.test(evBIRT));
        f->ShowUnused->click();
        EXPECT_TRUE(f->IndiSingleEvents.test(evBARM));
        EXPECT_TRUE(f->IndiMultipleEvents.test(evBIRT));
        EXPECT_FALSE(f->IndiSingleEvents.test(evWITN));
        // A user text inside a repeating group keeps the group's path.
        f->AskText = [](int, QString &t) {
            t = QStringLiteral("note");
            return true;
        };
        add(f, QStringLiteral("NOTES[ALL].<USER>"));
        // The path of the group stays in front and just the last part is quoted, the form that the
        // QuotedParts cases take apart again.
        EXPECT_EQ(f->contents->GetItem(0)->infostr, QStringLiteral("NOTES[ALL].\"note\""));
    }));
}

TEST_F(GraphContentTest, SymbolPickerReturnsAFontOnlyWhenTicked)
{
    TRenderPrefix p;
    p.str = QStringLiteral("#");
    SymbolPickerRunHook = [](TGraphSymbolForm *f) {
        EXPECT_EQ(f->TextEdit->text(), QStringLiteral("#"));
        EXPECT_FALSE(f->DifferentFont->isChecked());
        EXPECT_GT(f->FontName->count(), 0);
        // Picks a font while the box is unticked; the picker has to ignore it and leave fontname
        // empty.
        f->FontName->setCurrentRow(0);
        f->TextEdit->setText(QStringLiteral("~"));
        f->Button1->click();
        // The click on Button1 closes the dialog with a result, and passing that on makes
        // RunSymbolPicker report success.
        return f->result();
    };
    ASSERT_TRUE(RunSymbolPicker(nullptr, p));
    EXPECT_EQ(p.str, QStringLiteral("~"));
    EXPECT_TRUE(p.fontname.isEmpty());

    SymbolPickerRunHook = [](TGraphSymbolForm *f) {
        f->DifferentFont->setChecked(true);
        f->FontName->setCurrentRow(0);
        f->Button1->click();
        return f->result();
    };
    ASSERT_TRUE(RunSymbolPicker(nullptr, p));
    EXPECT_FALSE(p.fontname.isEmpty());

    QStringList families;
    // Lower-cased, so that two spellings of one family count as a duplicate. A set drops
    // duplicates, so equal sizes mean there were none.
    for (const TSymbolFontFamily &f : SymbolFontFamilies()) families << f.family.toLower();
    EXPECT_EQ(families.size(), QSet<QString>(families.begin(), families.end()).size()) << "each family once";
}

// Two dialogs are nested here: the replaced ShowModal drives the book form, and inside it the
// usual hook catches the sort editor opened from a section.
TEST_F(GraphContentTest, TheBookComposerSortsASectionWithTheEditor)
{
    TGraphForm *g = open("ReportListOfPersons");
    ASSERT_NE(g, nullptr);
    TGraphOutput *list = g->GraphOutput;
    TSortList *editedList = nullptr;
    // Starts with a value other than the expected one, so the test fails if the editor never
    // opens.
    TDataMode mode = cmTOC;
    // ShowModal is static and shared by all book forms, so the old function is put back after the
    // command.
    auto savedShow = TBookForm::ShowModal;
    TBookForm::ShowModal = [&](TBookForm &f) {
        f.show();
        GraphContentRunHook = [&](TGraphContentForm *e) {
            editedList = e->sortlist;
            mode = e->contentsmode;
            return int(QDialog::Accepted);
        };
        f.SelectSection(2);
        ASSERT_TRUE(f.SectionSort->isEnabled());
        f.SectionSort->trigger();
        GraphContentRunHook = nullptr;
        // Only the list: the book turns back into it.
        for (int k = 0; k < 2; ++k) {
            // Removing a section moves the others up, so index 0 is removed twice: the list goes
            // from position 2 to 1 and then to 0, where it is the one left.
            f.SelectSection(0);
            f.RemoveSection->trigger();
        }
        f.accept();
    };
    // Enabled by hand, so the trigger works whatever state the action is in.
    form->Action(QStringLiteral("LayoutBookConvert"))->setEnabled(true);
    form->Action(QStringLiteral("LayoutBookConvert"))->trigger();
    TBookForm::ShowModal = savedShow;
    // The same output object as before the conversion, so the pointers into its settings can still
    // be compared.
    EXPECT_EQ(g->GraphOutput, list);
    EXPECT_EQ(editedList, list->rendersettings->SortList.get());
    EXPECT_EQ(mode, cmIndi);
}

// An expression counts as a user text too, so it is true in both columns. Quotes inside a text
// belong to it: the part runs from the first quote to the last, so "a "b" c" gives a "b" c.
TEST(GraphContentInfo, QuotedParts)
{
    struct Case {
        const char *info;
        bool expression, user;
        // What InfoQuoted returns, and the info after its quoted part is replaced by X. The path
        // and the "=" of an expression are kept, and an info without quotes comes back unchanged.
        const char *quoted, *replaced;
    } cases[] = {
        {"LASTNAME", false, false, "", "LASTNAME"},
        {"\"abc\"", false, true, "abc", "\"X\""},
        {"EVENTS[ALL].\"a \"b\" c\"", false, true, "a \"b\" c", "EVENTS[ALL].\"X\""},
        {"\"=UPPER(NAME)\"", true, true, "UPPER(NAME)", "\"=X\""},
        {"NOTES[ALL].\"=1\"", true, true, "1", "NOTES[ALL].\"=X\""},
    };
    for (const Case &c : cases) {
        const QString info = QString::fromUtf8(c.info);
        EXPECT_EQ(IsExpressionInfo(info), c.expression) << c.info;
        EXPECT_EQ(IsUserTextInfo(info), c.user) << c.info;
        EXPECT_EQ(InfoQuoted(info), QString::fromUtf8(c.quoted)) << c.info;
        EXPECT_EQ(WithInfoQuoted(info, QStringLiteral("X")), QString::fromUtf8(c.replaced)) << c.info;
    }
}

TEST(HintMenuItem, MeasuringWrapsLongHintsAndSizesHeaders)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    THintMenuItem sep;
    sep.separator = true;
    EXPECT_EQ(MeasureHintMenuItem(sep, font, false), QSize(10, 4));
    // A separator with a hint turns into a header: its height is now a line of bold text plus 8
    // instead of the fixed 4.
    sep.hint = QStringLiteral("Wingdings");
    QFont bold = font;
    bold.setBold(true);
    EXPECT_EQ(MeasureHintMenuItem(sep, font, false).height(), QFontMetrics(bold).height() + 8);

    THintMenuItem item;
    item.caption = QStringLiteral("none");
    const QSize plain = MeasureHintMenuItem(item, font, false);
    EXPECT_EQ(plain.height(), QFontMetrics(bold).height() + 8);
    item.hint = QStringLiteral("short hint");
    const QSize shortHint = MeasureHintMenuItem(item, font, false);
    // The caption is measured in bold and the hint in the normal font, so a short hint adds one
    // normal line to the height.
    EXPECT_EQ(shortHint.height(), plain.height() + QFontMetrics(font).height());
    item.hint = QStringLiteral("a hint that is much wider than the three hundred pixels a menu item may take before "
                               "its words go onto a further line");
    const QSize wrapped = MeasureHintMenuItem(item, font, false);
    // The text doesn't fit into 300 pixels, so it takes at least two lines, while the width stays
    // within 300 plus 8.
    EXPECT_GE(wrapped.height(), plain.height() + 2 * QFontMetrics(font).height());
    EXPECT_LE(wrapped.width(), 300 + 8);
    // A tick column makes every item of the menu wider.
    EXPECT_GT(MeasureHintMenuItem(item, font, true).width(), wrapped.width());

    // Wider than measured, because the item is drawn with the tick column, which the measured size
    // does not include.
    QImage img(wrapped + QSize(40, 0), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    item.selected = true;
    DrawHintMenuItem(p, img.rect(), item, font, true);
    p.end();
    // The image was filled with white, so another colour near the top edge shows that the selected
    // item painted its background.
    EXPECT_NE(img.pixel(img.width() / 2, 3), QColor(Qt::white).rgb());
}

} // namespace
