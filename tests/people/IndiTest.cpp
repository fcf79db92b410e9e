/*
 * Checks that the person editor loads records into its fields and writes typed text back without
 * losing or inventing anything. A test typically creates a person, loads it with SetIndividual,
 * sets field texts in code and then calls an exit handler, GetIndividual or another trigger, since
 * no real focus change takes place. A date that cannot be read opens a dialog only later, so such
 * tests process pending events before they look at the result, and EditDateRunHook answers the
 * dialog in place of a user. The row layout and this hook are global, so the fixture puts them
 * back after each test.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/MonthWordDateCases.h"
#include "common/TypedDateCases.h"
#include "controls/EditDate.h"
#include "controls/EventCompletion.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RichEditLine.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/TreeDump.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using zolt::test::TreeTest;

namespace
{

class IndiTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    // Copies of the global row layouts, taken before the test runs and put back in TearDown, so
    // that a test may assign other codes freely.
    std::array<TEventCode, 8> indiRows{};
    std::array<TEventCode, 4> famRows{};
    TIndiForm *form = nullptr;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        indiRows = IndiQuickEvents;
        famRows = FamQuickEvents;
        form = OpenIndiForm();
    }
    void TearDown() override
    {
        // The global is used instead of the form member, because a test may have closed the editor
        // or opened another one in its place.
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Destroys what was released with deleteLater while the tree still exists; outside an
        // event loop these deletions would otherwise stay pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Tests install hooks that refer to their own local variables, so a hook left behind would
        // use dead memory in the next test.
        EditDateRunHook = nullptr;
        IndiQuickEvents = indiRows;
        FamQuickEvents = famRows;
        TreeTest::TearDown();
    }
    // Setting the two names also gives the person its first name record. Tests about a person
    // without any name therefore create one directly instead of calling this.
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // Rows are counted from 1 in the tests and from 0 in the array, so row(1) is element 0. The
    // argument must be at least 1: 0 would turn into a huge index.
    TEventEditorRow &row(int n) { return form->IndiEventEditors[size_t(n - 1)]; }
    static void type(QLineEdit *e, const QString &text)
    {
        e->setText(text);
    }
};

TEST_F(IndiTest, PersonWithoutNameGetsAnUnspecifiedNameWhenTyped)
{
    auto *p = new TIndividual;
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(form->Lastname->text(), QString());
    EXPECT_EQ(form->FirstName->Text(), QString());
    // In GEDCOM a slash marks the beginning and end of the last name, so one typed inside it would
    // break the stored name apart. That is why it is replaced by a blank.
    form->Lastname->setText(QStringLiteral("Meier/Schulz"));
    form->LastnameExit();
    // The name record is created only once something is typed; loading a person without a name
    // leaves the fields empty. The check stops the test before index 0 is read from an empty list.
    ASSERT_EQ(p->NameCount(), 1);
    EXPECT_EQ(p->NameGet(0)->code(), namUnspecified);
    // The slash becomes a blank, in the record and in the field.
    EXPECT_EQ(p->GetLastName(), QStringLiteral("Meier Schulz"));
    EXPECT_EQ(form->Lastname->text(), QStringLiteral("Meier Schulz"));
}

TEST_F(IndiTest, FirstNamesMenuEnablesEachEntryOnlyWhenItCanAct)
{
    auto *p = new TIndividual;
    p->SetFirstName(QStringLiteral("Karl"));
    form->SetIndividual(p, nullptr);
    // Collects the texts of the enabled entries and then hides the menu, so that the next call
    // starts from a closed one. Separators are skipped, as they carry no command.
    auto entries = [&] {
        QStringList on;
        for (QAction *a : form->MenuDateEdit->actions())
            if (!a->isSeparator() && a->isEnabled()) on.append(a->text());
        form->MenuDateEdit->hide();
        return on;
    };
    QTextCursor c = form->FirstName->textCursor();
    // A caret without a selection: there is text that could be selected, but nothing to cut or
    // copy.
    c.setPosition(1);
    form->FirstName->setTextCursor(c);
    form->ShowFirstNameMenu(QPoint(0, 0));
    const QStringList none = entries();
    EXPECT_TRUE(none.contains(GetText(30405)));
    EXPECT_FALSE(none.contains(GetText(30401)));
    form->FirstName->selectAll();
    form->ShowFirstNameMenu(QPoint(0, 0));
    const QStringList all = entries();
    // Everything selected: cut, copy and delete act, Select All has nothing to do.
    EXPECT_TRUE(all.contains(GetText(30401)));
    EXPECT_TRUE(all.contains(GetText(30404)));
    EXPECT_FALSE(all.contains(GetText(30405)));
}

// Two rules meet here: an event whose row is emptied disappears if nothing else is left in it, and
// a row without an event creates one when something is typed. Birth holds only a date, while death
// holds a date and a place, so clearing both dates has different results.
TEST_F(IndiTest, QuickRowsCreateAndRemoveEvents)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    TEvent *birth = addEvent(p, evBIRT, 1850, 3, 12);
    TEvent *death = addEvent(p, evDEAT, 1920);
    death->place.name = QStringLiteral("Bonn");
    addEvent(p, evOCCU);
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(row(1).Date->text(), QStringLiteral("12 Mar 1850"));
    EXPECT_EQ(row(3).Place->text(), QStringLiteral("Bonn"));

    // Clearing birth's date (its only content) removes the event; clearing only
    // the date of death keeps it for its place.
    row(1).Date->clear();
    row(3).Date->clear();
    form->GetIndividual();
    EXPECT_EQ(p->FindPrimary(evBIRT), nullptr);
    // The same object must survive, not a new death with the old place, because other records may
    // refer to it.
    ASSERT_EQ(p->FindPrimary(evDEAT), death);
    EXPECT_TRUE(death->date()->Empty());
    Q_UNUSED(birth);

    // A place typed into the empty burial row makes a burial at the end.
    const int before = p->EventCount();
    row(4).Place->setText(QStringLiteral("Köln"));
    form->LocationExit();
    ASSERT_EQ(p->EventCount(), before + 1);
    EXPECT_EQ(p->Event(before)->code, evBURI);
    EXPECT_EQ(p->GetPrimaryLocation(evBURI), QStringLiteral("Köln"));
}

TEST_F(IndiTest, RowsFollowTheirCodes)
{
    // SetUp opened the form with the former codes. The new ones are assigned before SetIndividual,
    // which is where the rows take them over.
    IndiQuickEvents = {evBIRT, evEVEN, evOCCU, evRESI, evNONE, evNONE, evNONE, evNONE};
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    form->SetIndividual(p, nullptr);
    // isVisible is false for a field in a hidden window, whatever the row's code, so the checks
    // below need the form on screen.
    form->show();
    struct Expect {
        // Rows 1 and 4, birth and residence, show date and place; rows 2 and 3 show a type field
        // instead; row 5 has the code evNONE and shows nothing at all.
        int row;
        bool date, type, caption;
    } cases[] = {{1, true, false, true}, {2, false, true, true}, {3, false, true, true},
                 {4, true, false, true}, {5, false, false, false}};
    for (const Expect &c : cases) {
        EXPECT_EQ(row(c.row).Date->isVisible(), c.date) << c.row;
        EXPECT_EQ(row(c.row).Place->isVisible(), c.date) << c.row;
        EXPECT_EQ(row(c.row).Type->isVisible(), c.type) << c.row;
        EXPECT_EQ(row(c.row).Caption->isVisible(), c.caption) << c.row;
        EXPECT_EQ(row(c.row).Detail->isVisible(), c.caption) << c.row;
    }
    // A hidden row changes nothing, whatever its fields hold.
    row(5).Date->setText(QStringLiteral("1900"));
    row(3).Type->setText(QStringLiteral("Bäcker"));
    form->GetIndividual();
    // Only the occupation counts. The date in the hidden row 5 is ignored, and the visible but
    // empty row 2 creates no event either.
    EXPECT_EQ(p->EventCount(), 1);
    EXPECT_EQ(p->GetPrimaryEventType(evOCCU), QStringLiteral("Bäcker"));
}

TEST_F(IndiTest, LoadingKeepsOnePrimaryPerCodeAndShowsPictures)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("?"));
    // All three residences claim to be primary, which breaks the rule of one per code. Loading
    // repairs it in favour of the first.
    for (int i = 0; i < 3; ++i) addEvent(p, evRESI, 1900 + i)->isprimary = true;
    form->SetIndividual(p, nullptr);
    int flagged = 0;
    for (int i = 0; i < p->EventCount(); ++i) flagged += p->Event(i)->isprimary;
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(p->Event(0)->isprimary);
    EXPECT_EQ(form->PersonImageIndex(), 143);
    EXPECT_EQ(form->NamesButtonImageIndex(), 20);
    EXPECT_EQ(form->IndiEvents->count(), 3);
    p->NameAdd(namAlias, QStringLiteral("Anni /Rot/"));
    // Loading the same person again refreshes the button, which changes from 20 to 21 now that
    // there is a second name.
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(form->NamesButtonImageIndex(), 21);
}

TEST_F(IndiTest, SexCommands)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(form->PersonImageIndex(), 142);
    // The command stores "-", while the person in the test before carries "?". Both lead to
    // picture 143, so unknown has more than one spelling in the records.
    form->UnknownClick();
    EXPECT_EQ(p->sex(), QStringLiteral("-"));
    EXPECT_EQ(form->PersonImageIndex(), 143);
    form->MaleClick();
    EXPECT_EQ(p->sex(), QStringLiteral("M"));
    EXPECT_EQ(form->PersonImageIndex(), 141);
    // The changes of sex have already marked the tree as modified. The mark is cleared so that the
    // check below speaks only for the choice of the home person.
    tree->ClearModified();
    form->SetasHomePerson1Click();
    EXPECT_EQ(tree->HomeIndividual, p);
    EXPECT_TRUE(tree->Touched());
}

// The danger lies in the late loss of focus: if the field were written only when the caret leaves
// it, the text could end up in the person that has been loaded meanwhile.
TEST_F(IndiTest, SwitchingWithTheCaretInFirstNamesWritesTheOldPerson)
{
    TIndividual *a = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    TIndividual *b = person(QStringLiteral("Weiss"), QStringLiteral("Berta"));
    form->show();
    // The field can hold the focus only in an active window, and without the focus this test would
    // not cover the case it is meant for.
    QApplication::setActiveWindow(form);
    form->SetIndividual(a, nullptr);
    form->FirstName->setFocus();
    form->FirstName->setPlainText(QStringLiteral("Anna Maria"));
    form->SetIndividual(b, nullptr);
    // Focus events still pending are delivered now, after the switch. They must not write "Anna
    // Maria" into Berta.
    QApplication::processEvents();
    EXPECT_EQ(a->GetFirstName(), QStringLiteral("Anna Maria"));
    EXPECT_EQ(b->GetFirstName(), QStringLiteral("Berta"));
}

TEST_F(IndiTest, CallNameUnderlineTogglesWholeWords)
{
    // In the record the call name stands between underscores. The field shows the plain text and
    // underlines the word instead, and GetRichEditCallName turns the underline back into
    // underscores.
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Johann _Georg_ Friedrich"));
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(form->FirstName->Text(), QStringLiteral("Johann Georg Friedrich"));
    EXPECT_EQ(GetRichEditCallName(form->FirstName), QStringLiteral("Johann _Georg_ Friedrich"));
    QTextCursor c = form->FirstName->textCursor();
    // "Johann " takes positions 0 to 6, so Georg lies at 7 to 11 and Friedrich at 13 to 21. The
    // positions remain valid for the second click because underlining does not change the text's
    // length.
    c.setPosition(9); // inside "Georg"
    form->FirstName->setTextCursor(c);
    // Nothing is selected, so the command applies to the whole word around the caret. Georg is
    // underlined and loses the mark; Friedrich is not and gets it.
    form->ButtonUnderlineNameClick();
    c.setPosition(16); // inside "Friedrich"
    form->FirstName->setTextCursor(c);
    form->ButtonUnderlineNameClick();
    form->FirstNameExit();
    EXPECT_EQ(p->GetFirstName(), QStringLiteral("Johann Georg _Friedrich_"));
}

// Every trigger of the write-back stores what was typed.
TEST_F(IndiTest, EachTriggerWritesBack)
{
    // Each trigger takes the form as its argument, because the form may have been replaced since
    // the table was built.
    const std::pair<const char *, std::function<void(TIndiForm *)>> triggers[] = {
        {"last name exit", [](TIndiForm *f) { f->LastnameExit(); }},
        {"first names exit", [](TIndiForm *f) { f->FirstNameExit(); }},
        {"date exit", [](TIndiForm *f) { f->DayExit(f->IndiEventEditors[0].Date); }},
        {"deactivation", [](TIndiForm *f) {
             // The event is sent directly and handled before sendEvent returns, so the test does
             // not depend on the desktop really changing the active window.
             QEvent e(QEvent::ActivationChange);
             QApplication::sendEvent(f, &e);
         }},
        {"message 1000", [](TIndiForm *f) {
             QEvent e(QEvent::Type(zolt::ZoltEvent::BeforeTranslate));
             QApplication::sendEvent(f, &e);
         }},
        {"other person", [](TIndiForm *f) { f->SetIndividual(new TIndividual, nullptr); }},
        {"close", [](TIndiForm *f) { f->close(); }},
    };
    for (const auto &[name, trigger] : triggers) {
        // Closing may destroy the form once events are processed, and a trigger listed after it
        // needs a new one.
        if (!IndiForm) form = OpenIndiForm();
        TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
        form->SetIndividual(p, nullptr);
        form->Lastname->setText(QStringLiteral("Rot"));
        form->FirstName->setPlainText(QStringLiteral("Anne"));
        row(1).Date->setText(QStringLiteral("1 Jan 1900"));
        row(3).Type->setText(QString());
        // One trigger has to store all the fields, not just its own: leaving the last name must
        // also save the first names and the birth date that were typed before.
        trigger(form);
        QApplication::processEvents();
        EXPECT_EQ(p->GetLastName(), QStringLiteral("Rot")) << name;
        EXPECT_EQ(p->GetFirstName(), QStringLiteral("Anne")) << name;
        EXPECT_EQ(p->GetPrimaryDateStr(evBIRT), QStringLiteral("1 Jan 1900")) << name;
    }
}

// LocationExit compares the places with the record first. If it reloaded the form regardless, the
// last name typed but not yet stored would be replaced by Roth.
TEST_F(IndiTest, PlaceExitWithoutChangeDoesNotReload)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(p, evBIRT, 1850)->place.name = QStringLiteral("Bonn");
    form->SetIndividual(p, nullptr);
    form->Lastname->setText(QStringLiteral("typed, not yet stored"));
    form->LocationExit();
    EXPECT_EQ(p->GetLastName(), QStringLiteral("Roth"));
    EXPECT_EQ(form->Lastname->text(), QStringLiteral("typed, not yet stored"));
}

TEST_F(IndiTest, UnreadableDateOpensTheDialogAndCancelKeepsTheText)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(p, evBIRT, 1850, 3, 12);
    form->SetIndividual(p, nullptr);
    QString offered;
    // The hook runs in place of the modal dialog. It presses the button itself and returns the
    // result the button left in the form.
    EditDateRunHook = [&](TEditDateForm *f) {
        offered = f->Edit1->text();
        f->CancelClick();
        return f->mymodal;
    };
    const QString typed = QStringLiteral("12 Mar 1850 or so");
    TDate understood;
    // This date is used only to find out what the program understands of the text, so it must not
    // mark the tree as changed.
    understood.notreetouch = true;
    // Makes sure that the text really is one the program cannot read completely; otherwise no
    // dialog would open and the test would prove nothing.
    ASSERT_FALSE(understood.SetStrAndCheck(typed));
    row(1).Date->setText(typed);
    form->DayExit(row(1).Date);
    EXPECT_EQ(offered, QString()); // the dialog waits for the focus change to end
    QApplication::processEvents();
    EXPECT_EQ(offered, understood.GetStr());
    EXPECT_EQ(row(1).Date->text(), typed);

    EditDateRunHook = [](TEditDateForm *f) {
        f->Edit1->setText(QStringLiteral("14 Mar 1850"));
        f->OKClick();
        return f->mymodal;
    };
    // The field still holds the text that was kept after Cancel, so leaving it once more opens the
    // dialog a second time. This time OK replaces both the field and the stored date.
    form->DayExit(row(1).Date);
    QApplication::processEvents();
    EXPECT_EQ(row(1).Date->text(), QStringLiteral("14 Mar 1850"));
    EXPECT_EQ(p->GetPrimaryDateStr(evBIRT), QStringLiteral("14 Mar 1850"));
}

// A quick row's date in the forms users type: the date meant is stored; a text not
// understood opens the dialog, and after Cancel it is stored as typed.
TEST_F(IndiTest, TypedDatesWithTheDialogCancelled)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(p, evBIRT, 1850, 3, 12);
    form->SetIndividual(p, nullptr);
    int dialogs = 0;
    EditDateRunHook = [&](TEditDateForm *f) {
        ++dialogs;
        f->CancelClick();
        return f->mymodal;
    };
    // All cases run on the same birth, each overwriting the date of the one before. The counter is
    // therefore reset for each case, and the trace names the text that failed.
    for (const zolt::test::TTypedDateCase &c : zolt::test::TypedDateCases) {
        SCOPED_TRACE(c.typed);
        dialogs = 0;
        row(1).Date->setText(QString::fromUtf8(c.typed));
        form->DayExit(row(1).Date);
        QApplication::processEvents();
        EXPECT_EQ(dialogs, c.understood ? 0 : 1);
        // A text that was not understood must not remove the birth either. The check also protects
        // the next line from a null pointer.
        ASSERT_NE(p->GetPrimaryDate(evBIRT), nullptr);
        EXPECT_EQ(p->GetPrimaryDate(evBIRT)->GetGEDstr(), c.gedcom);
        if (!c.understood) EXPECT_EQ(row(1).Date->text(), QString::fromUtf8(c.typed));
    }
}

// The same through the quick row in each order of day, month and year and either
// language: month words are the month wherever they stand; the dialog a text not
// understood opens shows what was understood of it.
TEST_F(IndiTest, TypedDatesInEveryOrderAndLanguage)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(p, evBIRT, 1850, 3, 12);
    form->SetIndividual(p, nullptr);
    int dialogs = 0;
    TDate offered;
    EditDateRunHook = [&](TEditDateForm *f) {
        ++dialogs;
        // Copied before Cancel is pressed, because the form and its date may be gone once the hook
        // has returned.
        offered = f->d;
        f->CancelClick();
        return f->mymodal;
    };
    zolt::test::ForEachDateLocale([&](const std::string &locale, const char *format) {
        // The offered date is compared only if the case states one; the month-word cases pass
        // none. An ASSERT inside the lambda ends that case alone, and the loop goes on with the
        // next.
        const auto check = [&](const zolt::test::TTypedDateCase &c, const QByteArray &offeredDate = {}) {
            SCOPED_TRACE(std::string(c.typed) + " / " + locale);
            dialogs = 0;
            row(1).Date->setText(QString::fromUtf8(c.typed));
            form->DayExit(row(1).Date);
            QApplication::processEvents();
            EXPECT_EQ(dialogs, c.understood ? 0 : 1);
            if (!offeredDate.isEmpty()) EXPECT_EQ(offered.GetGEDstr(), offeredDate);
            ASSERT_NE(p->GetPrimaryDate(evBIRT), nullptr);
            EXPECT_EQ(p->GetPrimaryDate(evBIRT)->GetGEDstr(), c.gedcom);
        };
        for (const zolt::test::TTypedDateCase &c : zolt::test::MonthWordDateCases)
            check(c);
        // A text made of numbers means different dates depending on the order of day and month, so
        // only the cases written for the current format apply. Month words need no such choice.
        for (const zolt::test::TOrderDateCase &c : zolt::test::NumericDateCases)
            if (qstrcmp(c.format, format) == 0) check(c.date, c.offered);

        // The words at the end keep the text from being understood, but the date in front of them
        // must still be offered in each locale.
        row(1).Date->setText(QStringLiteral("12 Mar 1985 or so"));
        form->DayExit(row(1).Date);
        QApplication::processEvents();
        EXPECT_EQ(QString::fromLatin1(offered.GetGEDstr()), QStringLiteral("12 MAR 1985")) << locale;
    });
}

// German, day.month.year: an ISO date keeps its year; a swapped day and month are
// offered in the dialog and OK stores them.
TEST_F(IndiTest, NumericDatesKeepTheirYearAndSwapsAreConfirmed)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(p, evBIRT, 1850, 3, 12);
    form->SetIndividual(p, nullptr);
    // Language and format are changed after the person has been loaded, so the exit handler has to
    // use the settings in force when the date is read.
    LoadLanguageFile(lngGERMAN, {});
    SetDateFormat(QStringLiteral("dd.MM.yyyy"));
    int dialogs = 0;
    bool noteShown = false;
    EditDateRunHook = [&](TEditDateForm *f) {
        ++dialogs;
        // Under the hook the dialog itself may not be on screen, and isVisible would then be false
        // for everything in it. isVisibleTo asks whether the note would show if the dialog did.
        noteShown = f->SwapNote->isVisibleTo(f);
        f->OKClick();
        return f->mymodal;
    };
    row(1).Date->setText(QStringLiteral("1985-03-12"));
    form->DayExit(row(1).Date);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 0);
    // The year comes first in this form, so 1985-03-12 is the 12th of March. It is read without a
    // question and then shown in the chosen format.
    EXPECT_EQ(row(1).Date->text(), QStringLiteral("12.03.1985"));
    EXPECT_EQ(p->GetPrimaryDate(evBIRT)->GetGEDstr(), QByteArray("12 MAR 1985"));

    // Read as day and month this would be the 3rd of a 25th month, which does not exist. Swapped
    // it gives the 25th of March, but as this is an assumption the user has to confirm it.
    row(1).Date->setText(QStringLiteral("03/25/1985"));
    form->DayExit(row(1).Date);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(row(1).Date->text(), QStringLiteral("25.03.1985"));
    EXPECT_EQ(p->GetPrimaryDate(evBIRT)->GetGEDstr(), QByteArray("25 MAR 1985"));
}

// The change stamp speaks the interface's language, whatever the system's is.
TEST_F(IndiTest, ChangeStampInTheInterfaceLanguage)
{
    // A stamp counts days from 30 December 1899, with the time as a fraction of a day. 12:42:51 is
    // 43200 + 2520 + 51 = 45771 seconds, about 0.5298 of a day. Zero means that there is no stamp
    // and gives an empty text.
    const double stamp = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 17)) + (12 * 3600 + 42 * 60 + 51) / 86400.0;
    EXPECT_EQ(ChangeStampText(0), QString());
    EXPECT_EQ(ChangeStampText(stamp), QStringLiteral("17 Dec 2026 12:42:51"));
    LoadLanguageFile(lngGERMAN, {});
    const QString german = ChangeStampText(stamp);
    // Only the beginning and the end are compared, so a short month name with or without a full
    // stop passes.
    EXPECT_TRUE(german.startsWith(QStringLiteral("17 Dez")) && german.endsWith(QStringLiteral(" 2026 12:42:51")))
        << german.toStdString();
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    p->SetModification(stamp);
    form->SetIndividual(p, nullptr);
    EXPECT_EQ(form->LabelChangeDate->text(), german);
}

TEST_F(IndiTest, JulianBirthStaysJulian)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    TEvent *birth = addEvent(p, evBIRT);
    birth->date()->SetGEDstr("@#DJULIAN@ 5 OCT 1582");
    ASSERT_EQ(birth->date()->calendar, calJulian);
    form->SetIndividual(p, nullptr);
    // The typed text names no calendar. It has to be taken from the date already stored, or the
    // Julian 6 October would turn into a Gregorian one, which is a different day.
    row(1).Date->setText(QStringLiteral("6 Oct 1582"));
    form->DayExit(row(1).Date);
    EXPECT_EQ(birth->date()->calendar, calJulian);
    EXPECT_EQ(birth->date()->GetGEDstr(), QByteArray("@#DJULIAN@ 6 OCT 1582"));
}

TEST_F(IndiTest, PersonDeletedWhileShownIsLetGo)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    TIndividual *q = person(QStringLiteral("Weiss"), QStringLiteral("Berta"));
    form->SetIndividual(p, nullptr);
    form->Lastname->setText(QStringLiteral("changed"));
    delete p; // behind the editor's back
    // The fields still hold a change for a person that no longer exists. The write-back has to
    // notice this, drop the text and forget the person instead of using the old pointer.
    form->GetIndividual();
    EXPECT_EQ(form->Individual(), nullptr);
    form->SetIndividual(q, nullptr);
    // The text left over in the last-name field must not be written to the next person when that
    // one is loaded.
    EXPECT_EQ(q->GetLastName(), QStringLiteral("Weiss"));
}

TEST_F(IndiTest, OverlongPasteAndLineBreaksStayOneLine)
{
    TIndividual *p = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    form->SetIndividual(p, nullptr);
    auto *mime = new QMimeData;
    // 12 characters with two kinds of line break, then 100000 more. The breaks have to become
    // blanks and the length has to be cut, as the stored name may have at most 32767 characters.
    mime->setText(QStringLiteral("Anna\nMaria\r\n") + QString(100000, u'x'));
    form->FirstName->selectAll();
    form->FirstName->insertFromMimeData(mime);
    // insertFromMimeData reads the data but does not take it over, so it is deleted here.
    delete mime;
    form->FirstNameExit();
    EXPECT_FALSE(p->GetFirstName().contains(u'\n'));
    EXPECT_LE(p->GetFirstName().size(), 32767);
    EXPECT_TRUE(p->GetFirstName().startsWith(QStringLiteral("Anna Maria")));
}

// Opening and closing every person of a file without typing changes nothing.
TEST_F(IndiTest, OpeningAndClosingWithoutTypingChangesNothing)
{
    // The file gathers values that a careless write-back would alter: a marked call name, a Julian
    // date, an approximate date, a range, a person without first names and one of unknown sex.
    const QByteArray ged = "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Hans _Karl_ /Schneider/\n1 SEX M\n"
                           "1 BIRT\n2 DATE @#DJULIAN@ 5 OCT 1582\n2 PLAC Köln\n"
                           "1 OCCU Kaufmann\n1 DEAT\n2 DATE ABT 1640\n1 FAMS @F1@\n"
                           "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 BIRT\n2 DATE BET 1590 AND 1595\n1 FAMS @F1@\n"
                           "0 @I3@ INDI\n1 NAME Peter /Schneider/\n1 SEX M\n1 BIRT\n2 DATE 12 MAR 1620\n1 FAMC @F1@\n"
                           "0 @I4@ INDI\n1 NAME /Ohne/\n1 SEX U\n1 BIRT\n2 DATE 1625\n1 FAMC @F1@\n"
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n"
                           "1 MARR\n2 DATE 1618\n2 PLAC Bonn\n"
                           "0 TRLR\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ged"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ged);
    f.close();
    ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
    // Reading a file may mark the tree as modified. Cleared here, the mark can later come only
    // from the editor.
    tree->ClearModified();
    const QStringList before = zolt::test::TreeDump(*tree).lines();
    // The loop runs over a copy of the list, so it stays valid whatever happens to the tree's own
    // list while the editor is open.
    for (TIndividual *p : QList<TIndividual *>(tree->INDIviduals)) {
        if (!IndiForm) form = OpenIndiForm();
        form->show();
        form->SetIndividual(p, nullptr);
        QApplication::processEvents();
        // Leaving each kind of field without typing must be as harmless as closing the form, so
        // the handlers are called one after the other before close.
        form->DayExit(row(1).Date);
        form->LocationExit();
        form->LastnameExit();
        form->FirstNameExit();
        form->close();
        QApplication::processEvents();
    }
    EXPECT_EQ(zolt::test::TreeDump(*tree).lines(), before);
    // The comparison above finds changed values. This check also finds a write that stored the
    // same value again and so marked the tree as changed without need.
    EXPECT_FALSE(tree->Touched());
}

} // namespace

namespace
{

// Suggestions depend on the event's code, on whether the owner is a person or a family, and on at
// least three typed letters. Texts that differ only in case count as one, umlauts included, so
// BÄCKER disappears behind the earlier bäcker.
TEST_F(IndiTest, EventTypeSuggestionsComeFromEventsOfTheSameCode)
{
    TIndividual *a = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    TIndividual *b = person(QStringLiteral("Weiss"), QStringLiteral("Berta"));
    addEvent(a, evOCCU)->eventtype = QStringLiteral("Bäckerin");
    addEvent(b, evOCCU)->eventtype = QStringLiteral("bäcker");
    addEvent(b, evOCCU)->eventtype = QStringLiteral("BÄCKER"); // the first met stays
    addEvent(b, evOCCU)->eventtype = QStringLiteral("Bauer");
    addEvent(b, evRELI)->eventtype = QStringLiteral("Bäckerkirche");
    TFamily *fam = addFamily(a, b);
    addEvent(fam, evOCCU)->eventtype = QStringLiteral("Bäckerei");
    // The result is sorted: bäcker comes before Bäckerin although Anna's event was created first.
    // Bäckerkirche has another code and Bäckerei belongs to a family, so neither is offered to a
    // person.
    EXPECT_EQ(CollectEventTypes(evOCCU, a, QStringLiteral("bäc"), tree),
              (QStringList{QStringLiteral("bäcker"), QStringLiteral("Bäckerin")}));
    EXPECT_EQ(CollectEventTypes(evOCCU, a, QStringLiteral("BAU"), tree), (QStringList{QStringLiteral("Bauer")}));
    EXPECT_TRUE(CollectEventTypes(evOCCU, a, QStringLiteral("bä"), tree).isEmpty());
    // With a family as owner the choice is reversed: only Bäckerei is offered, and the persons'
    // occupations are left out.
    EXPECT_EQ(CollectEventTypes(evOCCU, fam, QStringLiteral("BÄC"), tree), (QStringList{QStringLiteral("Bäckerei")}));
    // Without an owner it is not known which kind of record to search, and the result is empty.
    EXPECT_TRUE(CollectEventTypes(evOCCU, nullptr, QStringLiteral("bäc"), tree).isEmpty());
}

} // namespace
