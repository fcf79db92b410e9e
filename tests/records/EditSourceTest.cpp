/*
 * Drives the source editor through its form: a small GEDCOM tree is read, a source is shown with
 * ShowSource or NewSource, fields are set or click handlers are called, and the outcome is checked
 * in the tree's own records. Dialogs that would wait for a user are answered by global hooks,
 * which a test sets and which must be gone before the fixture is. Many checks rest on
 * tree->Touched(), so the mark is cleared after reading and then tells whether the editor wrote
 * something. The later tests turn to the choosers for sources and repositories and to the
 * gathering of citations over a whole tree.
 */
#include "model/TreeFixture.h"

#include "controls/AttachmentLists.h"
#include "common/EnglishTexts.h"
#include "common/SearchFieldKeys.h"
#include "controls/EditDate.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesNote.h"
#include "model/ShellSettings.h"
#include "records/EditSource.h"
#include "records/SourceNewOrSelect.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using zolt::test::TreeTest;

namespace
{

// The numbers expected in the tests come from this text. The first source is cited four times: on
// the first person's name (page 12), on the person (page 3), on the birth (page 7) and on the
// marriage, which gives no page. The second source is cited twice, on the second person and on the
// family, and has neither a repository nor recorded events, so tests of those start from nothing.
// A citation added here shifts the counts in several tests.
const char *kSourceGed = "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @R1@ REPO\n1 NAME Stadtarchiv\n"
                   "0 @S1@ SOUR\n1 TITL Kirchenbuch Bonn\n1 ABBR KB Bonn\n1 REPO @R1@\n"
                   "1 DATA\n2 EVEN BIRT\n3 DATE FROM 1600 TO 1700\n3 PLAC Bonn\n"
                   "0 @S2@ SOUR\n1 TITL Census 1900\n"
                   "0 @I1@ INDI\n1 NAME Hans /Meier/\n2 SOUR @S1@\n3 PAGE 12\n"
                   "1 SEX M\n1 SOUR @S1@\n2 PAGE 3\n"
                   "1 BIRT\n2 DATE 1600\n2 SOUR @S1@\n3 PAGE 7\n3 EVEN BIRT\n3 QUAY 2\n"
                   "1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 SOUR @S2@\n1 FAMS @F1@\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 SOUR @S1@\n1 SOUR @S2@\n"
                   "0 TRLR\n";

// Holds the answers to the editor's questions and the helpers for the tree. s1(), s2() and hans()
// fetch by position on each call, so they depend on the record order in kSourceGed; once the first
// source is deleted, s1() would give the former second one. Keep a pointer from before a deletion
// if the record itself is meant.
class EditSourceTest : public TreeTest
{
protected:
    // The literal texts expected below, such as the window title "Source: KB Bonn", need the
    // English interface.
    zolt::test::EnglishTexts english;
    // Text numbers of the questions asked so far, in order; an empty list shows that nothing was
    // asked.
    QList<int> asked;
    // The reply given to a question; a test sets it to false to try a refusal.
    bool answer = true;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // Answers a question at once, where a dialog would wait for a click. The hook is global
        // but captures the fixture, so it must not outlive it.
        SourcesConfirmHook = [this](int id) {
            asked.append(id);
            return answer;
        };
    }
    void TearDown() override
    {
        // The window goes first, while the hooks still answer and the tree still stands, because
        // closing writes the typed fields into the records.
        closeEditor();
        SourcesConfirmHook = nullptr;
        SelectSourceHook = nullptr;
        SelectRepositoryHook = nullptr;
        EditCallNumberHook = nullptr;
        ChooseCitationTargetsHook = nullptr;
        IndiSelectRunHook = nullptr;
        EventChooserRunHook = nullptr;
        SourceChooserRunHook = nullptr;
        TreeTest::TearDown();
    }
    // Closes the window if there is one and carries out its deletion right away. Deletions put off
    // with deleteLater wait for an event loop, and the tests run none, so they are sent by hand.
    static void closeEditor()
    {
        if (EditSourceForm) EditSourceForm->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The reader takes a path, so the text goes through a file that is removed with the directory
    // when this returns. A failed ASSERT leaves just this helper, not the test that called it.
    void read(const QByteArray &ged)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ged);
        // Closed before reading, so that buffered bytes are in the file when the reader opens it
        // by its path.
        f.close();
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        // Whatever mark the reading left is taken off, so that a later Touched() speaks of the
        // test's own steps.
        tree->ClearModified();
    }
    TSource *s1() { return tree->SOURces.GetItem(0); }
    TSource *s2() { return tree->SOURces.GetItem(1); }
    TIndividual *hans() { return tree->INDIviduals.GetItem(0); }
    // Every citation of the tree that cites s.
    int citationsOf(const TSource *s)
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        ForEachSourceCit(
            tree, [&](TSourceCit *c, auto *, TCitHolder, TEventCode) { n += c->source() == s; });
        return n;
    }
    // A phonetic variant of Hans' name citing the first source on page 13.
    void addPhoneticCitation()
    {
        auto *variant = new TName(tree);
        variant->SetCode(phonOther);
        variant->SetLastname(QStringLiteral("Majer"));
        // The variant hangs below the name and not in the person's own list of names, so a walk
        // over the citations has to go one level deeper to find this one.
        hans()->NameGet(0)->Phonetic().append(variant);
        auto *c = new TSourceCit(tree);
        c->SetSource(s1());
        c->page = QStringLiteral("13");
        variant->AddSourceCit(c);
        // This also wipes the mark of changes a test made just before the call.
        tree->ClearModified();
    }
    static QStringList rows(QListWidget *l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r.append(l->item(i)->text());
        return r;
    }
};

TEST_F(EditSourceTest, CitationListHasEveryHolderOnceSortedByText)
{
    read(kSourceGed);
    // The place comes from the PLAC line in the first source's recorded events. The GEDCOM text
    // puts no citation on a place, so one is added by hand.
    auto *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"));
    auto *placeCit = new TSourceCit(tree);
    placeCit->SetSource(s1());
    bonn->AddSourceCit(placeCit);
    // Comes after the place's citation: its ClearModified covers both additions, and the test ends
    // by checking that the tree is untouched.
    addPhoneticCitation();

    auto *f = ShowSource(s1(), nullptr);
    const QString fam = tree->FAMilies.GetItem(0)->Names();
    // Six rows: the four citations of the file, the place's and the phonetic variant's. A row
    // holds the holder's name, then the part of the record when the citation is not on the record
    // itself, then the page in brackets. The marriage's citation has no page and so no brackets.
    QStringList expected = {QStringLiteral("Bonn"),
                            QStringLiteral("Meier, Hans (3)"),
                            QStringLiteral("Meier, Hans - additional Name (12)"),
                            QStringLiteral("Meier, Hans - additional Name (13)"),
                            QStringLiteral("Meier, Hans - ") + GetText(9100 + evBIRT) +
                                QStringLiteral(" (7)"),
                            fam + QStringLiteral(" - ") + GetText(9100 + evMARR)};
    // The event words and the family's name are looked up at run time, so the order is worked out
    // here, ignoring case, and not written down.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(rows(f->SourceCits), expected);
    EXPECT_EQ(f->RepositoryLabel->text(), QStringLiteral("Stadtarchiv"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Source: KB Bonn"));
    // The first row's citation is selected and shown.
    EXPECT_EQ(f->scit, f->citRefs.first().scit);

    // The other source lists only its own citations: the person's and the family's.
    f = ShowSource(s2(), nullptr);
    EXPECT_EQ(f->SourceCits->count(), 2);
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditSourceTest, EditedFieldsAreWrittenIntoTheSourceAndCitation)
{
    read(kSourceGed);
    // Handing this citation to ShowSource makes the window open on it and not on the first row.
    // The file gives it page 7, QUAY 2 and EVEN BIRT, which the next checks find in the fields.
    TSourceCit *birthCit = hans()->FindPrimary(evBIRT)->SourceCit(0);
    auto *f = ShowSource(s1(), birthCit);
    EXPECT_EQ(f->Page->text(), QStringLiteral("7"));
    EXPECT_EQ(f->Quality->checkedId(), 2);
    EXPECT_EQ(f->CitEventCode->currentData().toInt(), int(evBIRT));

    // Nothing typed: nothing written, the tree stays unmodified.
    f->GetData();
    EXPECT_FALSE(tree->Touched());

    // The line break matters: the title is stored as a list of lines, so this one becomes two
    // entries.
    f->Title->setPlainText(QStringLiteral("Kirchenbuch\nBonn"));
    f->Author->setPlainText(QStringLiteral("Pfarrer"));
    f->Agency->setText(QStringLiteral("Pfarramt"));
    f->Page->setText(QStringLiteral("8"));
    f->CitText->setPlainText(QStringLiteral("getauft"));
    // The buttons are fetched by their id, and the id is the quality value itself, so checking
    // button 3 has to end as Quality 3.
    f->Quality->button(3)->setChecked(true);
    f->RecordingDate->setText(QStringLiteral("1 JAN 1601"));
    // No GetData call follows the typing, so closing alone has to write both the source and the
    // citation.
    f->close();
    EXPECT_EQ(s1()->title, QStringList({QStringLiteral("Kirchenbuch"), QStringLiteral("Bonn")}));
    EXPECT_EQ(s1()->Author, QStringList{QStringLiteral("Pfarrer")});
    EXPECT_EQ(s1()->DataAgency, QStringLiteral("Pfarramt"));
    EXPECT_EQ(birthCit->page, QStringLiteral("8"));
    EXPECT_EQ(birthCit->Text, QStringList{QStringLiteral("getauft")});
    EXPECT_EQ(birthCit->Quality, 3);
    EXPECT_EQ(birthCit->recordingdate().GetGEDstr(), QByteArray("1 JAN 1601"));
    EXPECT_TRUE(tree->Touched());
}

// An empty abbreviation shows the first title line; it is stored with a change of
// the source, and looking at the source changes nothing.
TEST_F(EditSourceTest, EmptyAbbreviationTakesTheFirstTitleLine)
{
    read(kSourceGed);
    // Emptied in the record, so that the case holds whatever the reader stored for a source
    // without an ABBR line.
    s2()->Abbr.clear();
    auto *f = ShowSource(s2(), nullptr);
    EXPECT_EQ(f->Abbreviation->text(), QStringLiteral("Census 1900"));
    f->close();
    // Carries out a pending deletion of the first window before the source is shown again.
    closeEditor();
    // QString compares null and empty as equal, so either form of an empty abbreviation passes.
    EXPECT_EQ(s2()->Abbr, QString());
    EXPECT_FALSE(tree->Touched());
    f = ShowSource(s2(), nullptr);
    // The change is made in another field on purpose of the rule: the title line shown as
    // abbreviation has to be stored along with it, though nobody typed it.
    f->Author->setPlainText(QStringLiteral("Amt"));
    f->close();
    EXPECT_EQ(s2()->Abbr, QStringLiteral("Census 1900"));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, NewSourceIsMadeOnlyWhenSomethingWasTyped)
{
    read(kSourceGed);
    // Opened and closed with nothing typed: the file's two sources remain the only ones and the
    // tree stays unmarked.
    NewSource()->close();
    EXPECT_EQ(tree->SOURces.Count(), 2);
    EXPECT_FALSE(tree->Touched());

    auto *f = NewSource();
    f->Title->setPlainText(QStringLiteral("Standesamt"));
    f->close();
    // ASSERT and not EXPECT, because the next line reads the third entry, which exists just when
    // the source was made.
    ASSERT_EQ(tree->SOURces.Count(), 3);
    EXPECT_EQ(tree->SOURces.GetItem(2)->title, QStringList{QStringLiteral("Standesamt")});
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, DeletingSelectedCitationsAsksOnceAndRemovesThemFromTheirRecords)
{
    read(kSourceGed);
    addPhoneticCitation();
    auto *f = ShowSource(s1(), nullptr);
    // Counts citation objects and not list rows, so that a citation taken off the list but kept in
    // memory would be noticed.
    const int live = LiveSourceCitCount();
    // The phonetic variant's and the event's citation.
    for (int i = 0; i < f->SourceCits->count(); ++i) {
        const QString t = f->SourceCits->item(i)->text();
        f->SourceCits->item(i)->setSelected(t.contains(QStringLiteral("(13)")) ||
                                            t.contains(QStringLiteral("(7)")));
    }
    // After the refusal the same two rows must still be selected, since the second click relies on
    // them.
    answer = false;
    f->DeleteCitationsClick();
    EXPECT_EQ(asked, QList<int>{8514});
    EXPECT_EQ(LiveSourceCitCount(), live);

    answer = true;
    f->DeleteCitationsClick();
    // Two clicks, two questions: the question is put once per click, though two citations are
    // selected.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(LiveSourceCitCount(), live - 2);
    EXPECT_EQ(hans()->FindPrimary(evBIRT)->SourceCitsCount(), 0);
    EXPECT_EQ(hans()->NameGet(0)->Phonetic().first()->SourceCitsCount(), 0);
    // The file's four citations and the variant's make five; two of them are gone.
    EXPECT_EQ(f->SourceCits->count(), 3);
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, MovedCitationLeavesTheListAndCitesTheOtherSource)
{
    read(kSourceGed);
    TSourceCit *own = hans()->SourceCit(0);
    auto *f = ShowSource(s1(), own);
    // Takes the place of the source chooser and names the second source as the one to cite.
    SelectSourceHook = [this](QWidget *) { return s2(); };
    f->MoveCitationClick();
    EXPECT_EQ(own->source(), s2());
    // Four citations of the first source become three, and the two of the second become three, so
    // the citation was moved and not copied.
    EXPECT_EQ(f->SourceCits->count(), 3);
    EXPECT_EQ(citationsOf(s2()), 3);
}

TEST_F(EditSourceTest, CitationEventListOffersRecordedKindsAndItsOwn)
{
    read(kSourceGed);
    TSourceCit *own = hans()->SourceCit(0);
    // The source records births alone, so evDEAT can be on offer just because the citation carries
    // it. Together with the blank row this makes three codes.
    own->eventcode = evDEAT;
    auto *f = ShowSource(s1(), own);
    QList<int> codes;
    for (int i = 0; i < f->CitEventCode->count(); ++i)
        codes.append(f->CitEventCode->itemData(i).toInt());
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, QList<int>({int(evNONE), int(evBIRT), int(evDEAT)}));
    EXPECT_TRUE(f->Role->isEnabled());

    // Choosing the blank row takes the kind away and disables the role.
    f->CitEventCode->setCurrentIndex(f->CitEventCode->findData(int(evNONE)));
    // Called by hand, since Qt sends a combo box's activated signal for a user's choice and not
    // for setCurrentIndex.
    f->EventCodeActivated();
    EXPECT_EQ(own->eventcode, evNONE);
    EXPECT_FALSE(f->Role->isEnabled());
}

TEST_F(EditSourceTest, RoleOtherShowsItsTextAndTheEmptyRowClearsIt)
{
    read(kSourceGed);
    TSourceCit *birth = hans()->FindPrimary(evBIRT)->SourceCit(0);
    auto *f = ShowSource(s1(), birth);
    // Found by its text, because the code would not be enough: the empty first row stores scrOther
    // too, as the last checks show.
    const int other = f->Role->findText(GetText(9200));
    f->Role->setCurrentIndex(other);
    f->RoleActivated();
    EXPECT_FALSE(f->RoleText->isHidden());
    f->RoleText->setText(QStringLiteral("Pate"));
    // setText does not send Qt's textEdited signal, so the handler is called directly.
    f->RoleTextEdited();
    EXPECT_EQ(birth->rolestring(), QStringLiteral("Pate"));
    f->Role->setCurrentIndex(f->Role->findData(int(scrFATH)));
    f->RoleActivated();
    EXPECT_EQ(birth->role, scrFATH);
    EXPECT_TRUE(f->RoleText->isHidden());
    f->Role->setCurrentIndex(0);
    f->RoleActivated();
    // No role is stored as scrOther with an empty text. The code and the text therefore have to be
    // read together: scrOther with "Pate" is a role, scrOther alone is none.
    EXPECT_EQ(birth->role, scrOther);
    EXPECT_TRUE(birth->rolestring().isEmpty());
}

TEST_F(EditSourceTest, RecordedEventsTypedAreOtherEventsAndKindlessOnesGoAtClose)
{
    read(kSourceGed);
    auto *f = ShowSource(s2(), nullptr);
    f->AddRecordedEventClick();
    // Column 0 holds the place and column 2 the period. Setting the cell's text is enough to reach
    // the record; no handler is called and the window stays open.
    f->RecordedEvents->item(0, 0)->setText(QStringLiteral("Köln"));
    ASSERT_EQ(s2()->DataEvents.Count(), 1);
    // The row was given no kind, yet it is stored as evEVEN and not as evNONE, which is why it is
    // still there after the close below.
    EXPECT_EQ(s2()->DataEvents.first()->eventcode, evEVEN);
    EXPECT_EQ(s2()->DataEvents.first()->place.name, QStringLiteral("Köln"));
    f->RecordedEvents->item(0, 2)->setText(QStringLiteral("1900"));
    EXPECT_EQ(s2()->DataEvents.first()->dateperiod.GetGEDstr(), QByteArray("1900"));
    // The period's button edits it in the time range dialog.
    f->RecordedEvents->setCurrentCell(0, 2);
    QString offered;
    // Runs in place of the dialog's own loop: it notes the date offered, types another and presses
    // OK. The button's click sets the result that is handed back.
    EditDateRunHook = [&](TEditDateForm *d) {
        offered = d->Edit1->text();
        d->Edit1->setText(QStringLiteral("1850"));
        QTest::mouseClick(d->OKButton, Qt::LeftButton);
        return d->mymodal;
    };
    f->RecordedEventButtonClick();
    // Cleared here because the hook refers to the local variable offered and TearDown does not
    // reset this hook.
    EditDateRunHook = nullptr;
    EXPECT_EQ(offered, QStringLiteral("1900"));
    EXPECT_EQ(s2()->DataEvents.first()->dateperiod.GetGEDstr(), QByteArray("1850"));

    // A row left without a kind (code 0) does not survive the window.
    f->AddRecordedEventClick();
    f->RecordedEvents->item(1, 0)->setText(QStringLiteral("Bonn"));
    // Set in the record directly, since a row typed into the table becomes evEVEN, as the first
    // one did.
    s2()->DataEvents.at(1)->eventcode = evNONE;
    f->close();
    // Two rows went in; the kindless second one is dropped and the first stays.
    EXPECT_EQ(s2()->DataEvents.Count(), 1);
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, RepositoryAndCallNumbers)
{
    read(kSourceGed);
    auto *f = ShowSource(s2(), nullptr);
    EXPECT_EQ(f->RepositoryLabel->text(), GetText(5132));
    EXPECT_FALSE(f->RemoveRepository->isEnabled());
    EXPECT_TRUE(f->CallNumbersButton->isHidden());

    SelectRepositoryHook = [this](QWidget *) { return tree->REPOsitories.GetItem(0); };
    f->AddRepositoryClick();
    EXPECT_EQ(s2()->Repository, tree->REPOsitories.GetItem(0));
    EXPECT_FALSE(f->CallNumbersButton->isHidden());
    // The button depends on the repository, the list on there being a call number. After this step
    // the first shows and the second does not.
    EXPECT_TRUE(f->CallNumbers->isHidden());

    // The hook fills in both values through its references; true means the dialog was accepted.
    EditCallNumberHook = [](QWidget *, QString &number, int &type) {
        number = QStringLiteral("A 12");
        type = smtBook;
        return true;
    };
    f->AddCallNumberClick();
    // The call numbers hang on a pointer that can be null, so it is checked before it is followed.
    ASSERT_NE(s2()->CallNumbers, nullptr);
    ASSERT_EQ(s2()->CallNumbers->Count(), 1);
    EXPECT_EQ(s2()->CallNumbers->first()->number, QStringLiteral("A 12"));
    // A row is the word for the medium type, looked up at 9300 plus its code, followed by the
    // number.
    EXPECT_EQ(rows(f->CallNumbers), QStringList{GetText(9300 + smtBook) + QStringLiteral(" A 12")});
    EXPECT_FALSE(f->CallNumbers->isHidden());

    f->RemoveRepositoryClick();
    EXPECT_EQ(s2()->Repository, nullptr);
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, AddedCitationsGoToTheChosenRecords)
{
    read(kSourceGed);
    auto *f = ShowSource(s2(), nullptr);
    // Replaces the whole choice of targets, so neither the person chooser nor the event chooser
    // comes up. The next test leaves this hook unset to go through both.
    ChooseCitationTargetsHook = [this](QWidget *) {
        return QList<TRecordWithMMandNotesAndSources *>{hans()};
    };
    f->AddCitationsClick();
    EXPECT_TRUE(hans()->HasSource(s2()));
    // The second source's two citations and the new one on the person.
    EXPECT_EQ(f->SourceCits->count(), 3);
    EXPECT_EQ(f->scit->source(), s2());
}

TEST_F(EditSourceTest, AddedCitationsGoToTheEventsChosenForEachPerson)
{
    read(kSourceGed);
    auto *f = ShowSource(s2(), nullptr);
    TIndividual *anna = tree->INDIviduals.GetItem(1);
    // First of two scripted dialogs: both persons are picked here, and the event chooser then asks
    // about their events.
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *chooser) {
        chooser->selected = {hans(), anna};
        return int(QDialog::Accepted);
    };
    // Hans: his birth; Anna: a new residence.
    TEvent *birth = hans()->FindPrimary(evBIRT);
    // Serves both persons with one function and tells them apart by the owner the chooser
    // currently shows. For the first it ticks the existing birth and selects; for the second it
    // picks a kind and creates an event.
    EventChooserRunHook = [&](TEventNewOrSelectForm &c) {
        if (c.OwnerList->currentData().value<void *>() == hans()) {
            for (int i = 0; i < c.CheckList->count(); ++i)
                if (TEventNewOrSelectForm::RowRecord(c.CheckList->item(i)) == birth)
                    c.CheckList->item(i)->setCheckState(Qt::Checked);
            c.SelectClick();
        } else {
            c.CodeList->setCurrentIndex(c.CodeList->findData(int(evRESI)));
            c.CreateClick();
        }
        return c.result();
    };
    f->AddCitationsClick();
    // Both hooks refer to locals of this test, so they are cleared as soon as the click has
    // returned.
    IndiSelectRunHook = nullptr;
    EventChooserRunHook = nullptr;
    EXPECT_TRUE(birth->HasSource(s2()));
    // HasSource looks at a record's own citations, so one on the birth does not count for the
    // person. This shows that the citation went to the event alone.
    EXPECT_FALSE(hans()->HasSource(s2()));
    const TEvent *resi = anna->FindPrimary(evRESI);
    ASSERT_NE(resi, nullptr);
    EXPECT_TRUE(resi->HasSource(s2()));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditSourceTest, DeletingASourceTakesEveryCitationAlong)
{
    read(kSourceGed);
    addPhoneticCitation();
    // The window is open on the source while it is deleted, so the deletion also has to close it
    // and leave EditSourceForm null.
    ShowSource(s1(), nullptr);
    const int live = LiveSourceCitCount();
    // Kept in a variable, because s1() names another source once this one is gone.
    TSource *gone = s1();
    DeleteSourceWithCitations(gone);
    EXPECT_EQ(EditSourceForm, nullptr);
    EXPECT_EQ(tree->SOURces.Count(), 1);
    // Four citations from the file and the one on the phonetic variant.
    EXPECT_EQ(LiveSourceCitCount(), live - 5);
    int orphans = 0;
    ForEachSourceCit(tree, [&](TSourceCit *c, auto *, TCitHolder, TEventCode) {
        // A citation without a source would be one that stayed behind in its record when the
        // source went.
        orphans += c->source() == nullptr;
    });
    EXPECT_EQ(orphans, 0);
}

TEST_F(EditSourceTest, ChoosersReturnExistingOrNewRecords)
{
    read(kSourceGed);
    // The hook receives a plain QDialog. The cast is right because SelectSourceDialog below is
    // what runs it; the repository chooser gets a hook of its own.
    SourceChooserRunHook = [](QDialog *d) {
        auto *f = static_cast<TSourceNewOrSelectForm *>(d);
        EXPECT_EQ(f->List->count(), 2);
        f->TitleEdit->setText(QString());
        f->CreateClick();
        return d->result();
    };
    TSource *made = SelectSourceDialog(nullptr);
    ASSERT_NE(made, nullptr);
    // An empty title is accepted and stored as one empty line, not as an empty list.
    EXPECT_EQ(made->title, QStringList{QString()});
    EXPECT_TRUE(made->Abbr.isEmpty());
    EXPECT_EQ(tree->SOURces.Count(), 3);

    // Nothing adds the record to a list here: constructing it with the tree is enough for the
    // chooser to offer it.
    auto *nameless = new TRepository(tree);
    Q_UNUSED(nameless);
    SourceChooserRunHook = [](QDialog *d) {
        auto *f = static_cast<TRepoNewOrSelectForm *>(d);
        QStringList texts;
        for (int i = 0; i < f->List->count(); ++i)
            texts.append(f->List->item(i)->text());
        // The repository without a name is listed with a text of its own, so it can still be
        // picked, by row 1.
        EXPECT_EQ(texts, QStringList({QStringLiteral("Stadtarchiv"), GetText(5133)}));
        f->List->setCurrentRow(1);
        f->SelectClick();
        return d->result();
    };
    EXPECT_EQ(SelectRepositoryDialog(nullptr), nameless);
}

// Up, Down and the page keys in a chooser's name field move the list's selection
// while the typing stays in the field; Enter then takes the row they reached, and
// after further typing makes a new record of the typed name again.
TEST_F(EditSourceTest, ChooserFieldKeysChooseTheRowTheyReach)
{
    // The file order differs from the alphabetical order of the rows: repositories come as C, A, B
    // and sources as B, C, A. Row 1 is "Archive B", the third in the file, so mixing up a row
    // number with a tree index would show.
    read("0 HEAD\n1 CHAR UTF-8\n0 @R1@ REPO\n1 NAME Archive C\n0 @R2@ REPO\n1 NAME Archive A\n"
         "0 @R3@ REPO\n1 NAME Archive B\n0 @S1@ SOUR\n1 TITL Book B\n0 @S2@ SOUR\n1 TITL Book C\n"
         "0 @S3@ SOUR\n1 TITL Book A\n0 TRLR\n");
    using zolt::test::Keys;
    // Traced over three rows: Down reaches row 1; Down, Down, Up goes to 2 and back to 1; Up stays
    // at row 0; PageDown goes to the last row, 2. In the final case the "x" typed after Down gives
    // up the row, and a record named "Newx" is made.
    const struct {
        Keys keys;
        const char *more; // typed after the keys
        int row;          // of the record taken; -1: a new one of the typed name
    } cases[] = {
        {{}, "", -1},
        {{Qt::Key_Down}, "", 1},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "", 1},
        {{Qt::Key_Up}, "", 0},
        {{Qt::Key_PageDown}, "", 2},
        {{Qt::Key_PageDown, Qt::Key_PageUp}, "", 0},
        {{Qt::Key_Down}, "x", -1},
    };
    // Both choosers run through the same cases. The results travel as TRecord pointers, and nameOf
    // casts back to the type its own run function returned.
    const struct {
        const char *name;
        std::function<TRecord *()> run;
        std::function<QString(TRecord *)> nameOf;
        QStringList rows;
    } choosers[] = {
        {"sources", [] { return static_cast<TRecord *>(SelectSourceDialog(nullptr)); },
         [](TRecord *r) { return static_cast<TSource *>(r)->Name(); }, {"Book A", "Book B", "Book C"}},
        {"repositories", [] { return static_cast<TRecord *>(SelectRepositoryDialog(nullptr)); },
         [](TRecord *r) { return static_cast<TRepository *>(r)->name; }, {"Archive A", "Archive B", "Archive C"}},
    };
    for (const auto &chooser : choosers)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(chooser.name) + ", " + zolt::test::keyNames(c.keys) + ", then " + c.more);
            QStringList listed;
            SourceChooserRunHook = [&](QDialog *d) {
                // Keyboard focus works on a shown dialog, and both the keys and the focusWidget()
                // check depend on it.
                d->show();
                auto *list = d->findChild<QListWidget *>(QStringLiteral("List"));
                auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit"));
                for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
                edit->setFocus();
                QTest::keyClicks(edit, QStringLiteral("New"));
                zolt::test::press(edit, c.keys);
                EXPECT_EQ(d->focusWidget(), edit);
                QTest::keyClicks(edit, QLatin1String(c.more));
                QTest::keyClick(edit, Qt::Key_Return);
                return d->result();
            };
            // Taken before the run, so that picking an existing row can be shown to create nothing
            // in either list.
            const int sources = tree->SOURces.Count(), repositories = tree->REPOsitories.Count();
            TRecord *taken = chooser.run();
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(listed, chooser.rows);
            if (c.row >= 0) {
                EXPECT_EQ(chooser.nameOf(taken), chooser.rows.at(c.row));
                EXPECT_EQ(tree->SOURces.Count(), sources);
                EXPECT_EQ(tree->REPOsitories.Count(), repositories);
            } else {
                EXPECT_EQ(chooser.nameOf(taken), QStringLiteral("New") + QLatin1String(c.more));
                // Removes the record just made, so that the next case finds the same three rows
                // again.
                delete taken;
            }
        }
}

TEST_F(EditSourceTest, RemovingNotesAndMediaOfTheSourceAndCitation)
{
    read(kSourceGed);
    auto *medium = new TMultimedia({}, tree);
    medium->filename = QStringLiteral("kb.jpg");
    s1()->AddMedium(medium);
    auto *shared = new TMultimedia({}, tree);
    shared->filename = QStringLiteral("shared.jpg");
    TSourceCit *own = hans()->SourceCit(0);
    own->AddMedium(shared);
    // The medium now has two holders, the citation and the person, which decides below that it
    // stays in the tree.
    hans()->AddMedium(shared);
    auto *note = new TNote({}, tree);
    note->Text = {QStringLiteral("Randnotiz")};
    own->AddNote(note);
    auto *f = ShowSource(s1(), own);
    ASSERT_EQ(f->SourceMedia->List->count(), 1);
    ASSERT_EQ(f->CitMedia->List->count(), 1);
    ASSERT_EQ(f->CitNotes->List->count(), 1);

    // The only holder lets go: the medium is freed without a question.
    f->SourceMedia->List->setCurrentRow(0);
    f->SourceMedia->DeleteClick();
    // Two media were made; the one held by the source alone is gone from the tree, not just from
    // the list.
    EXPECT_EQ(tree->Multimedias.Count(), 1);
    EXPECT_EQ(f->SourceMedia->List->count(), 0);
    // The person still shows the other medium: it stays.
    f->CitMedia->List->setCurrentRow(0);
    f->CitMedia->DeleteClick();
    EXPECT_TRUE(tree->Multimedias.contains(shared));
    EXPECT_EQ(own->MediaCount(), 0);
    EXPECT_TRUE(asked.isEmpty());

    // A note nobody else uses goes after Yes.
    f->CitNotes->List->setCurrentRow(0);
    f->CitNotes->DeleteClick();
    EXPECT_EQ(asked, QList<int>{8506});
    EXPECT_FALSE(tree->Notes.contains(note));
    EXPECT_EQ(f->CitNotes->List->count(), 0);
    EXPECT_TRUE(tree->Touched());
}


// The gathered citations are those of the walk, in its order, for a small tree and for
// one large enough to be walked in parts on several threads.
TEST_F(EditSourceTest, CollectedCitationsFollowTheWalkInOrder)
{
    auto walked = [this] {
        std::vector<std::pair<const TSource *, const void *>> w;
        ForEachSourceCit(tree, [&](TSourceCit *c, TRecordWithMMandNotesAndSources *owner, TCitHolder, TEventCode) {
            // Citations without a source are left out of the comparison, as they are not uses of a
            // source.
            if (c->source()) w.push_back({c->source(), owner});
        });
        return w;
    };
    // Same pairs, same order: the vectors compare entry by entry, so a result with its parts
    // joined in the wrong order fails.
    auto collected = [this] {
        std::vector<std::pair<const TSource *, const void *>> c;
        for (const TCitationUse &use : CollectCitationUses(tree)) c.push_back({use.source, use.owner});
        return c;
    };
    read(kSourceGed);
    addPhoneticCitation();
    EXPECT_EQ(collected(), walked());
    // The file's six citations and the phonetic variant's.
    EXPECT_EQ(collected().size(), 7u);

    // Citations on the person, its name and its events by turns, a family for every
    // two persons citing the other source on its marriage.
    QByteArray big = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL A\n0 @S2@ SOUR\n1 TITL B\n";
    const int persons = 16000;
    for (int i = 1; i <= persons; ++i) {
        big += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME P" + QByteArray::number(i) + " /X/\n";
        // One citation per person, placed by i % 3. Person 1 cites the first source on the name,
        // person 2 the second on the birth, person 3 the second on the record itself (3 % 2 + 1 =
        // 2) and person 6 the first (6 % 2 + 1 = 1).
        if (i % 3 == 1) big += "2 SOUR @S1@\n";
        big += "1 BIRT\n2 DATE 1900\n";
        if (i % 3 == 2) big += "2 SOUR @S2@\n";
        if (i % 3 == 0) big += "1 SOUR @S" + QByteArray::number(i % 2 + 1) + "@\n";
        // Rounds up in pairs: persons 1 and 2 go to family 1, persons 3 and 4 to family 2. The
        // loop over the families names the same pairs as 2f - 1 and 2f.
        big += "1 FAMS @F" + QByteArray::number((i + 1) / 2) + "@\n";
    }
    for (int f = 1; f <= persons / 2; ++f)
        big += "0 @F" + QByteArray::number(f) + "@ FAM\n1 HUSB @I" + QByteArray::number(2 * f - 1) + "@\n1 WIFE @I" +
               QByteArray::number(2 * f) + "@\n1 MARR\n2 SOUR @S2@\n";
    big += "0 TRLR\n";
    // The big file goes into a fresh tree that is also made the current one, so that the small
    // tree's records do not mix into the counts.
    delete tree;
    tree = new TFamTree;
    SetCurrentTree(tree);
    read(big);
    ASSERT_EQ(tree->INDIviduals.Count(), persons);
    const auto expected = walked();
    // 16000 from the persons and 8000 from the marriages, 24000 in all.
    EXPECT_EQ(expected.size(), size_t(persons + persons / 2));
    EXPECT_EQ(collected(), expected);
    // In parts, as the sources window gathers them on opening.
    TCitationUseCollector collector(tree);
    // Starts at 1 because the call that ends the loop by answering true is not counted in its
    // body.
    int steps = 1;
    while (!collector.Step(0)) ++steps;
    EXPECT_GT(steps, 10);
    EXPECT_EQ(collector.Percent(), 100);
    std::vector<std::pair<const TSource *, const void *>> inParts;
    for (const TCitationUse &use : collector.uses) inParts.push_back({use.source, use.owner});
    EXPECT_EQ(inParts, expected);
}

} // namespace
