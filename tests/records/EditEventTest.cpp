/*
 * Drives the event editor as a user would: it opens the form on an event, types into its fields,
 * closes it and then looks at the event, the tree and its modified flag. Most tests start from a
 * small GEDCOM text read into the tree. Closing the form, or opening it on another event, is what
 * saves, and a new event joins its owner only then. The form, the person editor and the hooks for
 * links, messages and the date dialog are globals, so the fixture clears them after each test.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "common/MonthWordDateCases.h"
#include "common/TypedDateCases.h"
#include "controls/EditDate.h"
#include "controls/EventCompletion.h"
#include "controls/EventNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/TreeDump.h"
#include "model/GEDCOMclassesAge.h"
#include "model/ShellSettings.h"
#include "model/TempleFile.h"
#include "people/Indi.h"
#include "records/EditEvent.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using zolt::test::TreeTest;

namespace
{

// The tests lean on details here: Hans's exact birth date feeds the age hints, the residence has
// one phone more than the three the editor shows, and ZZQQ is a temple code missing from the list
// of temples. Hans comes first, so he is item 0 of the individuals.
const char *kEventGed = "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n"
                   "1 BIRT\n2 DATE 12 MAR 1600\n2 PLAC Köln\n"
                   "1 DEAT\n2 DATE ABT 1660\n2 PLAC Bonn\n2 AGE < 60y 2m\n2 CAUS Fieber\n2 AGNC Stadt\n"
                   "2 ADDR Markt 1\n3 CONT 53111 Bonn\n2 RESN confidential\n"
                   "1 EVEN Schöffe\n2 TYPE Amt\n2 DATE (im Winter)\n"
                   "1 OCCU Bäcker\n"
                   "1 RESI\n2 DATE 1650\n2 PHON 1\n2 PHON 2\n2 PHON 3\n2 PHON 4\n2 EMAIL a@b.de\n2 WWW www.x.de\n"
                   "1 BAPL\n2 DATE 1900\n2 TEMP SLAKE\n"
                   "1 ENDL\n2 TEMP ZZQQ\n"
                   "1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN 1605\n1 FAMS @F1@\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
                   "1 MARR\n2 DATE 1625\n2 PLAC Bonn\n2 HUSB\n3 AGE 25y\n2 WIFE\n3 AGE > 19y\n"
                   "0 TRLR\n";

// Replaces what the editor would reach outside itself: windows come from the fake main window,
// while links and messages are collected in lists for the tests to count.
class EditEventTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    // The person editor's detail buttons and "go to person" reach each other through it.
    TFakeMainWindow main;
    QList<QUrl> opened;
    QStringList messages;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        main.Factory = [](TShellWindowKind kind) -> IShellWindow * {
            return kind == TShellWindowKind::PersonEditor ? OpenIndiForm() : nullptr;
        };
        main.Find = [](TShellWindowKind kind) -> IShellWindow * {
            return kind == TShellWindowKind::PersonEditor ? IndiForm : nullptr;
        };
        main.EventEditor = ShowEventEditor;
        EditEventOpenUrl = [this](const QUrl &u) {
            opened.append(u);
            return true;
        };
        EditEventMessage = [this](const QString &t) { messages.append(t); };
    }
    void TearDown() override
    {
        // The editor goes first, while tree and hooks still exist, because closing it may save
        // into an event.
        closeEditor();
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Runs deletions that closing has queued; left waiting, they would happen after the tree
        // is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EditEventOpenUrl = nullptr;
        EditEventMessage = nullptr;
        EditDateRunHook = nullptr;
        TreeTest::TearDown();
    }
    static void closeEditor()
    {
        // close() saves and queues the deletion of the form. A test runs no event loop that would
        // carry it out, so it is forced here, after which EditEventForm is null and the next
        // opening makes a new form.
        if (EditEventForm) EditEventForm->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Goes through a real file because the reader takes a path. The file is closed first so that
    // its bytes are written out, and the modified flag is cleared so that Touched() later reports
    // the test's changes alone. A failed ASSERT leaves this function, not the calling test.
    void read(const QByteArray &ged)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ged);
        f.close();
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        tree->ClearModified();
    }
    TIndividual *hans() { return tree->INDIviduals.GetItem(0); }
    TFamily *fam() { return tree->FAMilies.GetItem(0); }
    // Edits an event the owner already has. An editor still open is closed, and so saved, by the
    // call, and pointers to the old form must not be relied on afterwards.
    TEditEventForm *open(TRecordWithEvents *owner, TEventCode code, bool allowCodeChange = false)
    {
        TEvent *ev = owner->FindPrimary(code);
        EXPECT_NE(ev, nullptr);
        ShowEventEditor(ev, allowCodeChange, QStringLiteral("Owner"), owner, false);
        return EditEventForm;
    }
    // The last argument marks the event as new: it is held by the editor, outside the owner's
    // events, until closing either adds it or, left empty, frees it.
    TEditEventForm *openNew(TRecordWithEvents *owner, TEventCode code)
    {
        TEvent *ev = NewEventOf(owner, code);
        ShowEventEditor(ev, true, QStringLiteral("Owner"), owner, true);
        return EditEventForm;
    }
    static QList<int> kinds(TEditEventForm *f)
    {
        QList<int> codes;
        for (int i = 0; i < f->EventCode->count(); ++i) codes.append(f->EventCode->itemData(i).toInt());
        return codes;
    }
    // setText does not send textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to make the editor see a user's change.
    static void edit(QLineEdit *e, const QString &text)
    {
        e->setText(text);
        emit e->textEdited(text);
    }
};

TEST_F(EditEventTest, KindListFollowsOwnerAndLdsSetting)
{
    read(kEventGed);
    LDSSupport = false;
    auto *f = open(hans(), evBIRT, true);
    QList<int> k = kinds(f);
    EXPECT_TRUE(k.contains(evEVEN) && k.contains(evCENS) && k.contains(evADOP) && k.contains(evTITL));
    EXPECT_FALSE(k.contains(evBAPL));
    EXPECT_FALSE(k.contains(evMARR));
    EXPECT_EQ(f->EventCode->currentData().toInt(), int(evBIRT));
    EXPECT_TRUE(f->EventCode->isEnabled());
    // Sorted by text.
    for (int i = 1; i < f->EventCode->count(); ++i)
        EXPECT_LE(QString::localeAwareCompare(f->EventCode->itemText(i - 1), f->EventCode->itemText(i)), 0);

    // With the setting off an event of an LDS code still lists its own code.
    f = open(hans(), evBAPL);
    k = kinds(f);
    EXPECT_TRUE(k.contains(evBAPL));
    EXPECT_FALSE(k.contains(evENDL));
    EXPECT_EQ(f->EventCode->currentData().toInt(), int(evBAPL));
    EXPECT_FALSE(f->EventCode->isEnabled());

    LDSSupport = true;
    f = open(fam(), evMARR);
    k = kinds(f);
    EXPECT_TRUE(k.contains(evRESI) && k.contains(evMARR) && k.contains(evSLGS) && k.contains(evANUL));
    EXPECT_FALSE(k.contains(evBIRT) || k.contains(evBAPL));

    // A family code on a person gets its own item and is kept.
    closeEditor();
    TEvent *odd = addEvent(hans(), evDIV, 1700);
    // Adding the event may mark the tree as modified; cleared, the flag tells whether opening and
    // closing alone did.
    tree->ClearModified();
    ShowEventEditor(odd, true, QStringLiteral("x"), hans(), false);
    EXPECT_EQ(EditEventForm->EventCode->currentData().toInt(), int(evDIV));
    closeEditor();
    // Had the box fallen back to another item, closing could have stored that code over evDIV.
    EXPECT_EQ(odd->code, evDIV);
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditEventTest, FieldLayoutPerKind)
{
    read(kEventGed);
    struct Case {
        bool family;
        TEventCode code;
        // Each flag says whether its field is shown. cause stands for the address as well, which
        // comes and goes with it, and fonweb for a whole tab. evBAPL, for example, shows the first
        // age and the temple but neither agency nor cause, and age2 is true in family rows alone.
        bool type, age1, age2, temple, agency, cause, fonweb;
    };
    const Case cases[] = {
        {false, evBIRT, false, false, false, false, true, true, false},
        {false, evDEAT, false, true, false, false, true, true, false},
        {false, evEVEN, true, true, false, false, true, true, false},
        {false, evOCCU, true, true, false, false, true, true, false},
        {false, evRESI, true, false, false, false, false, true, true},
        {false, evBAPL, false, true, false, true, false, false, false},
        {true, evMARR, true, true, true, false, true, true, false},
        {true, evDIV, false, true, true, false, true, true, false},
        {true, evRESI, true, false, false, false, false, true, true},
        {true, evSLGS, false, true, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.code));
        auto *f = openNew(c.family ? static_cast<TRecordWithEvents *>(fam()) : hans(), c.code);
        // isHidden() tells whether the field itself was hidden. isVisible() would also be false
        // for a shown field on a tab that is not in front.
        EXPECT_EQ(!f->EventType->isHidden(), c.type);
        EXPECT_EQ(!f->Age1.Row->isHidden(), c.age1);
        EXPECT_EQ(!f->Age1.Label->isHidden(), c.age1);
        EXPECT_EQ(!f->Age2.Row->isHidden(), c.age2);
        EXPECT_EQ(!f->LDSTemple->isHidden(), c.temple);
        EXPECT_EQ(!f->Agency->isHidden(), c.agency);
        EXPECT_EQ(!f->Cause->isHidden(), c.cause);
        EXPECT_EQ(!f->Address->isHidden(), c.cause);
        // The tab is hidden and not removed, which is why the count below stays 6 for all these
        // kinds.
        EXPECT_EQ(f->Pages->isTabVisible(f->Pages->indexOf(f->FonWebPage)), c.fonweb);
        EXPECT_TRUE(f->LocationButton->isVisible());
        // Data, Fon+Web, attendees, citations, notes, media.
        EXPECT_EQ(f->Pages->count(), 6);
        closeEditor();
    }
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditEventTest, OpeningAndClosingWithoutTypingChangesNothing)
{
    read(kEventGed);
    const QStringList before = zolt::test::TreeDump(*tree).lines();
    // A dump of the tree cannot show an event that was left allocated outside it; the count of
    // live events does.
    const int events = LiveEventCount();
    for (TRecordWithEvents *r : {static_cast<TRecordWithEvents *>(hans()), static_cast<TRecordWithEvents *>(fam())})
        for (int i = 0; i < r->EventCount(); ++i) {
            ShowEventEditor(r->Event(i), true, QStringLiteral("x"), r, false);
            EditEventForm->show();
            EditEventForm->DateExit();
            EditEventForm->LocationExit();
            closeEditor();
        }
    // New events left empty are not added, and freed.
    openNew(hans(), evGRAD);
    closeEditor();
    openNew(fam(), evENGA);
    ShowEventEditor(hans()->Event(0), true, QStringLiteral("x"), hans(), false); // closes the previous one
    closeEditor();
    EXPECT_EQ(LiveEventCount(), events);
    EXPECT_EQ(zolt::test::TreeDump(*tree).lines(), before);
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditEventTest, UnchangedOpenOfEveryEventOfASampleFileChangesNothing)
{
    const QString path = QStringLiteral(ZOLT_TESTDATA_DIR "/samples/allged.ged");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
    tree->ClearModified();
    const QStringList before = zolt::test::TreeDump(*tree).lines();
    auto each = [](auto &list) {
        for (int k = 0; k < list.Count(); ++k) {
            TRecordWithEvents *r = list.GetItem(k);
            for (int i = 0; i < r->EventCount(); ++i) {
                ShowEventEditor(r->Event(i), true, QStringLiteral("x"), r, false);
                closeEditor();
            }
        }
    };
    each(tree->INDIviduals);
    each(tree->FAMilies);
    EXPECT_EQ(zolt::test::TreeDump(*tree).lines(), before);
    EXPECT_FALSE(tree->Touched());
}

// A place's empty levels are not shown, and kept while the place is not changed.
TEST_F(EditEventTest, PlaceFieldShowsNoEmptyLevels)
{
    read(kEventGed);
    hans()->FindPrimary(evDEAT)->place.name = QStringLiteral(", , , , Ireland");
    auto *f = open(hans(), evDEAT);
    EXPECT_EQ(f->Location->text(), QStringLiteral("Ireland"));
    // Leaving the field must not count the shortened text as a new place: the stored name keeps
    // its four empty levels until the text is really edited to Cork, Ireland.
    f->LocationExit();
    closeEditor();
    EXPECT_EQ(hans()->FindPrimary(evDEAT)->place.name, QStringLiteral(", , , , Ireland"));
    f = open(hans(), evDEAT);
    edit(f->Location, QStringLiteral("Cork, Ireland"));
    closeEditor();
    EXPECT_EQ(hans()->FindPrimary(evDEAT)->place.name, QStringLiteral("Cork, Ireland"));
}

TEST_F(EditEventTest, LoadShowsEveryField)
{
    read(kEventGed);
    auto *f = open(hans(), evDEAT);
    EXPECT_EQ(f->Location->text(), QStringLiteral("Bonn"));
    EXPECT_EQ(f->Agency->text(), QStringLiteral("Stadt"));
    EXPECT_EQ(f->Cause->text(), QStringLiteral("Fieber"));
    EXPECT_EQ(f->Address->toPlainText(), QStringLiteral("Markt 1\n53111 Bonn"));
    EXPECT_TRUE(f->Confidential->isChecked());
    // AGE < 60y 2m is split up: the sign becomes the relation and changes the label, 60 and 2 go
    // to their fields, and the missing days stay blank instead of 0.
    EXPECT_EQ(f->age1relation, rel_less);
    EXPECT_EQ(f->Age1.Y->text(), QStringLiteral("60"));
    EXPECT_EQ(f->Age1.M->text(), QStringLiteral("2"));
    EXPECT_EQ(f->Age1.D->text(), QString());
    EXPECT_EQ(f->Age1.Label->text(), QStringLiteral("Person was younger than"));
    // Filling the fields must not look like typing, or closing would save.
    EXPECT_FALSE(f->haschanged);

    f = open(fam(), evMARR);
    // For a family the first age is the husband's and the second the wife's. 25y has no sign and
    // keeps the neutral label, while > 19y turns the other label into a statement.
    EXPECT_EQ(f->Age1.Y->text(), QStringLiteral("25"));
    EXPECT_EQ(f->age2relation, rel_more);
    EXPECT_EQ(f->Age2.Y->text(), QStringLiteral("19"));
    EXPECT_EQ(f->Age1.Label->text(), QStringLiteral("Age of Husband"));
    EXPECT_EQ(f->Age2.Label->text(), QStringLiteral("Wife was older than"));

    f = open(hans(), evRESI);
    EXPECT_EQ(f->Phones[2]->text(), QStringLiteral("3"));
    EXPECT_EQ(f->eMail->text(), QStringLiteral("a@b.de"));
    EXPECT_EQ(f->WebURL->text(), QStringLiteral("www.x.de"));
    EXPECT_TRUE(f->EMailButton->isEnabled());
    EXPECT_TRUE(f->WebButton->isEnabled());

    // A known temple is selected by its code; an unknown code is shown as its own item.
    f = open(hans(), evBAPL);
    // Item 0 means no temple, so a match is at index 1 or later.
    ASSERT_GE(f->LDSTemple->currentIndex(), 1);
    // The item carries a pointer to the temple as void *, so it has to be cast back to the very
    // type that was stored.
    auto *t = static_cast<TLDSTemple *>(f->LDSTemple->currentData().value<void *>());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->abbr, QStringLiteral("SLAKE"));
    f = open(hans(), evENDL);
    EXPECT_EQ(f->LDSTemple->currentText(), QStringLiteral("ZZQQ"));
    closeEditor();
    EXPECT_EQ(hans()->FindPrimary(evENDL)->temple(), QByteArray("ZZQQ"));
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditEventTest, SaveWritesWhatWasTyped)
{
    read(kEventGed);
    auto *f = open(hans(), evDEAT);
    TEvent *ev = hans()->FindPrimary(evDEAT);
    edit(f->Date, QStringLiteral("3 MAY 1661"));
    f->SetAgeRelation(1, rel_exact);
    edit(f->Age1.Y, QStringLiteral("61"));
    // Neither a letter nor a negative number is an age; both must be stored as 0, while the 61
    // years stay.
    edit(f->Age1.M, QStringLiteral("x"));
    edit(f->Age1.D, QStringLiteral("-3"));
    edit(f->Location, QStringLiteral("Köln"));
    edit(f->Agency, QStringLiteral("Kirche"));
    edit(f->Cause, QStringLiteral("Pest"));
    f->Address->setPlainText(QStringLiteral("Dom 2"));
    f->Confidential->setChecked(false);
    closeEditor();
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(ev->date()->GEDstr(), QByteArray("3 MAY 1661"));
    ASSERT_NE(ev->Age(), nullptr);
    EXPECT_EQ(ev->Age()->relation, rel_exact);
    EXPECT_EQ(ev->Age()->years, 61);
    EXPECT_EQ(ev->Age()->months, 0);
    EXPECT_EQ(ev->Age()->days, 0);
    EXPECT_EQ(ev->place.name, QStringLiteral("Köln"));
    EXPECT_EQ(ev->Agency(), QStringLiteral("Kirche"));
    EXPECT_EQ(ev->Cause(), QStringLiteral("Pest"));
    EXPECT_EQ(ev->address()->postal, QStringList{QStringLiteral("Dom 2")});
    EXPECT_EQ(ev->restriction, resNone);

    // Family: both ages; a relation without numbers is kept with 0.
    f = open(fam(), evMARR);
    TEvent *marr = fam()->FindPrimary(evMARR);
    edit(f->Age1.Y, QString());
    f->SetAgeRelation(1, rel_more);
    edit(f->Age2.Y, QStringLiteral("20"));
    f->SetAgeRelation(2, rel_exact);
    closeEditor();
    ASSERT_TRUE(marr->HusbAge() && marr->WifeAge());
    EXPECT_EQ(marr->HusbAge()->relation, rel_more);
    EXPECT_EQ(marr->HusbAge()->years, 0);
    EXPECT_EQ(marr->WifeAge()->relation, rel_exact);
    EXPECT_EQ(marr->WifeAge()->years, 20);

    // Residence: the first three phones, e-mail and web; further entries stay.
    f = open(hans(), evRESI);
    TEvent *resi = hans()->FindPrimary(evRESI);
    // Of the phones 1, 2, 3, 4 the form shows three. Emptying the second closes the gap, and the
    // fourth, which was not shown, is kept behind them: 1, 3, 4.
    edit(f->Phones[1], QString());
    edit(f->eMail, QStringLiteral("c@d.de"));
    closeEditor();
    EXPECT_EQ(resi->address()->phones, (QStringList{"1", "3", "4"}));
    EXPECT_EQ(resi->address()->eMail, QStringList{QStringLiteral("c@d.de")});
    EXPECT_EQ(resi->address()->WebURL, QStringList{QStringLiteral("www.x.de")});

    // Temples: a chosen one by its code, none clears it.
    f = open(hans(), evENDL);
    f->LDSTemple->setCurrentIndex(1);
    // Taken before closing, because the box goes with the form; the temple it points to lives on.
    const auto *t = static_cast<TLDSTemple *>(f->LDSTemple->itemData(1).value<void *>());
    closeEditor();
    EXPECT_EQ(hans()->FindPrimary(evENDL)->temple(), t->abbr.toLatin1());
    f = open(hans(), evBAPL);
    f->LDSTemple->setCurrentIndex(0);
    closeEditor();
    EXPECT_TRUE(hans()->FindPrimary(evBAPL)->temple().isEmpty());
}

// The event editor's date in the forms users type: what the event keeps after the
// date dialog is cancelled is the date meant, or the text as typed.
TEST_F(EditEventTest, TypedDatesWithTheDialogCancelled)
{
    read(kEventGed);
    int dialogs = 0;
    // Stands in for running the dialog: it cancels at once and returns the form's own result, so
    // the test does not wait for a user.
    EditDateRunHook = [&](TEditDateForm *f) {
        ++dialogs;
        f->CancelClick();
        return f->mymodal;
    };
    for (const zolt::test::TTypedDateCase &c : zolt::test::TypedDateCases) {
        SCOPED_TRACE(c.typed);
        dialogs = 0;
        auto *f = open(hans(), evDEAT);
        edit(f->Date, QString::fromUtf8(c.typed));
        f->DateExit();
        // Lets a dialog that was queued by leaving the field come up before the count is read.
        QApplication::processEvents();
        EXPECT_EQ(dialogs, c.understood ? 0 : 1);
        if (!c.understood) EXPECT_EQ(f->Date->text(), QString::fromUtf8(c.typed));
        closeEditor();
        EXPECT_EQ(hans()->FindPrimary(evDEAT)->date()->GetGEDstr(), c.gedcom);
    }
}

// The same in each order of day, month and year and either language.
TEST_F(EditEventTest, TypedDatesInEveryOrderAndLanguage)
{
    read(kEventGed);
    int dialogs = 0;
    QByteArray offered;
    EditDateRunHook = [&](TEditDateForm *f) {
        ++dialogs;
        // Taken before the cancel, this is the date the dialog held when it came up.
        offered = f->d.GetGEDstr();
        f->CancelClick();
        return f->mymodal;
    };
    zolt::test::ForEachDateLocale([&](const std::string &locale, const char *format) {
        const auto check = [&](const zolt::test::TTypedDateCase &c, const QByteArray &offeredDate = {}) {
            SCOPED_TRACE(std::string(c.typed) + " / " + locale);
            dialogs = 0;
            auto *f = open(hans(), evDEAT);
            edit(f->Date, QString::fromUtf8(c.typed));
            f->DateExit();
            QApplication::processEvents();
            EXPECT_EQ(dialogs, c.understood ? 0 : 1);
            if (!offeredDate.isEmpty()) EXPECT_EQ(offered, offeredDate);
            closeEditor();
            EXPECT_EQ(hans()->FindPrimary(evDEAT)->date()->GetGEDstr(), c.gedcom);
        };
        for (const zolt::test::TTypedDateCase &c : zolt::test::MonthWordDateCases)
            check(c);
        // Dates in numbers depend on the order of day, month and year, so only cases written for
        // the current format are run. qstrcmp compares the characters, as equal formats may be
        // different pointers.
        for (const zolt::test::TOrderDateCase &c : zolt::test::NumericDateCases)
            if (qstrcmp(c.format, format) == 0) check(c.date, c.offered);
    });
}

TEST_F(EditEventTest, NewEventIsAddedOnlyWithContent)
{
    read(kEventGed);
    const int n = hans()->EventCount();
    auto *f = openNew(hans(), evGRAD);
    edit(f->Location, QStringLiteral("Heidelberg"));
    f->LocationExit();
    EXPECT_EQ(hans()->EventCount(), n); // not yet: added when saved
    closeEditor();
    ASSERT_EQ(hans()->EventCount(), n + 1);
    TEvent *grad = hans()->FindPrimary(evGRAD);
    ASSERT_NE(grad, nullptr);
    EXPECT_EQ(grad->place.name, QStringLiteral("Heidelberg"));
    EXPECT_TRUE(tree->Touched());

    // An age relation alone makes no event.
    tree->ClearModified();
    f = openNew(hans(), evCHR);
    f->SetAgeRelation(1, rel_infant);
    closeEditor();
    EXPECT_EQ(hans()->EventCount(), n + 1);
}

TEST_F(EditEventTest, AgeMenusHintsAndConversions)
{
    read(kEventGed);
    // BuildAgeMenu hands over the menu, so it is deleted here, after its items are counted.
    auto countItems = [](QMenu *m) {
        const int c = int(m->actions().size());
        delete m;
        return c;
    };
    auto *f = open(hans(), evDEAT);
    EXPECT_EQ(countItems(f->BuildAgeMenu(1)), 6);
    closeEditor();
    f = openNew(hans(), evBURI);
    EXPECT_EQ(countItems(f->BuildAgeMenu(1)), 5);
    closeEditor();
    f = open(fam(), evMARR);
    EXPECT_EQ(countItems(f->BuildAgeMenu(1)), 3);
    EXPECT_EQ(countItems(f->BuildAgeMenu(2)), 3);
    closeEditor();

    // Hints from the birth date; none above 200 years.
    f = openNew(hans(), evGRAD);
    // From the birth on 12 MAR 1600 to 14 MAR 1620 is 20 years and 2 days, which the empty age
    // fields show as hints. The limit is tried on both sides below: 1800 gives 200 and still a
    // hint, 1801 gives 201 and none.
    edit(f->Date, QStringLiteral("14 MAR 1620"));
    EXPECT_EQ(f->Age1.Y->placeholderText(), QStringLiteral("20"));
    EXPECT_EQ(f->Age1.D->placeholderText(), QStringLiteral("2"));
    EXPECT_TRUE(f->Age1.DateToAge->isEnabled());
    f->DateToAgeClick(1);
    EXPECT_EQ(f->Age1.Y->text(), QStringLiteral("20"));
    edit(f->Date, QStringLiteral("14 MAR 1800"));
    EXPECT_TRUE(f->Age1.DateToAge->isEnabled());
    EXPECT_EQ(f->Age1.Y->placeholderText(), QStringLiteral("200"));
    edit(f->Date, QStringLiteral("14 MAR 1801"));
    EXPECT_EQ(f->Age1.Y->placeholderText(), QString());
    edit(f->Date, QStringLiteral("1621"));
    EXPECT_FALSE(f->Age1.DateToAge->isEnabled());

    // Age to date.
    edit(f->Age1.Y, QStringLiteral("10"));
    // The earlier click may have filled these fields; months and days are emptied so that the age
    // is 10 years sharp, and 1600 + 10 gives the 1610 looked for below.
    edit(f->Age1.M, QString());
    edit(f->Age1.D, QString());
    EXPECT_TRUE(f->Age1.AgeToDate->isEnabled());
    f->AgeToDateClick(1);
    EXPECT_TRUE(f->Date->text().contains(QStringLiteral("1610"))) << f->Date->text().toStdString();
    closeEditor();
}

TEST_F(EditEventTest, CaptionOfOtherEventFollowsItsType)
{
    read(kEventGed);
    auto *f = open(hans(), evEVEN);
    // For evEVEN the type from the file, Amt, takes the place of the kind's name; the death below
    // keeps its own name. Typing a type changes the title at once, before saving.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Amt of Owner"));
    edit(f->EventType, QStringLiteral("Ratsherr"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ratsherr of Owner"));
    closeEditor();
    EXPECT_EQ(hans()->FindPrimary(evEVEN)->eventtype, QStringLiteral("Ratsherr"));
    f = open(hans(), evDEAT);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Death of Owner"));
    // An other event with no type yet (a new one) is named by its kind, never by a blank.
    for (const QString &type : {QString(), QStringLiteral("  ")})
        EXPECT_EQ(EventEditorCaption(evEVEN, type, QStringLiteral("Paul Otto Brenner")),
                  QStringLiteral("other Event of Paul Otto Brenner"));
    EXPECT_EQ(EventEditorCaption(evEVEN, QStringLiteral("Amt"), QStringLiteral("Paul")), QStringLiteral("Amt of Paul"));
}

TEST_F(EditEventTest, CausesAreSuggestedFromTheThirdCharacterUpToNineteen)
{
    read(kEventGed);
    // Two characters are too few; three are enough, and case does not matter, since fie finds
    // Fieber. The same text under evBURI finds nothing because the cause belongs to a death.
    EXPECT_TRUE(CollectEventCauses(evDEAT, hans(), QStringLiteral("fi"), tree).isEmpty());
    EXPECT_EQ(CollectEventCauses(evDEAT, hans(), QStringLiteral("fie"), tree), QStringList{QStringLiteral("Fieber")});
    EXPECT_TRUE(CollectEventCauses(evBURI, hans(), QStringLiteral("fie"), tree).isEmpty());
    for (int i = 0; i < 25; ++i) {
        auto *p = new TIndividual;
        // Padding to two digits gives 00 to 24, which matters for the last check: Fieber 1 fits 10
        // to 19 only, not 01.
        addEvent(p, evDEAT)->SetCause(QStringLiteral("Fieber %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Now 26 causes match, the file's own and the 25 added. Above the limit the result is empty,
    // not cut short.
    EXPECT_TRUE(CollectEventCauses(evDEAT, hans(), QStringLiteral("fie"), tree).isEmpty());
    EXPECT_EQ(CollectEventCauses(evDEAT, hans(), QStringLiteral("Fieber 1"), tree).size(), 10);
}

TEST_F(EditEventTest, MailAndWebLinks)
{
    struct Case {
        const char *typed;
        const char *url;
    };
    const Case cases[] = {{"www.x.de", "http://www.x.de"},
                          {"https://x.de/a", "https://x.de/a"},
                          {"http://x.de", "http://x.de"},
                          {"ftp://x.de", "ftp://x.de"}};
    for (const Case &c : cases) EXPECT_EQ(EventWebUrl(QString::fromUtf8(c.typed)).toString(), QString::fromUtf8(c.url));

    read(kEventGed);
    auto *f = open(hans(), evRESI);
    edit(f->eMail, QStringLiteral("a b@c.de?subject=x"));
    f->EMailClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // What follows the question mark stays part of the path. Parsed as a query, it would let the
    // typed text set the subject or other fields of the mail.
    EXPECT_EQ(opened[0].path(), QStringLiteral("a b@c.de?subject=x"));
    EXPECT_TRUE(opened[0].query().isEmpty());
    edit(f->WebURL, QStringLiteral("javascript:alert(1)"));
    f->WebClick();
    // Still the one from the mail: the script text is not passed on, and a message is given in its
    // place.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(messages.size(), 1);
    edit(f->WebURL, QStringLiteral("https://x.de"));
    f->WebClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].toString(), QStringLiteral("https://x.de"));
}

TEST_F(EditEventTest, OwnerDeletedWhileOpenWritesNothing)
{
    read(kEventGed);
    TIndividual *p = new TIndividual;
    TEvent *ev = addEvent(p, evBIRT, 1700);
    tree->ClearModified();
    ShowEventEditor(ev, false, QStringLiteral("x"), p, false);
    edit(EditEventForm->Location, QStringLiteral("Nirgendwo"));
    tree->INDIviduals.removeOne(p);
    delete p;
    // Both the event and its owner are gone, so these calls must notice that before reading
    // either; closing must notice it too and skip the save.
    EditEventForm->LocationExit();
    EditEventForm->CalcAgeHints();
    closeEditor();
    EXPECT_EQ(EditEventForm, nullptr);

    // A new event whose owner went away is freed, not added.
    TIndividual *q = new TIndividual;
    // Taken after the person is made and before the new event, so equality at the end shows that
    // this event was freed.
    const int events = LiveEventCount();
    openNew(q, evBIRT);
    edit(EditEventForm->Date, QStringLiteral("1700"));
    tree->INDIviduals.removeOne(q);
    delete q;
    closeEditor();
    EXPECT_EQ(LiveEventCount(), events);
}

TEST_F(EditEventTest, PersonEditorDetailButtonOpensTheEditor)
{
    read(kEventGed);
    TIndiForm *indi = OpenIndiForm();
    indi->show();
    indi->SetIndividual(hans(), nullptr);
    // The row is found by its code, so the test does not rely on the order of the quick events.
    // The death and divorce rows below may be missing, and their parts are then skipped.
    int birthRow = -1;
    for (int i = 0; i < 8; ++i)
        if (IndiQuickEvents[size_t(i)] == evBIRT) birthRow = i;
    ASSERT_GE(birthRow, 0);
    QToolButton *detail = indi->IndiEventEditors[size_t(birthRow)].Detail;
    ASSERT_TRUE(detail->isEnabled());
    // The click travels through the main window's EventEditor function to ShowEventEditor, so the
    // whole path is tested and not just the form.
    QTest::mouseClick(detail, Qt::LeftButton);
    ASSERT_NE(EditEventForm, nullptr);
    EXPECT_EQ(EditEventForm->currentEvent, hans()->FindPrimary(evBIRT));
    EXPECT_FALSE(EditEventForm->EventCode->isEnabled());
    edit(EditEventForm->Location, QStringLiteral("Aachen"));
    closeEditor();
    EXPECT_EQ(indi->IndiEventEditors[size_t(birthRow)].Place->text(), QStringLiteral("Aachen"));
    EXPECT_EQ(hans()->GetPrimaryLocation(evBIRT), QStringLiteral("Aachen"));

    // The death row: an age typed is stored, the place too.
    int deathRow = -1;
    for (int i = 0; i < 8; ++i)
        if (IndiQuickEvents[size_t(i)] == evDEAT) deathRow = i;
    if (deathRow >= 0) {
        QTest::mouseClick(indi->IndiEventEditors[size_t(deathRow)].Detail, Qt::LeftButton);
        ASSERT_NE(EditEventForm, nullptr);
        EditEventForm->SetAgeRelation(1, rel_exact);
        // The field shows 60 from the file and has to be emptied first. keyClicks sends real key
        // events, so textEdited comes from the field itself here.
        EditEventForm->Age1.Y->clear();
        QTest::keyClicks(EditEventForm->Age1.Y, QStringLiteral("58"));
        edit(EditEventForm->Location, QStringLiteral("Trier"));
        closeEditor();
        const TEvent *death = hans()->FindPrimary(evDEAT);
        ASSERT_TRUE(death && death->Age());
        EXPECT_EQ(death->Age()->years, 58);
        EXPECT_EQ(death->place.name, QStringLiteral("Trier"));
        EXPECT_EQ(indi->IndiEventEditors[size_t(deathRow)].Place->text(), QStringLiteral("Trier"));
    }

    // A family row on a partnership without that event makes a new one, numbered last.
    int divRow = -1;
    for (int i = 0; i < 4; ++i)
        if (FamQuickEvents[size_t(i)] == evDIV) divRow = i;
    if (divRow >= 0) {
        QTest::mouseClick(indi->FamEventEditors[size_t(divRow)].Detail, Qt::LeftButton);
        ASSERT_NE(EditEventForm, nullptr);
        EXPECT_TRUE(EditEventForm->add);
        int highest = 0;
        // The new event is not yet among the family's events, so the highest number found is that
        // of the old ones, and the new one must be one above.
        for (int i = 0; i < fam()->EventCount(); ++i) highest = std::max(highest, fam()->Event(i)->entrynum);
        EXPECT_EQ(EditEventForm->currentEvent->entrynum, highest + 1);
        edit(EditEventForm->Date, QStringLiteral("1640"));
        closeEditor();
        ASSERT_NE(fam()->FindPrimary(evDIV), nullptr);
        EXPECT_EQ(indi->FamEventEditors[size_t(divRow)].Date->text(), QStringLiteral("1640"));
    }
}

} // namespace

// "Go to person" asks the main window for the person editor: the owner for a
// person's event, the husband with the partnership selected for a family's.
TEST_F(EditEventTest, GoToPersonOpensThePersonEditorThroughTheMainWindow)
{
    read(kEventGed);
    ShowEventEditor(fam()->FindPrimary(evMARR), true, QStringLiteral("x"), fam(), false);
    ASSERT_NE(EditEventForm, nullptr);
    EditEventForm->GoToPersonClick();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(main.Window(TShellWindowKind::PersonEditor), static_cast<IShellWindow *>(IndiForm));
    EXPECT_EQ(IndiForm->currentindi, hans());
    EXPECT_EQ(IndiForm->currentMarr(), fam());
    EXPECT_TRUE(IndiForm->isVisible());
    closeEditor();

    // Without a main window nothing opens, and nothing breaks.
    IndiForm->close();
    // Deleting the person editor also clears IndiForm, so a null pointer at the end means that no
    // new one was opened.
    delete IndiForm;
    // Takes the fake out of its global place; the editor then has nobody to ask for a window.
    SetMainWindow(nullptr);
    ShowEventEditor(hans()->FindPrimary(evBIRT), true, QStringLiteral("x"), hans(), false);
    EditEventForm->GoToPersonClick();
    EXPECT_EQ(IndiForm, nullptr);
}
