/*
 * Drives the editor for a person's names as a user would, and checks what reaches the person, the
 * tree and the other windows. A name list shows the base names, with the romanized and then the
 * phonetic variants indented below their base. The fields write into the selected name while they
 * are edited, so OK mainly closes the window and lets the person editor reload. A fake main window
 * stands in for the shell: it creates the windows, records calls and supplies a chosen source.
 * Closing is finished through posted events, which the tests have to deliver before they check
 * that the editor is gone.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "controls/AttachmentLists.h"
#include "controls/LanguageForms.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordDrag.h"
#include "controls/RichEditLine.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "gedcom/TreeDump.h"
#include "model/InstanceCounts.h"
#include "model/ShellSettings.h"
#include "people/EditName.h"
#include "people/EditNote.h"
#include "people/Indi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using zolt::test::TreeTest;

namespace
{

class EditNameTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TFakeMainWindow main;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // Windows are made on demand by kind. The person editor goes through OpenIndiForm, which
        // the tests also call directly; other kinds give no window.
        main.Factory = [](TShellWindowKind kind) -> IShellWindow * {
            if (kind == TShellWindowKind::PersonEditor) return OpenIndiForm();
            if (kind == TShellWindowKind::NameEditor) return new TEditNameForm;
            return nullptr;
        };
    }
    // The windows go before the tree, because they hold on to its people, names and notes. Within
    // that, the name editor and the note editors close before the person editor they may report
    // to.
    void TearDown() override
    {
        if (EditNameForm) EditNameForm->close();
        for (TEditNoteForm *f : NoteEditors()) f->CancelClick();
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // deleteLater() takes effect only when an event loop runs or, as here, when the deferred
        // deletes are sent explicitly. Left pending, the forms would still exist when the tree is
        // taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // One test sets this hook to a lambda that refers to a local counter.
        AttachmentConfirmDeleteNote = nullptr;
        TreeTest::TearDown();
    }

    // Takes the name in GEDCOM form, with the surname between slashes: "Hans /Meier/" gives the
    // first name Hans and the surname Meier. The person belongs to the tree afterwards, so the
    // tests do not delete it, apart from the one about deletion.
    static TIndividual *person(const QString &gedname)
    {
        auto *p = new TIndividual;
        p->SetName(gedname);
        return p;
    }
    // Adds a variant straight to the lists of a base name, without the editor. Which list it joins
    // depends on the order of the codes: the phonetic ones start at phonHangul and the romanized
    // ones come before it.
    static TName *variant(TName *base, TNameCode code, const QString &gedname)
    {
        auto *v = new TName(base->Tree());
        v->FCode = code;
        v->SetGEDname(gedname);
        (code >= phonHangul ? base->Phonetic() : base->Romanized()).append(v);
        return v;
    }
    // Opens the editor the way the program does and returns the global form, which is the one open
    // editor.
    TEditNameForm *open(TIndividual *p)
    {
        EditPersonNames(p);
        EXPECT_NE(EditNameForm, nullptr);
        return EditNameForm;
    }
    // Compares types by the code kept with each row, so the result does not depend on the language
    // of the texts.
    static QList<int> codes(const QComboBox *c)
    {
        QList<int> r;
        for (int i = 0; i < c->count(); ++i) r << c->itemData(i).toInt();
        return r;
    }
    // Lists the captions with two blanks in front of a variant. A variant that has no text yet
    // therefore shows up as just the two blanks.
    static QStringList rows(const TEditNameForm *f)
    {
        QStringList r;
        for (int i = 0; i < f->NameList->count(); ++i) {
            const QListWidgetItem *item = f->NameList->item(i);
            r << QString(item->data(NameItemIndentRole).toInt() ? "  " : "") + item->text();
        }
        return r;
    }
    // Setting the index in code does not send activated(), which Qt reserves for a choice by the
    // user, so it is sent by hand.
    static void choose(QComboBox *c, TNameCode code)
    {
        c->setCurrentIndex(c->findData(int(code)));
        emit c->activated(c->currentIndex());
    }
    // Two passes in this order: the first delivers ordinary posted events, which may ask for a
    // deletion, the second carries the deletions out.
    static void closePending()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(EditNameTest, OneNameHasNoDeletePictureAndOffersTheFiveBaseTypes)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    // Creating the person already counts as a change, so the mark is cleared before the editor
    // opens.
    tree->ClearModified();
    TEditNameForm *f = open(p);
    f->show();
    ASSERT_EQ(f->NameList->count(), 1);
    // The primary name cannot be deleted, so its row has no delete picture.
    EXPECT_FALSE(f->NameList->item(0)->data(NameItemDeleteRole).toBool());
    EXPECT_EQ(codes(f->ComboBox1), (QList<int>{namCalled, namAlias, namMarried, namWrittenVersion, namUnspecified}));
    EXPECT_EQ(f->Lastname->text(), QStringLiteral("Meier"));
    EXPECT_EQ(f->Firstname->Text(), QStringLiteral("Hans"));
    EXPECT_TRUE(f->SurnameLastOrder->isChecked());
    // Filling the fields writes nothing; clicking on the one row neither.
    f->NameListClick();
    // A size that the later check can recognise in the saved settings.
    f->resize(700, 480);
    f->OKbuttonClick();
    closePending();
    EXPECT_EQ(EditNameForm, nullptr);
    // Confirming without an edit must not mark the tree as changed.
    EXPECT_FALSE(tree->Touched());
    // The size is kept for the next time.
    const auto saved = std::find_if(WindowDimensions.begin(), WindowDimensions.end(),
                                    [](const TWindowDimension &d) { return d.name == QStringLiteral("EditName"); });
    // Stops here if nothing was saved, since the next line reads through the iterator.
    ASSERT_NE(saved, WindowDimensions.end());
    EXPECT_EQ(saved->width, 700);
}

TEST_F(EditNameTest, VariantTypesHaveTextsAndTheirOwnLists)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TName *n = p->NameGet(0);
    // Row 0 is the base name, row 1 this romanized variant and row 2 the phonetic one.
    variant(n, romanPinyin, QStringLiteral("Han /Mei/"));
    variant(n, phonOther, QStringLiteral("/Maia/"));
    TEditNameForm *f = open(p);
    ASSERT_EQ(f->NameList->count(), 3);
    // A variant can change its type within its own family only: four romanized or three phonetic
    // types, and never one of the five base types.
    const struct {
        int row;
        QList<int> offered;
        QString info;
    } cases[] = {
        {1, {romanPinyin, romanRomaji, romanWadegiles, romanOther}, QStringLiteral("Pinyin")},
        {2, {phonHangul, phonKana, phonOther}, QStringLiteral("phonetic")},
    };
    for (const auto &c : cases) {
        f->NameList->setCurrentRow(c.row);
        EXPECT_EQ(codes(f->ComboBox1), c.offered) << c.row;
        EXPECT_EQ(f->NameList->item(c.row)->data(NameItemInfoRole).toString(), c.info);
        for (int i = 0; i < f->ComboBox1->count(); ++i) EXPECT_FALSE(f->ComboBox1->itemText(i).isEmpty()) << c.row;
        EXPECT_TRUE(f->NameList->item(c.row)->data(NameItemDeleteRole).toBool());
    }
    // Choosing Kana on the phonetic variant stores it.
    choose(f->ComboBox1, phonKana);
    // Stored at once, without OK, and the info text of the row follows.
    EXPECT_EQ(n->Phonetic().first()->code(), phonKana);
    EXPECT_EQ(f->NameList->item(2)->data(NameItemInfoRole).toString(), QStringLiteral("Kana"));
}

TEST_F(EditNameTest, MarriedGreysTheFirstNamesOfABaseNameOnly)
{
    TIndividual *p = person(QStringLiteral("Anna /Roth/"));
    // A second name is needed, so that the test can move away from the married one and back.
    p->NameAdd(namUnspecified, QStringLiteral("Anna /Weiss/"));
    TEditNameForm *f = open(p);
    f->NameList->setCurrentRow(1);
    choose(f->ComboBox1, namMarried);
    EXPECT_EQ(p->NameGet(1)->code(), namMarried);
    // A married name replaces the surname only, so the first name field is locked while the
    // surname stays open.
    EXPECT_FALSE(f->Firstname->isEnabled());
    EXPECT_TRUE(f->Lastname->isEnabled());
    // Another name is editable again; coming back to the married one greys it again.
    f->NameList->setCurrentRow(0);
    EXPECT_TRUE(f->Firstname->isEnabled());
    f->NameList->setCurrentRow(1);
    EXPECT_FALSE(f->Firstname->isEnabled());
    f->Lastname->setText(QStringLiteral("Schwarz"));
    EXPECT_EQ(p->NameGet(1)->Lastname(), QStringLiteral("Schwarz"));
}

TEST_F(EditNameTest, PreviewsShowBoldSurnameWithoutDoubleBlanks)
{
    TIndividual *p = person(QStringLiteral("Ludwig /Beethoven/"));
    TEditNameForm *f = open(p);
    // Expected texts for both orders. The surname prefix belongs to the bold part, the title stays
    // in front and the suffix at the end; empty pieces leave no extra blank. Text between
    // underscores is the call name and appears underlined: "Martin _Luther_" becomes "Martin
    // <u>Luther</u>".
    const struct {
        QString npfx, spfx, nsfx, first, last, surnameLast, surnameFirst;
    } cases[] = {
        {"Dr.", "van", "", "Ludwig", "Beethoven", "Dr. Ludwig <b>van Beethoven</b>",
         "Dr. <b>van Beethoven</b> Ludwig"},
        {"", "", "jr.", "Martin _Luther_", "King", "Martin <u>Luther</u> <b>King</b> jr.",
         "<b>King</b> Martin <u>Luther</u> jr."},
        {"", "", "", "", "Meier", "<b>Meier</b>", "<b>Meier</b>"},
        // The user's text is never markup.
        {"<i>", "", "", "A&B", "<b>x", "&lt;i&gt; A&amp;B <b>&lt;b&gt;x</b>", "&lt;i&gt; <b>&lt;b&gt;x</b> A&amp;B"},
    };
    for (const auto &c : cases) {
        f->NPFX->setText(c.npfx);
        f->SPFX->setText(c.spfx);
        f->NSFX->setText(c.nsfx);
        // The first name field shows the call name as underlined text, so the marks have to be
        // converted rather than set as plain text.
        SetRichEditCallName(f->Firstname, c.first);
        f->Lastname->setText(c.last);
        EXPECT_EQ(f->SurnameLastDisplay->text().toStdString(), c.surnameLast.toStdString());
        EXPECT_EQ(f->SurnameFirstDisplay->text().toStdString(), c.surnameFirst.toStdString());
        // Needed for the bold and underline tags to take effect, which is also why the user's text
        // has to be escaped.
        EXPECT_EQ(f->SurnameLastDisplay->textFormat(), Qt::RichText);
    }
    TName *n = p->NameGet(0);
    // Left over from the last case: the record holds the text as typed, and the escaping exists in
    // the preview only.
    EXPECT_EQ(n->NamePrefix(), QStringLiteral("<i>"));
    EXPECT_EQ(n->Firstname(), QStringLiteral("A&B"));
    // The order buttons store the order; the list caption follows.
    QTest::mouseClick(f->SurnameFirstOrder, Qt::LeftButton);
    EXPECT_EQ(n->CulturalOrder(), namLastFirst);
    EXPECT_EQ(f->NameList->item(0)->text(), n->FullnamePlain());
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditNameTest, PhoneticVariantOfTheSecondNameFollowsItsRomanizedVariants)
{
    TIndividual *p = person(QStringLiteral("Taro /Yamada/"));
    TName *second = p->NameAdd(namAlias, QStringLiteral("Jiro /Yamada/"));
    variant(second, romanRomaji, QStringLiteral("Jiro /Yamada/"));
    p->NameAdd(namCalled, QStringLiteral("Tarō"));
    TEditNameForm *f = open(p);
    EXPECT_EQ(f->NameList->count(), 4);
    // Selects the second base name, so that the new variant joins that one and not the primary
    // name.
    f->NameList->setCurrentRow(1);
    f->ButtonAddPhoneticClick();
    ASSERT_EQ(second->Phonetic().size(), 1);
    TName *added = second->Phonetic().first();
    EXPECT_EQ(added->code(), phonOther);
    // The new row comes after the romanized variant of its base and before the next base name, and
    // is empty until something is typed.
    EXPECT_EQ(rows(f), (QStringList{"Taro Yamada", "Jiro Yamada", "  Jiro Yamada", "  ", "Tarō"}));
    EXPECT_EQ(f->NameList->currentRow(), 3);
    EXPECT_EQ(f->currentName.get(), added);
    // While a variant is selected the editor also remembers its base, because both add buttons for
    // variants work on the base.
    EXPECT_EQ(f->currentBaseName.get(), second);
    // Typing goes into the variant; a romanized one added from there goes to the same base.
    f->Lastname->setText(QStringLiteral("ヤマダ"));
    EXPECT_EQ(added->Lastname(), QStringLiteral("ヤマダ"));
    f->ButtonAddRomanClick();
    EXPECT_EQ(second->Romanized().size(), 2);
    // The new romanized variant takes row 3, behind the existing one, and pushes the phonetic
    // variant down to row 4.
    EXPECT_EQ(f->NameList->currentRow(), 3);
    EXPECT_EQ(rows(f).size(), 6);
}

TEST_F(EditNameTest, DeletingABaseNameTakesItsVariantsAlongAVariantLeavesItsBase)
{
    // The counter covers the whole process, so the test compares with its value at the start.
    const int names = zolt::InstanceCounts::count(QStringLiteral("TName"));
    TIndividual *p = person(QStringLiteral("Taro /Yamada/"));
    TName *second = p->NameAdd(namAlias, QStringLiteral("Jiro /Yamada/"));
    variant(second, romanRomaji, QStringLiteral("Jiro /Yamada/"));
    variant(second, phonKana, QStringLiteral("/ヤマダ/"));
    TName *third = p->NameAdd(namCalled, QStringLiteral("Tarō"));
    TName *v = variant(third, romanOther, QStringLiteral("Taro"));
    // Three base names, two variants of the second and one of the third.
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TName")), names + 6);
    tree->ClearModified();
    TEditNameForm *f = open(p);
    f->show();
    ASSERT_EQ(f->NameList->count(), 6);
    // The picture is where the click is taken.
    const QRect r = f->DeletePictureRect(1);
    // The list receives its mouse events through the viewport, and the rectangle is in the
    // viewport's coordinates.
    QTest::mouseClick(f->NameList->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(rows(f), (QStringList{"Taro Yamada", "Tarō", "  Taro"}));
    // The second name and both its variants are really freed, not just taken out of the list: 6 -
    // 3 = 3.
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TName")), names + 3);
    EXPECT_TRUE(tree->Touched());

    f->NameList->setCurrentRow(2);
    EXPECT_EQ(f->currentName.get(), v);
    f->NameListItemImageClick(2);
    EXPECT_EQ(rows(f), (QStringList{"Taro Yamada", "Tarō"}));
    // Deleting the variant leaves its base, so the person still has the primary and the third
    // name.
    EXPECT_EQ(p->NameCount(), 2);
    EXPECT_FALSE(third->HasRomanized());
    // With the selected row gone, the selection goes back to the primary name.
    EXPECT_EQ(f->currentName.get(), p->NameGet(0));
    // The primary name stays.
    f->NameListItemImageClick(0);
    EXPECT_EQ(p->NameCount(), 2);
}

TEST_F(EditNameTest, ClearingBothNamesDisablesOk)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TEditNameForm *f = open(p);
    EXPECT_TRUE(f->OKbutton->isEnabled());
    // One empty field is allowed, since a person may have just a first name or just a surname.
    // Only with both empty is OK locked.
    f->Lastname->clear();
    EXPECT_TRUE(f->OKbutton->isEnabled());
    f->Firstname->clear();
    EXPECT_FALSE(f->OKbutton->isEnabled());
    // Escape does not close while OK is disabled.
    f->show();
    f->activateWindow();
    // Keys reach the form only once its window is active, so the test waits and gives up if that
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTest::keyClick(f->Lastname, Qt::Key_Escape);
    // Escape closes this editor in the way of OK, so it is held back together with the button; the
    // name cannot be left empty by this route.
    EXPECT_EQ(EditNameForm, f);
    f->Firstname->setPlainText(QStringLiteral("Hans"));
    EXPECT_TRUE(f->OKbutton->isEnabled());
    QTest::keyClick(f->Lastname, Qt::Key_Escape);
    closePending();
    EXPECT_EQ(EditNameForm, nullptr);
    // The edits were already in the record, so Escape keeps them: a first name without a surname.
    EXPECT_EQ(p->NameGet(0)->Firstname(), QStringLiteral("Hans"));
    EXPECT_EQ(p->NameGet(0)->Lastname(), QString());
}

TEST_F(EditNameTest, EnterInTheNoteListOpensTheNoteElsewhereActsAsOk)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    auto *note = new TNote({}, tree);
    note->Text = QStringList{QStringLiteral("Taufbuch")};
    // The note hangs on the name and not on the person, and the editor lists the notes of the
    // selected name.
    p->NameGet(0)->AddNote(note);
    TEditNameForm *f = open(p);
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->PageControl1->setCurrentWidget(f->NameNotes);
    f->NameNotes->List->setFocus();
    f->NameNotes->List->setCurrentRow(0);
    // Return has two meanings in this window: in the note list it opens the selected note and must
    // not close the form as well.
    QTest::keyClick(f->NameNotes->List, Qt::Key_Return);
    ASSERT_EQ(NoteEditors().size(), 1);
    EXPECT_EQ(NoteEditors().first()->currentnote.get(), note);
    EXPECT_EQ(EditNameForm, f);
    NoteEditors().first()->CancelClick();
    closePending();
    f->activateWindow();
    // The note editor had taken the activation, which has to come back before the next key can
    // reach the surname field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->Lastname->setFocus();
    QTest::keyClick(f->Lastname, Qt::Key_Return);
    closePending();
    EXPECT_EQ(EditNameForm, nullptr);
    // Cancelling the note editor and confirming the name leave the link to the note alone.
    EXPECT_TRUE(p->NameGet(0)->HasNote(note));
}

TEST_F(EditNameTest, PiecesAreCutAt120CharactersAndSlashesBecomeBlanks)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TEditNameForm *f = open(p);
    // Well over the limit, to show that the excess is cut off and the rest is stored, for the line
    // edit and the rich text field alike.
    const QString longText(200, u'x');
    f->Lastname->setText(longText);
    f->Firstname->setPlainText(longText);
    EXPECT_EQ(p->NameGet(0)->Lastname().size(), 120);
    EXPECT_EQ(p->NameGet(0)->Firstname().size(), 120);
    f->Lastname->setText(QStringLiteral("Meier/Schulz"));
    // Slashes mark the surname in a GEDCOM name, so one inside a piece would break the name when
    // it is read back.
    EXPECT_EQ(p->NameGet(0)->Lastname(), QStringLiteral("Meier Schulz"));
}

TEST_F(EditNameTest, CallNameUnderlineIsStoredWithMarks)
{
    TIndividual *p = person(QStringLiteral("Karl Friedrich /Meier/"));
    TEditNameForm *f = open(p);
    QTextCursor c = f->Firstname->textCursor();
    // Position 8 lies inside "Friedrich", which spans 5 to 14. Nothing is selected, so the button
    // takes the word around the cursor.
    c.setPosition(8);
    f->Firstname->setTextCursor(c);
    f->ButtonUnderlineNameClick();
    // The underline is stored as underscores around the word, while the preview shows it with a
    // tag.
    EXPECT_EQ(p->NameGet(0)->Firstname(), QStringLiteral("Karl _Friedrich_"));
    EXPECT_EQ(f->SurnameLastDisplay->text(), QStringLiteral("Karl <u>Friedrich</u> <b>Meier</b>"));
}

TEST_F(EditNameTest, PrefixSuggestionsFromTheThirdCharacterWhileFewerThanTwentyMatch)
{
    // Gives van00 to van18, nineteen different prefixes and so just below the limit of twenty.
    for (int i = 0; i < 19; ++i) {
        TIndividual *p = person(QStringLiteral("A /B/"));
        p->NameGet(0)->SetSurnamePrefix(QStringLiteral("van%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Variants are not looked at; duplicates count once.
    TIndividual *last = person(QStringLiteral("A /B/"));
    last->NameGet(0)->SetSurnamePrefix(QStringLiteral("VAN00"));
    variant(last->NameGet(0), romanOther, QStringLiteral("x"))->SetSurnamePrefix(QStringLiteral("vanXY"));
    // The getter decides which piece of the name is searched; the same function with NamePrefix
    // finds nothing further down.
    const auto spfx = &TName::SurnamePrefix;
    EXPECT_TRUE(BuildNamePieceSuggestions(tree, QStringLiteral("va"), spfx).isEmpty());
    // Upper and lower case count as equal, both for the search and for duplicates: VAN00 adds
    // nothing to van00, so the count stays at 19.
    const QStringList found = BuildNamePieceSuggestions(tree, QStringLiteral("VAN"), spfx);
    ASSERT_EQ(found.size(), 19);
    EXPECT_EQ(found.first(), QStringLiteral("van00"));
    // van10 to van18 match, nine in number.
    EXPECT_EQ(BuildNamePieceSuggestions(tree, QStringLiteral("van1"), spfx).size(), 9);
    EXPECT_TRUE(BuildNamePieceSuggestions(tree, QStringLiteral("van"), &TName::NamePrefix).isEmpty());
    // The twentieth distinct value: "van" now matches too many and gives an empty list instead of
    // a shortened one.
    person(QStringLiteral("A /B/"))->NameGet(0)->SetSurnamePrefix(QStringLiteral("van19"));
    EXPECT_TRUE(BuildNamePieceSuggestions(tree, QStringLiteral("van"), spfx).isEmpty());

    // The field asks for them as it is typed into.
    TEditNameForm *f = open(last);
    f->show();
    f->SPFX->setFocus();
    f->SPFX->clear();
    QTest::keyClicks(f->SPFX, QStringLiteral("van1"));
    // By the fourth character the matches are van10 to van19, ten and again below the limit.
    EXPECT_EQ(f->SPFX->Items.size(), 10);
}

TEST_F(EditNameTest, PersonDeletedWhileOpenClosesWithoutWriting)
{
    TIndividual *keep = person(QStringLiteral("Anna /Roth/"));
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TEditNameForm *f = open(p);
    f->show();
    f->Lastname->setText(QStringLiteral("Müller"));
    // The tree must let go of the person first, or it would keep a pointer to freed memory.
    tree->INDIviduals.removeOne(p);
    delete p;
    // Whatever runs before the window goes writes nothing and breaks nothing.
    f->Lastname->setText(QStringLiteral("Schulz"));
    // These handlers would normally add or delete names. With the person gone they have to notice
    // that and return.
    f->ButtonAddNameClick();
    f->ButtonAddPhoneticClick();
    f->NameListItemImageClick(0);
    // The editor's reference to the person has to turn null by itself, because nothing here tells
    // the editor about the deletion.
    EXPECT_EQ(f->EditedRecord(), nullptr);
    closePending();
    EXPECT_EQ(EditNameForm, nullptr);
    EXPECT_EQ(main.Window(TShellWindowKind::NameEditor), nullptr);
    // The other person must not receive any of the edits meant for the deleted one.
    EXPECT_EQ(keep->NameCount(), 1);
    EXPECT_EQ(keep->GetLastName(), QStringLiteral("Roth"));
}

TEST_F(EditNameTest, CitationAndNoteOfANameAddedAndRemoved)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TName *v = variant(p->NameGet(0), romanOther, QStringLiteral("Hans /Meyer/"));
    auto *source = new TSource(tree);
    source->title = QStringList{QStringLiteral("Kirchenbuch")};
    // Answers the question for a source at once, where the program would let the user choose.
    main.SourceChooser = [source](QWidget *) { return source; };
    TEditNameForm *f = open(p);
    // Works on the variant, to show that sources and notes belong to the selected row and not to
    // its base or the person.
    f->NameList->setCurrentRow(1);
    ASSERT_EQ(f->currentName.get(), v);

    f->NameSources->AddClick();
    ASSERT_EQ(v->SourceCitsCount(), 1);
    EXPECT_EQ(v->SourceCits().first()->source(), source);
    EXPECT_EQ(f->NameSources->List->count(), 1);
    // The row carries a mark for its sources, which has to follow when citations are added and
    // when the last one goes.
    EXPECT_TRUE(f->NameList->item(1)->data(NameItemSourcesRole).toBool());
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ShowSource")));
    // A source dragged from the sources window adds another citation.
    std::unique_ptr<QMimeData> drag(NewRecordDragData(dkSource, source));
    ASSERT_TRUE(DropOnAttachmentLists(drag.get(), {f->NameSources, f->NameNotes}));
    EXPECT_EQ(v->SourceCitsCount(), 2);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->NameSources);
    f->NameSources->List->setCurrentRow(0);
    f->NameSources->DeleteClick();
    // Selected again, because deleting the first citation rebuilds or shortens the list and the
    // second one is now in row 0.
    f->NameSources->List->setCurrentRow(0);
    f->NameSources->DeleteClick();
    EXPECT_EQ(v->SourceCitsCount(), 0);
    EXPECT_FALSE(f->NameList->item(1)->data(NameItemSourcesRole).toBool());
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SourceChanged")));
    // The person's own citations are a separate list and were never touched.
    EXPECT_EQ(p->SourceCitsCount(), 0);

    // A new note is linked to the variant when its editor says OK.
    f->NameNotes->AddClick();
    // The note gets an editor of its own, and the link to the name is made only when that one is
    // confirmed.
    ASSERT_EQ(NoteEditors().size(), 1);
    TEditNoteForm *editor = NoteEditors().first();
    editor->Memo->setPlainText(QStringLiteral("Schreibweise im Taufbuch"));
    editor->OKClick();
    closePending();
    ASSERT_EQ(v->NoteCount(), 1);
    TNote *note = v->Notes().first();
    EXPECT_EQ(f->NameNotes->List->count(), 1);
    EXPECT_EQ(f->NameNotes->List->item(0)->text(), QStringLiteral("Schreibweise im Taufbuch"));
    EXPECT_TRUE(f->NameList->item(1)->data(NameItemNotesRole).toBool());
    // The same note dropped on the base name: used twice, removing it only unlinks it.
    f->NameList->setCurrentRow(0);
    std::unique_ptr<QMimeData> noteDrag(NewRecordDragData(dkNote, note));
    ASSERT_TRUE(DropOnAttachmentLists(noteDrag.get(), {f->NameSources, f->NameNotes}));
    EXPECT_TRUE(p->NameGet(0)->HasNote(note));
    // Counts the confirmation questions, and the hook answers yes to them.
    int asked = 0;
    AttachmentConfirmDeleteNote = [&asked] {
        ++asked;
        return true;
    };
    f->NameNotes->List->setCurrentRow(0);
    f->NameNotes->DeleteClick();
    // The variant still uses the note, so unlinking it from the base name destroys nothing and
    // needs no question.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(tree->Notes.contains(note));
    f->NameList->setCurrentRow(1);
    f->NameNotes->List->setCurrentRow(0);
    f->NameNotes->DeleteClick();
    // This was the last use. The note would be lost, so the question comes and, after the yes, the
    // note leaves the tree.
    EXPECT_EQ(asked, 1);
    // Compares the pointer only. The note itself may be freed by now and must not be read.
    EXPECT_FALSE(tree->Notes.contains(note));
    EXPECT_EQ(v->NoteCount(), 0);
    // A drag of the note freed meanwhile is refused.
    EXPECT_FALSE(DropOnAttachmentLists(noteDrag.get(), {f->NameSources, f->NameNotes}));
    EXPECT_EQ(v->NoteCount(), 0);
}

TEST_F(EditNameTest, NamesButtonOfThePersonEditorOpensTheEditorAndOkReloadsIt)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TIndividual *q = person(QStringLiteral("Anna /Roth/"));
    TIndiForm *indi = OpenIndiForm();
    indi->show();
    // The person editor shows p before its button is pressed, as the button opens the names of the
    // person shown.
    indi->SetIndividual(p, nullptr);
    // One click, no menu in between.
    EXPECT_EQ(indi->EditMainNameButton->menu(), nullptr);
    ASSERT_TRUE(indi->EditMainNameButton->isEnabled());
    indi->EditMainNameButton->click();
    ASSERT_NE(EditNameForm, nullptr);
    // The cast gives the interface part of the form, which is what the shell hands out.
    EXPECT_EQ(main.Window(TShellWindowKind::NameEditor), static_cast<IShellWindow *>(EditNameForm));
    EXPECT_EQ(EditNameForm->EditedRecord(), p);
    EXPECT_TRUE(EditNameForm->isVisible());
    EditNameForm->Lastname->setText(QStringLiteral("Müller"));
    // Selects the new name, so the surname typed next goes there and the first name keeps Müller.
    EditNameForm->ButtonAddNameClick();
    EditNameForm->Lastname->setText(QStringLiteral("Schulz"));
    EXPECT_EQ(p->NameCount(), 2);

    // The shell's notices reach the editor.
    EditNameForm->NameList->setCurrentRow(0);
    auto *source = new TSource(tree);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(source);
    p->NameGet(0)->AddSourceCit(cit);
    // The citation was added behind the editor's back, so its list is out of date until the shell
    // announces the change in the sources.
    main.Window(TShellWindowKind::NameEditor)->Rebuild(rbSources);
    EXPECT_EQ(EditNameForm->NameSources->List->count(), 1);

    // Opening again for another person finishes the open editor first.
    TEditNameForm *first = EditNameForm;
    // Turns null when the form is destroyed, which shows that the first editor is really gone and
    // not just hidden.
    QPointer<TEditNameForm> guard(first);
    EditPersonNames(q);
    EXPECT_NE(EditNameForm, first);
    EXPECT_EQ(EditNameForm->EditedRecord(), q);
    closePending();
    EXPECT_TRUE(guard.isNull());
    // Finishing the first editor also reloaded the person editor, which shows the primary name and
    // not the added Schulz.
    EXPECT_EQ(indi->Lastname->text(), QStringLiteral("Müller"));

    // The person editor has to show q now, so that OK in the name editor has something to reload
    // there.
    indi->SetIndividual(q, nullptr);
    EditNameForm->Lastname->setText(QStringLiteral("Weiss"));
    EditNameForm->OKbuttonClick();
    closePending();
    EXPECT_EQ(EditNameForm, nullptr);
    EXPECT_EQ(indi->Lastname->text(), QStringLiteral("Weiss"));
    EXPECT_EQ(q->GetLastName(), QStringLiteral("Weiss"));
}

TEST_F(EditNameTest, PersonEditorLeftAfterANameChangeKeepsTheChange)
{
    TIndividual *p = person(QStringLiteral("Hans /Meier/"));
    TIndiForm *indi = OpenIndiForm();
    indi->SetIndividual(p, nullptr);
    TEditNameForm *f = open(p);
    f->Lastname->setText(QStringLiteral("Müller"));
    // The name editor is left for the person editor, which then writes back.
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent directly, so the test does not depend on the window system really moving the
    // activation.
    QApplication::sendEvent(f, &deactivate);
    // Writes the person editor's fields into the person. Had they not been refreshed when the name
    // editor was left, the old Meier would overwrite Müller here.
    indi->GetIndividual();
    EXPECT_EQ(p->GetLastName(), QStringLiteral("Müller"));
    EXPECT_EQ(indi->Lastname->text(), QStringLiteral("Müller"));
    // Coming back shows what the person editor changed.
    p->SetLastName(QStringLiteral("Schulz"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(f, &activate);
    // The name editor reads the person again on activation; otherwise its field would still show
    // Müller.
    EXPECT_EQ(f->Lastname->text(), QStringLiteral("Schulz"));
}

TEST_F(EditNameTest, NamesAndVariantsSurviveSaveAndRead)
{
    TIndividual *p = person(QStringLiteral("Karl /Meier/"));
    TName *n = p->NameGet(0);
    n->SetFirstname(QStringLiteral("Karl _Friedrich_"));
    n->SetNamePrefix(QStringLiteral("Dr."));
    n->SetSurnamePrefix(QStringLiteral("von"));
    n->SetNameSuffix(QStringLiteral("jr."));
    p->NameAdd(namMarried, QStringLiteral("/Schulz/"));
    p->NameAdd(namUnspecified, QStringLiteral("Charles /Miller/"));
    TName *alias = p->NameAdd(namAlias, QStringLiteral("Taro /Yamada/"));
    alias->SetCulturalOrder(namLastFirst);
    // One variant for each of the seven romanized and phonetic types, with a call name and
    // non-Latin scripts among them. They go to the alias, the last of the four names, so a variant
    // read back to the wrong base would show.
    const struct {
        TNameCode code;
        const char *name;
    } variants[] = {{romanPinyin, "Tai /Yang/"}, {romanRomaji, "_Taro_ /Yamada/"}, {romanWadegiles, "T /W/"},
                    {romanOther, "X /Y/"},       {phonHangul, "/야마다/"},       {phonKana, "タロウ /ヤマダ/"},
                    {phonOther, "/Jamada/"}};
    for (const auto &v : variants) variant(alias, v.code, QString::fromUtf8(v.name));
    // The second romanized variant, the Romaji one, which gets a title and a citation of its own.
    TName *roman = alias->Romanized().at(1);
    roman->SetNamePrefix(QStringLiteral("Herr"));
    auto *source = new TSource(tree);
    source->title = QStringList{QStringLiteral("Register")};
    source->Abbr = QStringLiteral("Reg.");
    auto *cit = new TSourceCit(tree);
    cit->SetSource(source);
    roman->AddSourceCit(cit);
    auto *note = new TNote({}, tree);
    note->Text = QStringList{QStringLiteral("Lesart")};
    // The first phonetic variant is the Hangul one; the note hangs on it and not on the alias.
    alias->Phonetic().first()->AddNote(note);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.ged"));
    WriteGEDCOMFile(*tree, path, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    TFamTree back;
    // Stops the test if reading fails, as comparing the dumps would then say nothing.
    ASSERT_TRUE(ReadGEDCOMFile(back, path, nullptr, nullptr, false, nullptr));
    // Makes the fixture's tree the current one again before the comparison, whatever reading the
    // second tree has set.
    SetCurrentTree(tree);
    // Compares the dumps of both trees as one text with line breaks, so that a failure points to
    // the lines that differ.
    EXPECT_EQ(zolt::test::TreeDump(back).lines().join(u'\n').toStdString(),
              zolt::test::TreeDump(*tree).lines().join(u'\n').toStdString());
}

} // namespace
