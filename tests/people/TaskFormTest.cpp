/*
 * Drives the task list, the task editor, the notes window and the note editor against a small
 * family tree, calling their click handlers and sending real key presses. The windows are reached
 * through globals such as EditTaskForm, and modal questions are answered by replaceable hooks, so
 * no dialog waits for a user. A typical case builds records, opens a window, acts on it, then
 * checks both the widgets and the stored records. Editors write their fields back when closed,
 * which is why many cases close one before looking at the task. The list windows filter after a
 * short delay unless rebuilt directly, and the key tests depend on that delay.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "common/SearchFieldKeys.h"
#include "controls/AttachmentLists.h"
#include "controls/RecordDrag.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellSettings.h"
#include "people/EditNote.h"
#include "controls/HelpPanel.h"
#include "people/EditTask.h"
#include "people/NotesForm.h"
#include "people/TaskClasses.h"
#include "people/TaskForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QTextCursor>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

using zolt::test::TreeTest;

namespace
{

// Shares one tree and one set of global windows, hooks and settings per test. Whatever a test
// leaves open or installed there would reach the next one, so TearDown undoes it in a fixed order.
class TaskWindowsTest : public TreeTest
{
protected:
    // Several tests compare literal texts such as "Normal", "done." and "Note of with notes", so
    // the English texts have to be in place for the whole test.
    zolt::test::EnglishTexts english;
    // True when this fixture installed the automatic checks itself, so that TearDown does not free
    // checks that were already there.
    bool installedChecks = false;

    // The base class goes first because the helpers need its tree. The settings are reset before a
    // window opens, since the task list remembers its sort order and its completed switch in
    // globals.
    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        if (!TaskChecks()) {
            InstallTaskChecks();
            installedChecks = true;
        }
        InstallTaskWindowHooks();
    }
    // Windows go before the tree, because they hold pointers to its records. Editors are abandoned
    // or made to drop their task instead of being closed, as closing would save half-typed fields.
    void TearDown() override
    {
        for (TEditNoteForm *f : NoteEditors()) f->Abandon();
        if (EditTaskForm) EditTaskForm->DropTask();
        if (TaskForm) TaskForm->close();
        if (NotesForm) NotesForm->close();
        // Objects released with deleteLater wait for an event loop that a test does not run.
        // Sending the deferred deletes here destroys the windows while the tree they refer to
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hooks set by a test may capture its local variables by reference and must not outlive
        // it. IndiSelectRunHook is not cleared here, so a test that sets it has to clear it
        // itself.
        TaskEditorChooseRepository = nullptr;
        EventChooserRunHook = nullptr;
        // Cleared even if the checks were installed elsewhere, since they then live on after this
        // test.
        if (TTaskCheckList *c = TaskChecks()) c->hooks = {};
        if (installedChecks) FreeTaskChecks();
        // Must follow the closing of the task list, which writes its sort order and completed
        // switch into these settings.
        ResetShellSettings();
        TreeTest::TearDown();
    }

    // Priority runs from 0 (low) to 2 (high) and progress is a percentage, with 100 meaning
    // completed. The date counts days from 30 December 1899, and 0 means no due date.
    TTask *task(const QString &title, int priority = 1, int progress = 0, double date = 0)
    {
        auto *t = new TTask(tree);
        tree->TASKs.append(t);
        t->title = title;
        t->priority = priority;
        t->progress = progress;
        t->date = date;
        return t;
    }
    static TIndividual *person(const QString &first, const QString &sex)
    {
        auto *p = new TIndividual;
        p->SetFirstName(first);
        p->SetLastName(QStringLiteral("Doe"));
        p->SetSex(sex);
        return p;
    }
    // A child whose biological father is a woman: the father check fails for it.
    TIndividual *failingChild(TIndividual **fatherOut = nullptr)
    {
        // The father's sex is the one thing wrong here, so a test can cure the failure by setting
        // it to "M" through fatherOut.
        TIndividual *father = person(QStringLiteral("Pat"), QStringLiteral("F"));
        TIndividual *child = person(QStringLiteral("Kim"), QStringLiteral("M"));
        TFamily *fam = addFamily(father, nullptr);
        addChild(fam, child);
        if (fatherOut) *fatherOut = father;
        return child;
    }
    // Calls BuildList directly, so the list is filled on return and a test need not wait for the
    // window's timer.
    TTaskForm *shownList()
    {
        TTaskForm *f = OpenTaskForm();
        f->show();
        f->BuildList();
        return f;
    }
    // Keeps the order of the tasks, so one comparison covers both the filter and the sorting.
    static QStringList titles(const QList<TTask *> &tasks)
    {
        QStringList l;
        for (TTask *t : tasks) l << t->title;
        return l;
    }
};

TEST_F(TaskWindowsTest, OrdersAndFilters)
{
    // B is created before A, so a list that merely followed creation order would fail the
    // repository case.
    auto *repoB = new TRepository(tree);
    repoB->name = QStringLiteral("B archive");
    auto *repoA = new TRepository(tree);
    repoA->name = QStringLiteral("A archive");

    TTask *low = task(QStringLiteral("low"), 0);
    TTask *highLate = task(QStringLiteral("high late"), 2, 0, 46000);
    task(QStringLiteral("high early"), 2, 0, 45000);
    // The capital H checks that sorting by title ignores case: a case-sensitive order would put
    // this task before "done" and the other "high" ones.
    TTask *highNone = task(QStringLiteral("High none"), 2);
    TTask *done = task(QStringLiteral("done"), 2, 100, 44000);
    highNone->Repository = repoB;
    low->Repository = repoA;
    // The word "Parish" occurs in the link text of this description and in no title, so finding it
    // shows that descriptions are searched too.
    highLate->Description = {QStringLiteral("Ask the <A HREF=\"UID0\">Parish</A> clerk")};

    // With the default priority order the three tasks of priority 2 come first, by date: 45000,
    // 46000, then the undated one. The task of priority 0 follows.
    TTaskForm *f = shownList();
    // Completed tasks are hidden by default.
    EXPECT_EQ(titles(f->ListedTasks()),
              (QStringList{"high early", "high late", "High none", "low"}));

    // By priority and by repository the completed task stays last, although it has priority 2 and
    // the earliest date. By due date its 44000 puts it first, and undated tasks go to the end. By
    // repository, "A archive" and "B archive" come before tasks that have none.
    struct Case {
        int order;
        QStringList expected;
    } cases[] = {
        {tsoPriority, {"high early", "high late", "High none", "low", "done"}},
        {tsoDueDate, {"done", "high early", "high late", "High none", "low"}},
        {tsoRepository, {"low", "High none", "high early", "high late", "done"}},
        {tsoAlphabetical, {"done", "high early", "high late", "High none", "low"}},
    };
    f->SetShowDone(true);
    EXPECT_TRUE(f->ShowDoneAction->isChecked());
    for (const Case &c : cases) {
        f->SetSortOrder(c.order);
        EXPECT_EQ(titles(f->ListedTasks()), c.expected) << "order " << c.order;
    }
    (void)done;

    // Search: description or title, any case; "*" is everything.
    f->SearchEdit->setText(QStringLiteral("parish"));
    f->BuildList();
    EXPECT_EQ(titles(f->ListedTasks()), (QStringList{"high late"}));
    f->SearchEdit->setText(QStringLiteral("NONE"));
    f->BuildList();
    EXPECT_EQ(titles(f->ListedTasks()), (QStringList{"High none"}));
    f->SearchEdit->setText(QStringLiteral("*"));
    f->BuildList();
    EXPECT_EQ(f->ListedTasks().size(), 5);

    // The order and the completed switch are remembered on close.
    f->close();
    // Alphabetical is the last order the loop above applied, so it is the one remembered.
    EXPECT_EQ(TasksSortOrder, int(tsoAlphabetical));
    EXPECT_TRUE(TasksShowDone);
}

TEST_F(TaskWindowsTest, TextHelpers)
{
    // A line break tag becomes CR LF, z elements vanish with their content in either letter case,
    // and a link leaves just its text.
    EXPECT_EQ(TaskPlainText({QStringLiteral("a<br>b<z>hidden</z><Z>x</Z> <A HREF=\"UID1\">Ann</A>")}),
              QStringLiteral("a\r\nb Ann"));
    // The pattern is trimmed, upper-cased beyond ASCII as well, and wrapped in stars. A star
    // already typed in front is not doubled, and blanks alone give an empty pattern instead of one
    // matching everything.
    EXPECT_EQ(TaskSearchPattern(QStringLiteral("  m\u00fcller ")), QStringLiteral("*M\u00dcLLER*"));
    EXPECT_EQ(TaskSearchPattern(QStringLiteral("*x")), QStringLiteral("*X*"));
    EXPECT_EQ(TaskSearchPattern(QStringLiteral("   ")), QString());
    // Day 2 is 1 January 1900, two days after 30 December 1899, which is why the heading line must
    // contain 1900.
    TTask *t = task(QStringLiteral("Title"), 1, 0, 2);
    t->Description = {QStringLiteral("one<br>two"), QStringLiteral("three")};
    const QStringList lines = TaskEntryLines(t);
    // One heading line plus three text lines: the break tag splits the first description entry
    // into "one" and "two", and "three" is an entry of its own.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Title")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("1900")));
    EXPECT_EQ(lines.mid(1), (QStringList{"one", "two", "three"}));
}

TEST_F(TaskWindowsTest, AutomaticTasksFollowTheirChecks)
{
    TIndividual *father = nullptr;
    TIndividual *child = failingChild(&father);
    // The failing father check creates this task and returns it; a null result would mean that the
    // check passed.
    TTask *auto1 = TaskChecks()->RunForIndividual(child);
    ASSERT_NE(auto1, nullptr);
    TTask *manual = task(QStringLiteral("manual"), 0);

    TTaskForm *f = shownList();
    EXPECT_EQ(f->ListedTasks(), (QList<TTask *>{auto1, manual}));

    // Ignoring: the automatic task is done while its check fails.
    f->SetShowDone(true);
    // Both tasks are selected, yet the click below changes the automatic one alone: a manual task
    // has no check to ignore and keeps its progress.
    f->SelectTasks({auto1, manual});
    EXPECT_FALSE(f->IgnoreTaskChecked());
    f->IgnoreTaskClick();
    EXPECT_EQ(auto1->progress, 100);
    EXPECT_EQ(manual->progress, 0);
    EXPECT_TRUE(tree->Touched());
    // Its priority of 2 does not lift it above the ignored task, which shows that being ignored
    // counts first among the completed ones.
    auto *archived = task(QStringLiteral("archived"), 2, 100);
    f->BuildList();
    // Ignored tasks sort before other completed ones.
    EXPECT_EQ(f->ListedTasks(), (QList<TTask *>{manual, auto1, archived}));
    // The same click works as a switch: on a task already ignored it puts the progress back from
    // 100 to 0.
    f->SelectTasks({auto1});
    EXPECT_TRUE(f->IgnoreTaskChecked());
    f->IgnoreTaskClick();
    EXPECT_EQ(auto1->progress, 0);

    // Fixed: the task deletes itself at the next rebuild, and its editor goes.
    OpenTaskEditor(auto1);
    ASSERT_NE(EditTaskForm, nullptr);
    // Correcting the father does nothing to the task by itself; the check is run again by the
    // BuildList that follows.
    father->SetSex(QStringLiteral("M"));
    f->BuildList();
    // The task has been freed by now, so auto1 may be compared as an address but not dereferenced.
    EXPECT_FALSE(tree->TASKs.contains(auto1));
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_EQ(f->ListedTasks(), (QList<TTask *>{manual, archived}));
}

TEST_F(TaskWindowsTest, AnArchivedAutomaticTaskStaysCompleted)
{
    TIndividual *father = nullptr;
    TIndividual *child = failingChild(&father);
    TTask *t = TaskChecks()->RunForIndividual(child);
    ASSERT_NE(t, nullptr);
    OpenTaskEditor(t);
    TEditTaskForm *e = EditTaskForm;
    EXPECT_TRUE(e->StateLabel->text().contains(QStringLiteral("deleted")));
    // Takes effect on the task at once, without closing the editor. From here a passing check
    // completes the task and keeps it, where it would otherwise delete it.
    e->SetAutoDelete(false);
    EXPECT_FALSE(t->autodelete);
    EXPECT_TRUE(e->StateLabel->text().contains(QStringLiteral("archived")));
    father->SetSex(QStringLiteral("M"));
    TTaskForm *f = shownList();
    // The rebuild found the check passing and completed the task, so the default filter hides it.
    EXPECT_TRUE(f->ListedTasks().isEmpty());
    f->SetShowDone(true);
    ASSERT_EQ(f->ListedTasks(), (QList<TTask *>{t}));
    EXPECT_TRUE(t->Done());
    // The editor stayed open while the list changed the task under it; Rebuild brings its state
    // label up to date.
    e->Rebuild(rbAll);
    EXPECT_EQ(e->StateLabel->text(), GetText(5377));
}

TEST_F(TaskWindowsTest, DeleteAsksAndFreesTheEditorsTask)
{
    TTask *a = task(QStringLiteral("a"));
    TTask *b = task(QStringLiteral("b"));
    TTaskForm *f = shownList();
    int asked = 0;
    bool answer = false;
    // Replaces the question to the user. The locals are captured by reference, so changing answer
    // later changes the reply, and the function must not be called once the test has ended.
    f->ConfirmDelete = [&] {
        ++asked;
        return answer;
    };
    f->SelectTasks({a});
    f->DeleteTaskClick();
    EXPECT_EQ(asked, 1);
    // The refused question leaves both tasks in the tree.
    EXPECT_EQ(tree->TASKs.size(), 2);

    OpenTaskEditor(a);
    ASSERT_NE(EditTaskForm, nullptr);
    // Unsaved text gives the editor something to write. Deleting the task must close the editor
    // without saving into freed memory.
    EditTaskForm->TitleEdit->setText(QStringLiteral("typed"));
    answer = true;
    f->SelectTasks({a});
    f->DeleteTaskClick();
    EXPECT_EQ(tree->TASKs, (TTasks{b}));
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_EQ(f->ListedTasks(), (QList<TTask *>{b}));
    // Nothing selected: nothing asked.
    f->SelectTasks({});
    f->DeleteTaskClick();
    // One refused and one accepted deletion make two questions; the empty selection added none.
    EXPECT_EQ(asked, 2);
}

TEST_F(TaskWindowsTest, EditorCreatesEditsAndCompletesATask)
{
    TTaskForm *f = shownList();
    f->AddTaskClick();
    // The new task is in the tree as soon as the editor opens, before anything is typed or saved.
    ASSERT_EQ(tree->TASKs.size(), 1);
    TTask *t = tree->TASKs.first();
    TEditTaskForm *e = EditTaskForm;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PriorityBox->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(e->StateLabel->text(), GetText(5372));

    e->TitleEdit->setText(QStringLiteral("Visit archive"));
    e->TextEdit->setPlainText(QStringLiteral("Bring the camera\n\n"));
    // The box lists the highest priority first, so index 0 is stored as priority 2.
    e->PriorityBox->setCurrentIndex(0);
    e->DateCheck->setChecked(true);
    e->DatePicker->setDate(QDate(2026, 3, 1));
    // Text that is not a number is stored as expenses of 0.
    e->ExpensesEdit->setText(QStringLiteral("abc"));
    // The bar moves in steps of ten percent, so position 4 is stored as 40.
    e->ProgressBar->setValue(4);
    // Closing the editor is what saves; there is no separate confirmation.
    e->close();
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_EQ(t->title, QStringLiteral("Visit archive"));
    // Trailing empty lines are not kept.
    EXPECT_EQ(t->Description, (QStringList{"Bring the camera"}));
    EXPECT_EQ(t->priority, 2);
    // 1 March 2026 is day 46082 of this count.
    EXPECT_EQ(t->date, double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1))));
    EXPECT_EQ(t->expenses, 0.0);
    EXPECT_EQ(t->progress, 40);
    EXPECT_EQ(f->ListedTasks(), (QList<TTask *>{t}));

    // Reopened and closed without changes: the tree stays unmodified.
    t->Description = {QStringLiteral("Ask <A HREF=\"UID00000000000000000000000000000000\">Ann &amp; Bo</A> first"),
                      QStringLiteral("second")};
    // 35 lies between two positions of the bar. Writing the position back on close would round it,
    // so progress may change only if the bar was moved.
    t->progress = 35;
    ClearTreeModified();
    OpenTaskEditor(t);
    EditTaskForm->close();
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(t->progress, 35);

    // Completed: the priority is disabled, the bar shows done.
    OpenTaskEditor(t);
    // A closed editor is gone, so the pointer has to be fetched again after reopening.
    e = EditTaskForm;
    e->ProgressBar->setValue(10);
    EXPECT_FALSE(e->PriorityBox->isEnabled());
    EXPECT_EQ(e->ProgressLabel->text(), QStringLiteral("done."));
    e->close();
    EXPECT_TRUE(t->Done());
    EXPECT_TRUE(f->ListedTasks().isEmpty());
    OpenTaskEditor(t);
    // The stored 100 percent maps back to the last position of the bar, and the disabled priority
    // comes from the task itself, not from the earlier editing session.
    EXPECT_EQ(EditTaskForm->ProgressBar->value(), 10);
    EXPECT_FALSE(EditTaskForm->PriorityBox->isEnabled());
}

// The due date's calendar names months and weekdays in the interface's language,
// whatever the system locale is.
TEST_F(TaskWindowsTest, DueDateCalendarSpeaksTheInterfaceLanguage)
{
    // A default-constructed QLocale copies the current default, which is put back at the end.
    const QLocale system;
    // With English as the default, a calendar that followed the system would answer "March", so
    // the German name can come only from the interface language.
    QLocale::setDefault(QLocale(QLocale::English));
    LoadLanguageFile(lngGERMAN, QString());
    {
        // The inner block destroys the editor before the locale and the language are switched
        // back.
        TEditTaskForm editor;
        const QCalendarWidget *calendar = editor.DatePicker->calendarWidget();
        EXPECT_EQ(calendar->locale().language(), QLocale::German);
        EXPECT_EQ(calendar->locale().monthName(3), QStringLiteral("März"));
    }
    QLocale::setDefault(system);
    LoadLanguageFile(lngENGLISH, QString());
}

TEST_F(TaskWindowsTest, EditingAnAutomaticTextProtectsItUntilReleased)
{
    TIndividual *child = failingChild();
    TTask *t = TaskChecks()->RunForIndividual(child);
    ASSERT_NE(t, nullptr);
    // A copy of the generated text, kept for comparison once the task's own text has been
    // replaced.
    const QStringList generated = t->Description;
    OpenTaskEditor(t);
    TEditTaskForm *e = EditTaskForm;
    // Creating the task may have marked the tree as modified; clearing that makes the check below
    // speak for the typing alone.
    ClearTreeModified();
    // Changing the text turns the automatic text off immediately, not just on closing. Otherwise a
    // check run in between could overwrite the user's words.
    e->TextEdit->setPlainText(QStringLiteral("my own words"));
    EXPECT_FALSE(t->autotext);
    EXPECT_TRUE(tree->Touched());
    EXPECT_TRUE(e->StateLabel->text().contains(GetText(5380)));
    e->close();
    EXPECT_EQ(t->Description, (QStringList{"my own words"}));

    OpenTaskEditor(t);
    e = EditTaskForm;
    // Passes the address of the link in the state label, as a click on it would. The task takes
    // its generated text again at once.
    e->StateLinkClick(QStringLiteral("AUTOTEXT_ON"));
    EXPECT_TRUE(t->autotext);
    EXPECT_EQ(t->Description, generated);
    e->close();
    // Closing must not write the earlier words back over the regenerated text.
    EXPECT_EQ(t->Description, generated);

    // Ignored: only what the task has is shown.
    OpenTaskEditor(t);
    e = EditTaskForm;
    e->IgnoreClick();
    EXPECT_EQ(t->progress, 100);
    EXPECT_TRUE(e->TaskIgnored());
    EXPECT_TRUE(e->StateLabel->text().contains(GetText(5376)));
    // isHidden reports a widget hidden on purpose. A plain visibility test would also fail for a
    // window that is not on screen, and would prove nothing.
    EXPECT_TRUE(e->PriorityBox->isHidden());
    EXPECT_TRUE(e->DateLabel->isHidden());
    EXPECT_TRUE(e->ExpensesLabel->isHidden());
    EXPECT_TRUE(e->RepositoryLabel->isHidden());
    EXPECT_TRUE(e->UnignoreAction->isVisible());
    e->UnignoreClick();
    EXPECT_EQ(t->progress, 0);
}

TEST_F(TaskWindowsTest, DeletingThePersonOfAnOpenTaskClosesItsEditorUnsaved)
{
    TIndividual *child = failingChild();
    TTask *t = TaskChecks()->RunForIndividual(child);
    ASSERT_NE(t, nullptr);
    TTaskForm *f = shownList();
    OpenTaskEditor(t);
    // If the editor saved on closing, this title would be written to a task that the deletion
    // below has already freed.
    EditTaskForm->TitleEdit->setText(QStringLiteral("typed"));
    delete child; // frees its automatic tasks
    EXPECT_TRUE(tree->TASKs.isEmpty());
    f->Rebuild(rbAll); // as the main window does after a deletion
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_TRUE(f->ListedTasks().isEmpty());
}

TEST_F(TaskWindowsTest, TaskNotesThroughTheNoteEditor)
{
    TTask *t = task(QStringLiteral("with notes"));
    OpenTaskEditor(t);
    TEditTaskForm *e = EditTaskForm;
    // Stands in for the main window, through which the notes list asks for a new note; its NewNote
    // handler leads to the real note editor.
    TFakeMainWindow main;
    main.NewNote = [](TRecord *rec, const QString &caption) { return AddNewNote(rec, caption); };
    e->Notes->AddClick();
    ASSERT_EQ(NoteEditors().size(), 1);
    TEditNoteForm *ne = NoteEditors().first();
    EXPECT_EQ(ne->windowTitle(), QStringLiteral("Note of with notes"));
    ne->Memo->setPlainText(QStringLiteral("first line\nsecond"));
    ne->Confidential->setChecked(true);
    ne->OKClick();
    ASSERT_EQ(t->NotesCount(), 1);
    TNote *n = t->Note(0);
    EXPECT_EQ(n->Text, (QStringList{"first line", "second"}));
    EXPECT_EQ(n->data.restriction, resConfidential);
    // The note editor changed the task behind the open task editor, whose list is checked after a
    // rebuild.
    e->Rebuild(rbAll);
    ASSERT_EQ(e->Notes->List->count(), 1);

    // Only this task used it: deleting asks, and Yes frees it.
    bool asked = false;
    // TearDown does not restore this hook, and the replacement refers to a local variable, so the
    // old one is saved and put back by hand.
    auto saved = TaskEditorConfirmNoteDelete;
    TaskEditorConfirmNoteDelete = [&] {
        asked = true;
        return true;
    };
    // The delete button works on the selected row, so one has to be chosen first.
    e->Notes->List->setCurrentRow(0);
    e->Notes->DeleteClick();
    TaskEditorConfirmNoteDelete = saved;
    EXPECT_TRUE(asked);
    EXPECT_EQ(t->NotesCount(), 0);
    // With its last user gone the note is freed and leaves the tree, not just the task.
    EXPECT_TRUE(tree->Notes.isEmpty());
}

TEST_F(TaskWindowsTest, NoteEditorKeepsNoEmptyNoteAndChangesOnlyWhatChanged)
{
    TIndividual *p = person(QStringLiteral("Ann"), QStringLiteral("F"));
    TEditNoteForm *ne = AddNewNote(p, QStringLiteral("Ann"));
    // The note joins the tree when the editor opens. An empty or cancelled one therefore has to be
    // taken out again, or blank notes would pile up.
    ASSERT_EQ(tree->Notes.size(), 1);
    // Spaces and line breaks alone count as no text, so OK behaves like Cancel here.
    ne->Memo->setPlainText(QStringLiteral("   \n  "));
    ne->OKClick();
    EXPECT_TRUE(tree->Notes.isEmpty());
    EXPECT_EQ(p->NotesCount(), 0);

    ne = AddNewNote(p, QString());
    ne->CancelClick();
    EXPECT_TRUE(tree->Notes.isEmpty());

    auto *n = new TNote({}, tree);
    n->Text = {QStringLiteral("kept")};
    ClearTreeModified();
    ne = EditExistingNote(n, QString());
    EXPECT_EQ(ne->windowTitle(), QStringLiteral("Note"));
    // Pressing OK on unchanged text must leave the tree unmodified, or merely looking at a note
    // would prompt for saving.
    ne->OKClick();
    EXPECT_FALSE(tree->Touched());
    ne = EditExistingNote(n, QString());
    ne->Memo->setPlainText(QStringLiteral("changed"));
    ne->OKClick();
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(n->Text, (QStringList{"changed"}));

    // A holder deleted while its new note was typed gets nothing.
    TIndividual *q = person(QStringLiteral("Bo"), QStringLiteral("M"));
    ne = AddNewNote(q, QString());
    // The editor is still open for this person and must notice that the holder is gone before it
    // links the note.
    delete q;
    ne->Memo->setPlainText(QStringLiteral("orphan"));
    ne->OKClick();
    // The tree holds the earlier note and the one typed for the deleted person, which stays there
    // without a holder.
    EXPECT_EQ(tree->Notes.size(), 2);
}

TEST_F(TaskWindowsTest, NotesWindowListsSearchesAndUnlinks)
{
    TIndividual *husband = person(QStringLiteral("Hal"), QStringLiteral("M"));
    TIndividual *wife = person(QStringLiteral("Wyn"), QStringLiteral("F"));
    TIndividual *other = person(QStringLiteral("Ole"), QStringLiteral("M"));
    TFamily *fam = addFamily(husband, wife);
    TEvent *marr = addEvent(fam, evMARR, 1900);
    auto *wedding = new TNote({}, tree);
    wedding->Text = {QStringLiteral("Wedding"), QStringLiteral("in the Old Church")};
    auto *blank = new TNote({}, tree);
    auto *alpha = new TNote({}, tree);
    alpha->Text = {QStringLiteral("alpha note")};
    // The note is attached in three kinds of place: an event of a family, a person's name and a
    // task. The window has to find its users through each of them.
    marr->AddNote(wedding);
    other->NameGet(0)->AddNote(wedding);
    TTask *t = task(QStringLiteral("check church"));
    t->AddNote(wedding);

    TNotesForm *f = OpenNotesForm();
    f->show();
    // Sorted by text, with the blank note first; the creation order was wedding, blank, alpha.
    EXPECT_EQ(f->ListedNotes(), (QList<TNote *>{blank, alpha, wedding}));
    // The words stand in the note's second line and in other letter case, so the search has to
    // cover the whole text and ignore case.
    f->SearchEdit->setText(QStringLiteral("old CHURCH"));
    f->Rebuild();
    EXPECT_EQ(f->ListedNotes(), (QList<TNote *>{wedding}));
    f->SearchEdit->setText(QStringLiteral("*"));
    f->Rebuild();
    // A note without text is never found by a search.
    EXPECT_EQ(f->ListedNotes(), (QList<TNote *>{alpha, wedding}));

    f->SelectNote(wedding);
    QStringList users;
    for (const TNoteUser &u : f->Users()) users << u.text;
    // An event of a family counts for both partners, so the one marriage lists Hal and Wyn, and
    // the note on a name lists its owner Ole. Tasks follow the persons, with a prefix.
    EXPECT_EQ(users, (QStringList{husband->name(), other->name(), wife->name(), "Task: check church"}));

    // Removing the husband takes the note off his partnership's event too.
    f->UsersList->setCurrentRow(0);
    f->RemoveClick();
    EXPECT_FALSE(marr->HasNote(wedding));
    users.clear();
    for (const TNoteUser &u : f->Users()) users << u.text;
    // The wife disappears as well, because the marriage was her only connection to the note.
    EXPECT_EQ(users, (QStringList{other->name(), "Task: check church"}));

    // Linking further persons: a cancelled chooser links nothing.
    IndiSelectRunHook = [](TIndiNewOrSelectForm *) { return int(QDialog::Rejected); };
    f->AddPeopleClick();
    EXPECT_FALSE(husband->HasNote(wedding));
    // Plays the user who picks the husband and confirms; the event chooser then asks what to
    // attach the note to.
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *chooser) {
        chooser->selected = {husband};
        return int(QDialog::Accepted);
    };
    // Cancelling the event chooser links nothing either.
    EventChooserRunHook = [](TEventNewOrSelectForm &) { return 2; };
    f->AddPeopleClick();
    EXPECT_FALSE(husband->HasNote(wedding));
    // The note goes to what the event chooser ticks: the person and the marriage.
    EventChooserRunHook = [&](TEventNewOrSelectForm &c) {
        // Ticks the rows by the record behind them, so the test does not depend on their order or
        // wording.
        for (int i = 0; i < c.CheckList->count(); ++i) {
            const TRecord *r = TEventNewOrSelectForm::RowRecord(c.CheckList->item(i));
            if (r == husband || r == marr) c.CheckList->item(i)->setCheckState(Qt::Checked);
        }
        // Confirms as the button would, and the dialog's own result is handed back, so the caller
        // sees a genuine acceptance.
        c.SelectClick();
        return c.result();
    };
    f->AddPeopleClick();
    IndiSelectRunHook = nullptr;
    EventChooserRunHook = nullptr;
    EXPECT_TRUE(husband->HasNote(wedding));
    EXPECT_TRUE(marr->HasNote(wedding));
    // The wife is listed as a user again through the marriage, but the note is not attached to her
    // own record.
    EXPECT_FALSE(wife->HasNote(wedding));
    users.clear();
    for (const TNoteUser &u : f->Users()) users << u.text;
    EXPECT_EQ(users, (QStringList{husband->name(), other->name(), wife->name(), "Task: check church"}));

    // Deleting takes it off every holder, names included.
    f->SelectNote(wedding);
    f->DeleteClick();
    EXPECT_FALSE(tree->Notes.contains(wedding));
    EXPECT_EQ(other->NameGet(0)->NoteCount(), 0);
    EXPECT_EQ(t->NotesCount(), 0);
    // The search is still "*", so the blank note remains in the tree without being listed.
    EXPECT_EQ(f->ListedNotes(), (QList<TNote *>{alpha}));
    EXPECT_EQ(f->NotesList->count(), 1);
    f->SelectNote(alpha);
    f->DeleteClick();
    EXPECT_TRUE(f->ListedNotes().isEmpty());
    // An emptied list must have no leftover row; the placeholder text checked below takes its
    // place.
    EXPECT_EQ(f->NotesList->count(), 0);
    EXPECT_EQ(f->NotesList->NoItemsText(), GetText(5209));
}

TEST_F(TaskWindowsTest, DroppedNotesAreLookedUpNotTrusted)
{
    auto *n = new TNote({}, tree);
    // The caller owns the returned data, and the smart pointer frees it.
    std::unique_ptr<QMimeData> good(NoteMimeData(n));
    EXPECT_EQ(NoteFromMimeData(good.get()), n);
    QMimeData forged;
    // The data type is right but the content names no note of the tree. The content is looked up,
    // so the answer is null and the number is not used as an address.
    forged.setData(QLatin1String(kRecordDragMimeType), QByteArray("12345"));
    EXPECT_EQ(NoteFromMimeData(&forged), nullptr);

    TTask *t = task(QStringLiteral("t"));
    OpenTaskEditor(t);
    EXPECT_TRUE(DropOnAttachmentLists(good.get(), {EditTaskForm->Notes}));
    // A repeated drop is accepted as well, yet the note is attached once.
    EXPECT_TRUE(DropOnAttachmentLists(good.get(), {EditTaskForm->Notes}));
    EXPECT_EQ(t->NotesCount(), 1);
    // The drop also brings the notes page to the front, so the user sees where the note went.
    EXPECT_EQ(EditTaskForm->Pages->currentIndex(), 2);
}

// Up, Down and the page keys in the notes window's search field move the list's
// selection while the typing stays in the field, and Enter edits the note they
// reached. Pressed right after typing they act on the list as typed, which keeps
// the row index selected before (the first one here).
TEST_F(TaskWindowsTest, NotesSearchFieldKeysActOnTheListAsTyped)
{
    QHash<QString, TNote *> notes;
    for (const char *text : {"Apple", "Berry", "Lind a", "Lind b", "Lind c"}) {
        auto *n = new TNote({}, tree);
        n->Text = {QLatin1String(text)};
        notes.insert(QLatin1String(text), n);
    }
    using zolt::test::Keys;
    // Apple is in row 0, so once "lind" is applied row 0 is "Lind a" and the keys start from
    // there. Down leads to "Lind b", three Downs stop at the last row, and Up on the first row
    // stays put.
    const struct {
        Keys keys;
        const char *edited;
    } cases[] = {
        {{}, "Lind a"},
        {{Qt::Key_Down}, "Lind b"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Lind c"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "Lind b"},
        {{Qt::Key_Up}, "Lind a"},
        {{Qt::Key_PageDown}, "Lind c"},
        {{Qt::Key_PageDown, Qt::Key_PageUp}, "Lind a"},
    };
    TNotesForm *f = OpenNotesForm();
    f->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(zolt::test::keyNames(c.keys));
        f->SearchEdit->clear();
        f->Rebuild();
        // Puts the selection back to row 0 before each case, since the previous one left it
        // elsewhere.
        f->SelectNote(notes.value(QStringLiteral("Apple")));
        f->SearchEdit->setFocus();
        QTest::keyClicks(f->SearchEdit, QStringLiteral("lind"));
        // The delayed filter must still be pending. If it had already run, the keys would meet a
        // finished list and the case would prove nothing.
        EXPECT_TRUE(f->FillTimer->isActive()) << "the list was filtered before the keys";
        zolt::test::press(f->SearchEdit, c.keys);
        EXPECT_EQ(f->SearchEdit->text(), QStringLiteral("lind"));
        EXPECT_EQ(f->focusWidget(), f->SearchEdit);
        // Enter is sent to the search field, which passes the request on to the list's selected
        // note.
        QTest::keyClick(f->SearchEdit, Qt::Key_Return);
        TNote *expected = notes.value(QLatin1String(c.edited));
        EXPECT_EQ(f->ListedNotes(), (QList<TNote *>{notes.value("Lind a"), notes.value("Lind b"), notes.value("Lind c")}));
        EXPECT_EQ(f->SelectedNote(), expected);
        const QList<TEditNoteForm *> editors = NoteEditors();
        ASSERT_EQ(editors.size(), 1);
        EXPECT_EQ(editors.first()->currentnote.get(), expected);
        editors.first()->Abandon();
        // Removes the abandoned editor for good, so the next case again finds exactly one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The edit key, pressed right after typing, edits the note as typed too.
    f->SearchEdit->clear();
    f->Rebuild();
    f->SelectNote(notes.value(QStringLiteral("Apple")));
    QTest::keyClicks(f->SearchEdit, QStringLiteral("lind b"));
    QTest::keyClick(f->SearchEdit, Qt::Key_F2);
    const QList<TEditNoteForm *> editors = NoteEditors();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors.first()->currentnote.get(), notes.value(QStringLiteral("Lind b")));
}

// The same in the task window, where several tasks may be selected and Enter
// edits the one selected: a task selected before the typing and not listed by it
// is not edited, one still listed is.
TEST_F(TaskWindowsTest, TaskSearchFieldKeysActOnTheListAsTyped)
{
    QHash<QString, TTask *> tasks;
    for (const char *title : {"Apple", "Berry", "Lind a", "Lind b", "Lind c"})
        tasks.insert(QLatin1String(title), task(QLatin1String(title)));
    using zolt::test::Keys;
    // Unlike the notes window, the selection follows the task and not the row. Apple drops out and
    // leaves nothing selected, so the first Down or Up lands on "Lind a"; "Lind b" stays selected,
    // so Down leads to "Lind c".
    const struct {
        const char *selected;
        Keys keys;
        const char *edited; // none: nothing is selected, Enter edits nothing
    } cases[] = {
        {"Apple", {}, nullptr},
        {"Apple", {Qt::Key_Down}, "Lind a"},
        {"Apple", {Qt::Key_Down, Qt::Key_Down}, "Lind b"},
        {"Apple", {Qt::Key_Down, Qt::Key_PageDown}, "Lind c"},
        {"Apple", {Qt::Key_Up}, "Lind a"},
        {"Lind b", {}, "Lind b"},
        {"Lind b", {Qt::Key_Down}, "Lind c"},
        {"Lind b", {Qt::Key_Up}, "Lind a"},
        {"Lind b", {Qt::Key_PageUp}, "Lind a"},
    };
    TTaskForm *f = shownList();
    // Sorting by title makes the row order known, whatever the default order is.
    f->SetSortOrder(tsoAlphabetical);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " selected, " + zolt::test::keyNames(c.keys));
        f->SearchEdit->clear();
        f->BuildList();
        f->SelectTasks({tasks.value(QLatin1String(c.selected))});
        f->SearchEdit->setFocus();
        QTest::keyClicks(f->SearchEdit, QStringLiteral("lind"));
        // Being active is not enough for this timer: the short interval, under a second, shows
        // that it is waiting to apply the typed text.
        EXPECT_TRUE(f->Timer->isActive() && f->Timer->interval() < 1000) << "the list was filtered before the keys";
        zolt::test::press(f->SearchEdit, c.keys);
        EXPECT_EQ(f->SearchEdit->text(), QStringLiteral("lind"));
        EXPECT_EQ(f->focusWidget(), f->SearchEdit);
        QTest::keyClick(f->SearchEdit, Qt::Key_Return);
        EXPECT_EQ(titles(f->ListedTasks()), (QStringList{"Lind a", "Lind b", "Lind c"}));
        // Cases without an expected task: Enter had nothing to edit, so no editor may exist and
        // there is none to clean up.
        if (!c.edited) {
            EXPECT_TRUE(f->SelectedTasks().isEmpty());
            EXPECT_EQ(EditTaskForm, nullptr);
            continue;
        }
        TTask *expected = tasks.value(QLatin1String(c.edited));
        EXPECT_EQ(f->SelectedTasks(), QList<TTask *>{expected});
        ASSERT_NE(EditTaskForm, nullptr);
        EXPECT_EQ(EditTaskForm->Task.get(), expected);
        // Lets go of the task without saving; together with the deferred delete below, the next
        // case starts with no editor.
        EditTaskForm->DropTask();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The edit key, pressed right after typing, does not edit the task the typing
    // leaves out.
    f->SearchEdit->clear();
    f->BuildList();
    f->SelectTasks({tasks.value(QStringLiteral("Apple"))});
    QTest::keyClicks(f->SearchEdit, QStringLiteral("lind"));
    QTest::keyClick(f->SearchEdit, Qt::Key_F2);
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_EQ(titles(f->ListedTasks()), (QStringList{"Lind a", "Lind b", "Lind c"}));
}

} // namespace

// Markup from a file is read by the panel's own reader: a picture tag is text,
// no file is read (Qt would read /dev/zero whole), and links act only through
// the panel. The process may hold only about a gigabyte more than it does now.
TEST_F(TaskWindowsTest, DescriptionMarkupIsShownNotLoaded)
{
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
#if !defined(__SANITIZE_ADDRESS__)
    // The limit is left out under the address sanitizer, which reserves a huge range of addresses
    // for itself and could not work within it.
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 sizeKb = 0;
    // The line reads like "VmSize:   500000 kB": dropping the seven characters of the label and
    // trimming leaves the number before the blank.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) sizeKb = line.mid(7).trimmed().split(' ').first().toLongLong();
    rlimit limit = saved;
    // Both terms are kilobytes turned into bytes. A process of 500000 kB may grow to 1500000 kB,
    // or 1536000000 bytes, so reading an endless file fails quickly instead of using up the
    // machine's memory.
    limit.rlim_cur = rlim_t(sizeKb) * 1024 + rlim_t(1000000) * 1024;
    // The soft limit may not exceed the hard one, or setrlimit refuses the call.
    if (saved.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
    TTask *t = task(QStringLiteral("<img src=\"/dev/zero\">"));
    t->Description = {QStringLiteral("<img src=\"/dev/zero\">"),
                      QStringLiteral("See <A HREF=\"UID00000000000000000000000000000000\">Ann</A> and <IMG SRC=\"/dev/zero\">")};
    ClearTreeModified();
    OpenTaskEditor(t);
    ASSERT_NE(EditTaskForm, nullptr);
    EditTaskForm->show();
    // Lets the window lay out and paint, the point at which a picture would be fetched.
    QApplication::processEvents();
    EXPECT_EQ(EditTaskForm->HelpPanel->GetCaption(), QStringLiteral("<img src=\"/dev/zero\">"));
    // The picture tags appear letter for letter while the link shrinks to its text, and each
    // description entry ends with a line break.
    EXPECT_EQ(EditTaskForm->TextEdit->toPlainText(),
              QStringLiteral("<img src=\"/dev/zero\">\nSee Ann and <IMG SRC=\"/dev/zero\">\n"));
    // The picture tag must not count as a link, so there is just the one to Ann.
    ASSERT_EQ(EditTaskForm->HelpPanel->Links().FList.size(), 1);
    EXPECT_EQ(EditTaskForm->HelpPanel->Links().FList[0].href, QStringLiteral("UID00000000000000000000000000000000"));
    // Shown and closed without a change: the stored text and the tree stay as they were.
    EditTaskForm->close();
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(t->Description.first(), QStringLiteral("<img src=\"/dev/zero\">"));

    // Typed text with markup characters is kept as text.
    OpenTaskEditor(t);
    EditTaskForm->TextEdit->setPlainText(QStringLiteral("a < b & c"));
    EditTaskForm->close();
    // Descriptions are stored as markup, so typed special characters are escaped on saving and
    // decoded again when shown. Otherwise "<" could be read as the start of a tag.
    EXPECT_EQ(t->Description, QStringList{"a &lt; b &amp; c"});
    OpenTaskEditor(t);
    // The closing line break is added for display and is not part of the stored text.
    EXPECT_EQ(EditTaskForm->TextEdit->toPlainText(), QStringLiteral("a < b & c\n"));
    EditTaskForm->close();
}

TEST_F(TaskWindowsTest, PersonLinkGoesToTheCaretAndIsWrittenBack)
{
    TTask *t = task(QStringLiteral("links"));
    t->Description = {QStringLiteral("Ask first")};
    TIndividual *ann = person(QStringLiteral("Ann"), QStringLiteral("F"));
    ann->SetLastName(QStringLiteral("Lee"));
    OpenTaskEditor(t);
    TEditTaskForm *e = EditTaskForm;
    QTextCursor at(e->TextEdit->document());
    // Position 4 lies after "Ask " and before "first".
    at.setPosition(4);
    e->TextEdit->setTextCursor(at);
    IndiSelectRunHook = [ann](TIndiNewOrSelectForm *form) {
        form->selected = {ann};
        return int(QDialog::Accepted);
    };
    e->AddPersonLinkClick();
    IndiSelectRunHook = nullptr;
    const QString href = QStringLiteral("UID") + QString::fromLatin1(ann->NeedUIDHex());
    // The link reaches the task without the editor being closed, and a space is added after it so
    // that it does not run into "first".
    EXPECT_EQ(t->Description,
              QStringList{QStringLiteral("Ask <A HREF=\"") + href + QStringLiteral("\">Ann Lee</A> first")});
    ASSERT_EQ(e->HelpPanel->Links().FList.size(), 1);
    // The link starts at character 4 and covers 7 characters, the length of "Ann Lee", counted in
    // the shown text and not in the markup.
    EXPECT_EQ(e->HelpPanel->Links().FList[0], (helppanel::TLink{4, 7, href}));
}

namespace
{
// Web and mail links of a task's text go to the desktop's program; records to
// their editor; anything that could start a local file or program nowhere.
TEST(TaskLinksTest, WebAndMailAddressesOpenNothingElseDoes)
{
    QList<QUrl> opened;
    // Swaps in a recorder and keeps the old opener, so no browser or mail program starts during
    // the test.
    const auto saved = std::exchange(OpenWebAddress, [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    struct Case {
        const char *href;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/parish/register?year=1850", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:archive@example.org", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"http://", false},
        {"mailto:", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.href);
        opened.clear();
        EXPECT_EQ(OpenTaskLink(QString::fromLatin1(c.href)), c.opens);
        // Checks the recorder besides the return value, so a link reported as refused cannot have
        // been opened all the same.
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
    // A record link goes to the main window, never to the browser.
    TFakeMainWindow main;
    opened.clear();
    EXPECT_TRUE(OpenTaskLink(QStringLiteral("UID0123456789ABCDEF0123456789ABCDEF0123")));
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ShowObjectByUID")));
    EXPECT_TRUE(opened.isEmpty());
    // The recorder refers to the local list, so it must be removed before the test returns.
    OpenWebAddress = saved;
}
} // namespace
