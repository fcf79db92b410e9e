// The person editor's event, source, note and media pages of the person and the
// partnership, their commands, and drops from other windows.

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "controls/AttachmentLists.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordDrag.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/NamesForm.h"
#include "records/EditEvent.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using zolt::test::TreeTest;

namespace
{

class IndiPagesTest : public TreeTest
{
protected:
    // Row texts, menu entries such as "Icons" and the empty-list hints are compared as English
    // words, so the texts have to be in place before SetUp opens the form. A member is constructed
    // before SetUp runs, which guarantees that order.
    zolt::test::EnglishTexts english;
    TFakeMainWindow main;
    TIndiForm *form = nullptr;
    TIndividual *hans = nullptr;
    // One request to the event editor, as the form made it. The event pointer is null for a new
    // event, because that event is freed as soon as the request has been noted; for an existing
    // event it still points at the record.
    struct EditorCall {
        TEvent *event;
        bool allowCodeChange;
        QString caption;
        TRecord *owner;
        bool isNew;
    };
    // Calls pile up in order and are not cleared within a test, so a test asserts the size after
    // each command and then reads the entry just added.
    QList<EditorCall> editorCalls;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        main.Factory = [](TShellWindowKind kind) -> IShellWindow * {
            return kind == TShellWindowKind::PersonEditor ? OpenIndiForm() : nullptr;
        };
        // The globals are read on each call rather than captured once, so the answer follows a
        // form that is opened, closed or deleted during the test.
        main.Find = [](TShellWindowKind kind) -> IShellWindow * {
            if (kind == TShellWindowKind::PersonEditor) return IndiForm;
            if (kind == TShellWindowKind::EventEditor) return EditEventForm;
            return nullptr;
        };
        // The event editor is noted; a new event it is given is freed as an unsaved one would be.
        main.EventEditor = [this](TEvent *ev, bool allow, const QString &caption, TRecord *owner, bool isNew) {
            // The entry is appended before the new event is deleted, and its pointer is then
            // cleared so that no test can follow it. Entry number and code are copied out first,
            // since nothing else of a new event can be checked afterwards.
            editorCalls.append({ev, allow, caption, owner, isNew});
            if (isNew) {
                editorCalls.last().event = nullptr;
                newEventEntry = ev->entrynum;
                newEventCode = ev->code;
                delete ev;
            }
        };
        // A task command can then be tested by the task it returns. The flag is global, so
        // TearDown has to set it back.
        TaskEditorSuppressed = true;
        // The form is opened after the hooks are set and the settings reset, and still without a
        // person. A test usually builds its records first and then loads them with SetIndividual.
        form = OpenIndiForm();
        hans = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    }
    void TearDown() override
    {
        // The noting function in SetUp opens no form, so this matters for a test that routes
        // EventEditor to ShowEventEditor. The global is checked because the form may already be
        // gone.
        if (EditEventForm) {
            EditEventForm->close();
            delete EditEventForm;
        }
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Objects released with deleteLater go away only when their deferred-delete events are
        // handled, and no event loop runs between tests. Handling them here removes such objects
        // before the tree is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test's hook may capture its local variables by reference. They are dead by now, so the
        // hook must not stay installed for the next test.
        AttachmentConfirmDeleteNote = nullptr;
        TaskEditorSuppressed = false;
        ResetShellSettings();
        TreeTest::TearDown();
    }
    // Filled in from a new event just before it is freed. The starting values 0 and evNONE differ
    // from the 5 and evEVEN a test expects, so a request that never came cannot pass for one.
    int newEventEntry = 0;
    TEventCode newEventCode = evNONE;

    // The person is given no tree, yet it takes part in the tree's lists: the value list window
    // offers the first name of a person that was merely created this way.
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // The note belongs to the tree but is attached to nothing. The test decides who holds it, and
    // so how many uses it has when a command has to choose between detaching and freeing.
    TNote *note(const QString &text)
    {
        auto *n = new TNote({}, tree);
        n->Text = {text};
        return n;
    }
    TMultimedia *medium(const QString &title)
    {
        auto *m = new TMultimedia({}, tree);
        m->title = title;
        return m;
    }
    // Each call makes a source of its own and a citation pointing to it, so two citations never
    // share a source here. The rows on the source pages show the source's title, which is why the
    // title is all a test has to pass.
    TSourceCit *citation(const QString &title)
    {
        auto *s = new TSource(tree);
        s->title = {title};
        auto *c = new TSourceCit(tree);
        c->SetSource(s);
        return c;
    }
    // Texts are read in row order, so comparing with a list checks the order of the rows as well
    // as their contents.
    static QStringList rows(const QListWidget *list)
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i) r.append(list->item(i)->text());
        return r;
    }
    // Takes the first row whose text matches exactly, prefix included. Without a match it records
    // a failure but does not stop the test, and the command that follows then acts on whatever row
    // was current before.
    static void select(QListWidget *list, const QString &text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text) return list->setCurrentRow(i);
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    // Builds the text an event's items carry in front on a page. It uses the event's own
    // Description, so it has to be computed again once the event's date or place has changed.
    static QString of(const TEvent *ev) { return QStringLiteral("of ") + ev->Description() + QStringLiteral(": "); }
};

// The pages mix the person's own items with those of the events, so a row alone does not tell
// which record holds the item. The deletions below check that the command finds the right holder
// for each of the three kinds of row.
TEST_F(IndiPagesTest, PagesListTheEventsItemsBehindAPrefixAndCommandsActOnTheRowsOwner)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    TNote *own = note(QStringLiteral("Own note")), *evNote = note(QStringLiteral("Birth note"));
    hans->AddNote(own);
    birth->AddNote(evNote);
    TMultimedia *photo = medium(QStringLiteral("Photo")), *scan = medium(QStringLiteral("Scan"));
    hans->AddMedium(photo);
    birth->AddMedium(scan);
    hans->AddSourceCit(citation(QStringLiteral("Census")));
    birth->AddSourceCit(citation(QStringLiteral("Church book")));
    // Index 0 is the name that SetUp gave Hans through SetLastName and SetFirstName. Its citations
    // are counted apart from those attached to the person directly.
    hans->NameAddSourceCit(0, citation(QStringLiteral("Name list")));
    form->SetIndividual(hans, nullptr);

    const QString prefix = of(birth);
    EXPECT_EQ(rows(form->IndiNotes->List), (QStringList{QStringLiteral("Own note"), prefix + QStringLiteral("Birth note")}));
    EXPECT_EQ(rows(form->IndiDocuments->List), (QStringList{QStringLiteral("Photo"), prefix + QStringLiteral("Scan")}));
    // The names' citations come last, without a prefix.
    EXPECT_EQ(rows(form->IndiSources->List),
              (QStringList{QStringLiteral("Census"), prefix + QStringLiteral("Church book"), QStringLiteral("Name list")}));

    // Removing a row takes the item from the record that holds it.
    select(form->IndiSources->List, prefix + QStringLiteral("Church book"));
    form->IndiSources->DeleteClick();
    EXPECT_EQ(birth->SourceCitsCount(), 0);
    // Census remains. The citation on the name is not part of this count, so a 1 here shows that
    // only the event lost something.
    EXPECT_EQ(hans->SourceCitsCount(), 1);
    select(form->IndiSources->List, QStringLiteral("Name list"));
    form->IndiSources->DeleteClick();
    EXPECT_EQ(hans->NameSourceCitsCount(0), 0);
    EXPECT_EQ(rows(form->IndiSources->List), QStringList{QStringLiteral("Census")});
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SourceChanged")));

    // Both media used once: the event's is freed, the person keeps its own.
    select(form->IndiDocuments->List, prefix + QStringLiteral("Scan"));
    // The medium is found through the row, not through its text, which carries the event's prefix
    // in front of the title.
    EXPECT_EQ(form->IndiDocuments->CurrentMedium(), scan);
    form->IndiDocuments->DeleteClick();
    // Two media existed and the scan had no other user, so one is left. The scan pointer is dead
    // from here on and must not be used again.
    EXPECT_EQ(tree->Multimedias.Count(), 1);
    EXPECT_TRUE(hans->HasMedium(photo));

    // The family pages show the selected partnership's.
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    TFamily *fam = addFamily(hans, anna);
    TEvent *marr = addEvent(fam, evMARR, 1875);
    marr->AddNote(note(QStringLiteral("Wedding note")));
    fam->AddNote(note(QStringLiteral("Family note")));
    // The partnership was added after the person was loaded, so the form has to read the records
    // again before its family pages can show it.
    form->ReloadIndividual();
    EXPECT_EQ(rows(form->MarriageNotes->List),
              (QStringList{QStringLiteral("Family note"), of(marr) + QStringLiteral("Wedding note")}));
    EXPECT_EQ(rows(form->MarriageEvents), QStringList{marr->Description()});
}

// What counts is whether anyone else still uses the note. Shared is held by Hans and by a source,
// so removing it from Hans loses nothing and needs no question; Alone has Hans as its only holder,
// so removing it would destroy the text.
TEST_F(IndiPagesTest, NoteDeleteDetachesAnotherUsersNoteAndAsksBeforeFreeingTheLastUse)
{
    TNote *shared = note(QStringLiteral("Shared")), *alone = note(QStringLiteral("Alone"));
    auto *source = new TSource(tree);
    source->AddNote(shared);
    hans->AddNote(shared);
    hans->AddNote(alone);
    int asked = 0;
    bool answer = false;
    // The hook takes the place of the question to the user. It reads answer by reference, so the
    // same hook says No first and Yes after the variable is changed.
    AttachmentConfirmDeleteNote = [&] {
        ++asked;
        return answer;
    };
    form->SetIndividual(hans, nullptr);

    select(form->IndiNotes->List, QStringLiteral("Shared"));
    form->IndiNotes->DeleteClick();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(hans->HasNote(shared));
    EXPECT_TRUE(source->HasNote(shared));
    // Both notes are still in the tree: the shared one was only detached, and the other has not
    // been touched yet.
    EXPECT_EQ(tree->Notes.Count(), 2);

    select(form->IndiNotes->List, QStringLiteral("Alone"));
    form->IndiNotes->DeleteClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(hans->HasNote(alone)); // No keeps it
    answer = true;
    // The refused deletion left the row selected, so the command can be repeated without choosing
    // the row again.
    form->IndiNotes->DeleteClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(hans->NotesCount(), 0);
    // Of two notes only Alone was freed. The shared note lives on through the source, although
    // Hans no longer holds either of them.
    EXPECT_EQ(tree->Notes.Count(), 1);
    EXPECT_TRUE(rows(form->IndiNotes->List).isEmpty());
}

// Uses are counted over other persons too, not only over what this form shows. Twice is held by
// Hans and Anna, so the tree keeps both media after the first deletion; Once has Hans alone, so
// the count falls from 2 to 1.
TEST_F(IndiPagesTest, MediumAttachedOnceIsFreedAndTwiceOnlyDetached)
{
    TMultimedia *once = medium(QStringLiteral("Once")), *twice = medium(QStringLiteral("Twice"));
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    hans->AddMedium(once);
    hans->AddMedium(twice);
    anna->AddMedium(twice);
    form->SetIndividual(hans, nullptr);

    select(form->IndiDocuments->List, QStringLiteral("Twice"));
    form->IndiDocuments->DeleteClick();
    EXPECT_EQ(tree->Multimedias.Count(), 2);
    EXPECT_TRUE(anna->HasMedium(twice));
    EXPECT_FALSE(hans->HasMedium(twice));

    // Detaching the first medium may have been reported too. With the log emptied, a MediaChanged
    // found below can only come from freeing the second.
    main.Calls.clear();
    select(form->IndiDocuments->List, QStringLiteral("Once"));
    form->IndiDocuments->DeleteClick();
    EXPECT_EQ(tree->Multimedias.Count(), 1);
    EXPECT_EQ(hans->MediaCount(), 0);
    // Viewers of a freed medium are told first.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("MediaChanged")));
}

// Rows 0 and 1 are Hans's own media A and B, row 2 is C of the birth. Order can be changed only
// inside the first group, because a move across its edge would mean a change of holder.
TEST_F(IndiPagesTest, MediaMoveOnlyAmongTheRecordsOwnAndSwitchEveryListToIcons)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    TMultimedia *a = medium(QStringLiteral("A")), *b = medium(QStringLiteral("B"));
    hans->AddMedium(a);
    hans->AddMedium(b);
    birth->AddMedium(medium(QStringLiteral("C")));
    form->SetIndividual(hans, nullptr);
    TMediaList *list = form->IndiDocuments;

    list->List->setCurrentRow(1);
    EXPECT_TRUE(list->UpButton->isEnabled());
    EXPECT_FALSE(list->DownButton->isEnabled()); // the next row is the event's
    // B goes from row 1 to row 0 and A takes its place. The selection travels with the medium, so
    // a second press of the same button would act on B again.
    list->Move(-1);
    EXPECT_EQ(hans->Medium(0), b);
    EXPECT_EQ(list->CurrentMedium(), b);
    // An event's medium stays where it is, and nothing moves onto its row.
    list->List->setCurrentRow(2);
    EXPECT_FALSE(list->UpButton->isEnabled());
    // Both directions across the edge are tried, from the event's row to an own row and the
    // reverse. The order stays B, A after either call.
    list->MoveTo(2, 0);
    list->MoveTo(0, 2);
    EXPECT_EQ(hans->Medium(0), b);
    EXPECT_EQ(hans->Medium(1), a);

    // The caller owns the menu. The action found in it belongs to the menu, so the menu has to
    // stay alive until the action has been triggered.
    std::unique_ptr<QMenu> menu(list->BuildMenu());
    QAction *icons = nullptr;
    for (QAction *act : menu->actions())
        if (act->text() == QStringLiteral("Icons")) icons = act;
    ASSERT_TRUE(icons);
    main.Calls.clear();
    icons->trigger();
    EXPECT_TRUE(ShowMediaIcons);
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("MediaChanged")));
}

// A person may have several events of one kind, with one of them marked as primary and shown in
// bold. The command makes sense only where there is another event of the same kind to take the
// mark from, which is why the single death does not offer it.
TEST_F(IndiPagesTest, MakeEventPrimaryIsOfferedForTheOtherOfTwoBirths)
{
    TEvent *first = addEvent(hans, evBIRT, 1850);
    TEvent *second = addEvent(hans, evBIRT, 1851);
    second->isprimary = true;
    addEvent(hans, evDEAT, 1900);
    form->SetIndividual(hans, nullptr);
    QListWidget *list = form->IndiEvents;
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(list->item(0)->font().bold());
    EXPECT_TRUE(list->item(1)->font().bold());

    // The menu is built afresh for the chosen row, since its entries depend on the selection. An
    // entry that is missing and one that is disabled both count as not offered.
    auto offered = [&](int row) {
        list->setCurrentRow(row);
        std::unique_ptr<QMenu> menu(form->MenuIndiEventsPopup(false));
        const QAction *a = menu->findChild<QAction *>(QStringLiteral("SetPrimaryEvent"));
        return a && a->isEnabled();
    };
    EXPECT_TRUE(offered(0));
    EXPECT_FALSE(offered(1)); // primary already
    EXPECT_FALSE(offered(2)); // the only death

    // The last call of offered left the death selected, so the first birth has to be chosen again
    // before the command runs.
    list->setCurrentRow(0);
    form->MenuIndiSetPrimaryEventClick();
    EXPECT_TRUE(first->isprimary);
    // Marking one event takes the mark from the other, so FindPrimary has a single answer. The
    // fonts below show that the list was refreshed by the command itself, without a reload by the
    // test.
    EXPECT_FALSE(second->isprimary);
    EXPECT_EQ(hans->FindPrimary(evBIRT), first);
    EXPECT_TRUE(form->IndiEvents->item(0)->font().bold());
    EXPECT_FALSE(form->IndiEvents->item(1)->font().bold());
}

// The steps build on each other: the calls to the event editor are numbered 0 to 3 across the
// whole test, and the deletions at the end rely on the records made at the start.
TEST_F(IndiPagesTest, EventCommandsOfPersonAndPartnership)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    // The new event made below must get the next number after this one: 4 gives 5.
    birth->entrynum = 4;
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    TFamily *fam = addFamily(hans, anna);
    TEvent *marr = addEvent(fam, evMARR, 1875);
    // Hans attended the christening of Anna's brother.
    TIndividual *karl = person(QStringLiteral("Roth"), QStringLiteral("Karl"));
    TEvent *chr = addEvent(karl, evCHR, 1860);
    // The attendance is an event in Hans's own list, separate from the christening, which stays
    // with Karl. Commands on it therefore have to decide which of the two events and which of the
    // two persons they mean.
    TEvent *attendance = addWitness(chr, karl, hans);
    form->SetIndividual(hans, nullptr);

    form->IndiAddEventClick();
    ASSERT_EQ(editorCalls.size(), 1);
    EXPECT_TRUE(editorCalls[0].isNew);
    EXPECT_TRUE(editorCalls[0].allowCodeChange);
    EXPECT_EQ(editorCalls[0].owner, hans);
    // A new event starts with the general code, and the code may be changed in the editor, because
    // the command does not ask for the kind of event first.
    EXPECT_EQ(newEventCode, evEVEN);
    EXPECT_EQ(newEventEntry, 5);

    // The first argument picks the list: false for the person's events, true for those of the
    // partnership.
    form->SelectEvent(false, birth);
    form->IndiEventsDblClick();
    ASSERT_EQ(editorCalls.size(), 2);
    EXPECT_EQ(editorCalls[1].event, birth);
    EXPECT_EQ(editorCalls[1].owner, hans);
    EXPECT_FALSE(editorCalls[1].isNew);

    // An attendance opens the attended event with its owner; the menu goes to that person.
    form->SelectEvent(false, attendance);
    form->IndiEventsDblClick();
    ASSERT_EQ(editorCalls.size(), 3);
    EXPECT_EQ(editorCalls[2].event, chr);
    EXPECT_EQ(editorCalls[2].owner, karl);
    EXPECT_EQ(editorCalls[2].caption, karl->namefirstlast());
    // An attendance takes no task, so null comes back. The task count of 1 checked further down
    // confirms that nothing was created here.
    EXPECT_EQ(form->MenuIndiAddTaskClick(), nullptr);
    form->MenuIndiGotoWitnessedClick();
    EXPECT_EQ(main.Shown, QList<TRecord *>{karl});

    // A task for an event of the partnership.
    form->SelectEvent(true, marr);
    TTask *task = form->MenuMarrAddTaskClick();
    ASSERT_TRUE(task);
    EXPECT_EQ(tree->TASKs.Count(), 1);
    form->MarriageAddEventClick();
    ASSERT_EQ(editorCalls.size(), 4);
    EXPECT_EQ(editorCalls[3].owner, fam);
    EXPECT_EQ(editorCalls[3].caption, fam->Names());

    // Deleting asks nothing; the attendance leaves the christening's attendees.
    form->SelectEvent(false, attendance);
    // The deletion starts from Hans but also has to reach the christening, which belongs to Karl;
    // otherwise Karl's event would go on listing an attendee whose record is gone.
    form->IndiDeleteEventClick();
    EXPECT_EQ(chr->AttendantsCount(), 0);
    form->SelectEvent(true, marr);
    form->MarriageDeleteEventClick();
    EXPECT_EQ(fam->EventCount(), 0);
    EXPECT_EQ(form->MarriageEvents->count(), 0);
    // Only the birth is left. The event from the add command was freed by the noting function and
    // never reached the list, and the attendance has just been deleted.
    EXPECT_EQ(rows(form->IndiEvents), QStringList{birth->Description()});
}

TEST_F(IndiPagesTest, DeletingTheEventOpenInTheEventEditorClosesIt)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    TEvent *death = addEvent(hans, evDEAT, 1900);
    // This test needs the real editor, so the noting function from SetUp is replaced before the
    // first event is opened.
    main.EventEditor = ShowEventEditor;
    form->SetIndividual(hans, nullptr);
    form->SelectEvent(false, birth);
    form->IndiEventsDblClick();
    ASSERT_TRUE(EditEventForm);
    ASSERT_EQ(EditEventForm->EditedEvent(), birth);

    // Another event leaves the editor open.
    form->SelectEvent(false, death);
    form->IndiDeleteEventClick();
    // The pointer has to be checked before the next line uses it, because a wrongly closed editor
    // may already be destroyed.
    ASSERT_TRUE(EditEventForm);
    EXPECT_TRUE(EditEventForm->isVisible());

    form->SelectEvent(false, birth);
    form->IndiDeleteEventClick();
    // Either result counts as closed: the form is gone, or it is hidden and waits to be destroyed.
    // The null test must come first, as the second half uses the pointer.
    EXPECT_TRUE(!EditEventForm || !EditEventForm->isVisible());
    EXPECT_EQ(hans->EventCount(), 0);
    EXPECT_EQ(form->IndiEvents->count(), 0);
}

TEST_F(IndiPagesTest, EventListFollowsADateTypedIntoTheQuickRows)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    form->SetIndividual(hans, nullptr);
    // The array counts from 0, so 0 is the birth row and 2 the row for the death.
    QLineEdit *date = form->IndiEventEditors[0].Date;
    date->setText(QStringLiteral("1852"));
    // Setting the text in code moves no focus, so the exit handler is called by hand to store the
    // date.
    form->DayExit(date);
    // Description is asked again after the change, so both sides carry the new year and an
    // outdated row would show up as a difference.
    EXPECT_EQ(rows(form->IndiEvents), QStringList{birth->Description()});
    EXPECT_TRUE(form->IndiEvents->item(0)->text().contains(QStringLiteral("1852")));
    // A death typed into its row is listed at once.
    form->IndiEventEditors[2].Date->setText(QStringLiteral("1900"));
    // Writing the fields back creates the death from its typed date, so the list grows from one
    // row to two without a separate reload.
    form->GetIndividual();
    EXPECT_EQ(form->IndiEvents->count(), 2);
}

// The two numbers in each case are running totals, since all drops go to the same person. Hans
// starts with 1 name and 0 events. Johann makes 2 names and its repeat changes nothing, Maier
// makes 3; Baker as occupation makes 1 event, its repeat none, and the same word as a religion
// makes 2.
TEST_F(IndiPagesTest, DropsOnThePersonSide)
{
    form->SetIndividual(hans, nullptr);
    struct Case {
        int kind, mode;
        QString text;
        int names, events;
    } cases[] = {
        {dkName, emFirstnames, QStringLiteral("Johann"), 2, 0},
        {dkName, emFirstnames, QStringLiteral("Johann"), 2, 0}, // has it already
        {dkName, emLastnames, QStringLiteral("Maier"), 3, 0},
        {dkEventValue, emOccupations, QStringLiteral("Baker"), 3, 1},
        {dkEventValue, emOccupations, QStringLiteral("Baker"), 3, 1}, // the same occupation again
        {dkEventValue, emReligions, QStringLiteral("Baker"), 3, 2},
        {dkEventValue, emIslands, QStringLiteral("x"), 3, 2}, // no event of that list
    };
    for (const Case &c : cases) {
        std::unique_ptr<QMimeData> data(NewRecordDragData(c.kind, nullptr, nullptr, c.mode, c.text));
        // Acceptance looks at the kind of data, not at whether the drop will change anything: the
        // repeats and the value without a matching event are accepted as well.
        EXPECT_TRUE(form->IndiDragAccepts(data.get()));
        form->IndiDragDrop(data.get());
        EXPECT_EQ(hans->NameCount(), c.names) << c.text.toStdString() << c.mode;
        EXPECT_EQ(hans->EventCount(), c.events) << c.text.toStdString() << c.mode;
    }
    EXPECT_EQ(hans->NameGet(1)->Firstname(), QStringLiteral("Johann"));
    EXPECT_EQ(hans->Event(0)->code, evOCCU);
    EXPECT_EQ(form->IndiEvents->count(), 2);

    // Records: a note, a medium and a source from their windows.
    TNote *n = note(QStringLiteral("Dropped"));
    std::unique_ptr<QMimeData> noteData(NewRecordDragData(dkNote, n));
    EXPECT_TRUE(form->IndiDragDrop(noteData.get()));
    EXPECT_TRUE(hans->HasNote(n));
    // The form turns to the page that holds the dropped item, so the user sees where it went.
    EXPECT_EQ(form->IndiPageControl->currentWidget(), form->IndiNotes);
    auto *source = new TSource(tree);
    std::unique_ptr<QMimeData> sourceData(NewRecordDragData(dkSource, source));
    EXPECT_TRUE(form->IndiDragDrop(sourceData.get()));
    ASSERT_EQ(hans->SourceCitsCount(), 1);
    // A source is not attached itself. The drop creates a citation on the person, and the citation
    // points to the source.
    EXPECT_EQ(hans->SourceCit(0)->source(), source);

    // A medium deleted after its drag began is not attached.
    TMultimedia *m = medium(QStringLiteral("Gone"));
    std::unique_ptr<QMimeData> mediumData(NewRecordDragData(dkMedium, nullptr, m));
    // The drag data was made while the medium existed, so the drop has to find out for itself that
    // the record is gone. It reports this by returning false and leaves the person as it was.
    delete m;
    EXPECT_FALSE(form->IndiDragDrop(mediumData.get()));
    EXPECT_EQ(hans->MediaCount(), 0);
    EXPECT_EQ(form->IndiDocuments->List->count(), 0);
}

TEST_F(IndiPagesTest, ValueListWindowDragsItsModeAndValueToThePerson)
{
    // Anna is never shown in the form. She has to exist so that her first name appears in the
    // value list window.
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    Q_UNUSED(anna);
    form->SetIndividual(hans, nullptr);
    // Asks the list's model for the drag data, as the view does when a drag starts, so mode and
    // value come from the window and not from the test. The caller owns the result; null means
    // that no row has the value.
    auto dragged = [](TNamesForm *list, const QString &value) -> QMimeData * {
        QAbstractItemModel *model = list->ValueList->model();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i, 0).data().toString() == value) return model->mimeData({model->index(i, 0)});
        return nullptr;
    };
    TNamesForm *firstNames = OpenNamesForm(emFirstnames);
    std::unique_ptr<QMimeData> data(dragged(firstNames, QStringLiteral("Anna")));
    ASSERT_TRUE(data);
    EXPECT_TRUE(form->IndiDragDrop(data.get()));
    ASSERT_EQ(hans->NameCount(), 2);
    EXPECT_EQ(hans->NameGet(1)->Firstname(), QStringLiteral("Anna"));
    // Only the dragged part is filled in. The new name does not borrow the last name of the
    // existing one.
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QString());

    // Dropped onto the last-name field, a last name goes to the person, not into the field.
    std::unique_ptr<QMimeData> last(NewRecordDragData(dkName, nullptr, nullptr, emLastnames, QStringLiteral("Maier")));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, last.get(), Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the field, with the enter event before the drop as in a real
    // drag. A plain line edit would insert dropped text, so the unchanged Meier below shows that
    // the form handled the drop instead.
    QCoreApplication::sendEvent(form->Lastname, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, last.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Lastname, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(form->Lastname->text(), QStringLiteral("Meier"));
    ASSERT_EQ(hans->NameCount(), 3);
    EXPECT_EQ(hans->NameGet(2)->Lastname(), QStringLiteral("Maier"));

    // TearDown does not look after the value list windows, so they are closed here. An entry of
    // the array may be null and has to be skipped.
    for (TNamesForm *f : NamesForms)
        if (f) {
            f->close();
            delete f;
        }
}

TEST_F(IndiPagesTest, DropsOnThePartnershipAndOnPlaceFields)
{
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"), QStringLiteral("F"));
    TFamily *fam = addFamily(hans, anna);
    form->SetIndividual(hans, nullptr);

    TMultimedia *m = medium(QStringLiteral("Wedding"));
    std::unique_ptr<QMimeData> mediumData(NewRecordDragData(dkMedium, nullptr, m));
    // The side of the form on which the data is dropped decides the record: the medium goes to the
    // partnership and must not turn up with Hans as well.
    EXPECT_TRUE(form->MarriageDragDrop(mediumData.get()));
    EXPECT_TRUE(fam->HasMedium(m));
    EXPECT_FALSE(hans->HasMedium(m));
    EXPECT_EQ(rows(form->MarriageDocuments->List), QStringList{QStringLiteral("Wedding")});
    // Names and event values are for the person only.
    std::unique_ptr<QMimeData> nameData(NewRecordDragData(dkName, nullptr, nullptr, emLastnames, QStringLiteral("X")));
    EXPECT_FALSE(form->MarriageDragAccepts(nameData.get()));

    // A place from the places window replaces the field's text and is stored.
    std::unique_ptr<QMimeData> place(NewRecordDragData(dkPlace, nullptr, nullptr, 0, QStringLiteral("Bonn")));
    QLineEdit *birthPlace = form->IndiEventEditors[0].Place;
    QLineEdit *marrPlace = form->FamEventEditors[0].Place;
    // A place means something only for one event row. The person side as a whole refuses it, while
    // the place field of a row takes it.
    EXPECT_FALSE(form->IndiDragAccepts(place.get()));
    EXPECT_TRUE(form->LocationDragAccepts(birthPlace, place.get()));
    EXPECT_TRUE(form->LocationDragDrop(birthPlace, place.get()));
    // Hans had no birth and the partnership no marriage before these drops. Storing the place
    // creates the event at once, without waiting for the focus to leave the field.
    EXPECT_EQ(hans->GetPrimaryLocation(evBIRT), QStringLiteral("Bonn"));
    EXPECT_TRUE(form->LocationDragDrop(marrPlace, place.get()));
    EXPECT_EQ(fam->GetPrimaryLocation(evMARR), QStringLiteral("Bonn"));
    // A note dropped on a family row's place field goes to the partnership.
    TNote *n = note(QStringLiteral("Family"));
    std::unique_ptr<QMimeData> noteData(NewRecordDragData(dkNote, n));
    EXPECT_TRUE(form->LocationDragDrop(marrPlace, noteData.get()));
    EXPECT_TRUE(fam->HasNote(n));
    EXPECT_FALSE(hans->HasNote(n));
}

// Fields show a place without its empty levels, but the record keeps them. The test follows a
// place in both directions: from record to suggestion, and from the accepted suggestion back to
// the full text.
TEST_F(IndiPagesTest, QuickRowPlacesCompleteFromTheTreesPlacesAsTheFieldsShowThem)
{
    TIndividual *anna = person(QStringLiteral("Roth"), QStringLiteral("Anna"));
    addEvent(anna, evDEAT, 1900)->place.name = QStringLiteral("Dublin, , , Ireland");
    addEvent(anna, evRESI, 1880)->place.name = QStringLiteral("Dundee, Scotland");
    TFamily *fam = addFamily(hans, anna);
    addEvent(fam, evMARR, 1875)->place.name = QStringLiteral("Durham");
    // The form has to be visible, because a widget in a hidden window does not receive the focus
    // that the steps below give to the fields.
    form->show();
    form->SetIndividual(hans, nullptr);

    // The first match completes what is typed; the rest are offered.
    TQuorSmartEdit *birthPlace = form->IndiEventEditors[0].Place;
    birthPlace->setFocus();
    // All three stored places begin with these letters, so offering any of them now would be a
    // guess. The third letter narrows them to Dublin, and case plays no part: "dub" finds
    // "Dublin".
    QTest::keyClicks(birthPlace, QStringLiteral("du"));
    EXPECT_TRUE(birthPlace->Items.isEmpty()) << "two letters are too few";
    QTest::keyClicks(birthPlace, QStringLiteral("b"));
    EXPECT_EQ(birthPlace->Items, QStringList{QStringLiteral("Dublin, Ireland")});
    EXPECT_EQ(birthPlace->text(), QStringLiteral("Dublin, Ireland"));
    // Taken, the place is the one it was offered for, empty levels and all.
    form->WriteBack();
    EXPECT_EQ(hans->GetPrimaryLocation(evBIRT), QStringLiteral("Dublin, , , Ireland"));

    // The partnership's rows offer the same names, family places included.
    TQuorSmartEdit *marrPlace = form->FamEventEditors[0].Place;
    marrPlace->setFocus();
    EXPECT_EQ(marrPlace->text(), QStringLiteral("Durham"));
    marrPlace->clear();
    // Two steps, again with capitals: after the third letter Dundee is the only match, and Dublin
    // and Durham drop out.
    QTest::keyClicks(marrPlace, QStringLiteral("DU"));
    QTest::keyClicks(marrPlace, QStringLiteral("n"));
    EXPECT_EQ(marrPlace->Items, QStringList{QStringLiteral("Dundee, Scotland")});
    marrPlace->clear();
    QTest::keyClicks(marrPlace, QStringLiteral("dur"));
    EXPECT_EQ(marrPlace->Items, QStringList{QStringLiteral("Durham")});

    // A place stored anew is offered from then on.
    birthPlace->setFocus();
    birthPlace->clear();
    QTest::keyClicks(birthPlace, QStringLiteral("Dresden"));
    form->WriteBack();
    // No stored place begins this way, so the typed text stays as it is and becomes a new place.
    // The partnership's row then finds it, which shows that the suggestions are not fixed when the
    // form loads.
    EXPECT_EQ(hans->GetPrimaryLocation(evBIRT), QStringLiteral("Dresden"));
    marrPlace->setFocus();
    marrPlace->clear();
    QTest::keyClicks(marrPlace, QStringLiteral("dre"));
    EXPECT_EQ(marrPlace->Items, QStringList{QStringLiteral("Dresden")});
}

TEST_F(IndiPagesTest, ShellRebuildCallsShowWhatChangedElsewhere)
{
    TEvent *birth = addEvent(hans, evBIRT, 1850);
    form->SetIndividual(hans, nullptr);
    EXPECT_EQ(form->IndiNotes->List->count(), 0);
    // Empty lists say so; the media list has no text of its own.
    EXPECT_EQ(form->IndiNotes->List->NoItemsText(), QStringLiteral("no notes - click on + to add a note"));
    // The member is declared with a more general type, so the cast is needed to reach the text. It
    // is unchecked and holds only as long as the list really is of that class.
    EXPECT_EQ(static_cast<TEmptyTextList *>(form->IndiEvents)->NoItemsText(),
              QStringLiteral("no known facts or events - click on + to add one"));
    EXPECT_EQ(form->IndiDocuments->List->NoItemsText(), QString());
    birth->AddNote(note(QStringLiteral("Later")));
    hans->AddMedium(medium(QStringLiteral("Later")));
    hans->AddSourceCit(citation(QStringLiteral("Later")));
    // Notes, medium and citation were attached straight to the records, so the form knows nothing
    // of them yet. Only the page named by the flag is refilled; the media list still shows 0 rows
    // although Hans already holds a medium.
    form->Rebuild(rbNotes);
    EXPECT_EQ(rows(form->IndiNotes->List), QStringList{of(birth) + QStringLiteral("Later")});
    EXPECT_EQ(form->IndiDocuments->List->count(), 0);
    // The flags can be combined, and one call then refills both pages.
    form->Rebuild(rbMedia | rbSources);
    EXPECT_EQ(form->IndiDocuments->List->count(), 1);
    EXPECT_EQ(form->IndiSources->List->count(), 1);
    // Closed, the pages let go of everything.
    form->close();
    EXPECT_EQ(form->IndiNotes->List->count(), 0);
    EXPECT_EQ(form->IndiEvents->count(), 0);
}

} // namespace
