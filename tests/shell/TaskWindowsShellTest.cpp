#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/EditNote.h"
#include "people/EditTask.h"
#include "people/Indi.h"
#include "people/NotesForm.h"
#include "people/TaskClasses.h"
#include "people/TaskForm.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace
{

// A father recorded as a woman (with a wife, so the reader keeps him husband): the automatic checks raise a task for the child.
const QByteArray kTree = "0 HEAD\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME Sam /Lind/\n1 SEX F\n1 FAMS @F1@\n"
                         "0 @I2@ INDI\n1 NAME Ida /Lind/\n1 SEX F\n1 FAMC @F1@\n"
                         "0 @I3@ INDI\n1 NAME Ole /Berg/\n1 SEX M\n"
                         "0 @I4@ INDI\n1 NAME Eva /Lind/\n1 SEX F\n1 FAMS @F1@\n"
                         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I4@\n1 CHIL @I2@\n"
                         "0 @N1@ NOTE Parish book\n"
                         "0 TRLR\n";

class TaskWindowsShellTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        const QString path = m_dir.filePath(QStringLiteral("tasks.ged"));
        writeFile(path, kTree);
        OpenMainWindow(path, [](TMainForm &f) { f.Prompts.message = [](const QString &, const QString &) {}; });
    }
    void TearDown() override
    {
        for (TEditNoteForm *f : NoteEditors()) f->Abandon();
        for (QWidget *w : {static_cast<QWidget *>(EditTaskForm), static_cast<QWidget *>(TaskForm),
                           static_cast<QWidget *>(NotesForm), static_cast<QWidget *>(IndiForm)})
            if (w) w->close();
        ProgramFixture::TearDown();
    }
    TIndividual *byFirstName(const QString &first) const
    {
        for (TIndividual *p : CurrentTree()->INDIviduals)
            if (p->GetFirstName() == first) return p;
        return nullptr;
    }
};

TEST_F(TaskWindowsShellTest, StartPageOpensTheListsAndBroadcastsReachThem)
{
    TFamTree *tree = CurrentTree();
    TaskChecks()->RunForTree(tree);
    ASSERT_EQ(tree->TASKs.size(), 1);
    TTask *autoTask = tree->TASKs.first();

    for (const char *name : {"EditTasks", "EditNotes"}) {
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(name))) << name;
        EXPECT_TRUE(form->Action(QLatin1String(name))->isEnabled()) << name;
    }
    form->Action(QStringLiteral("EditTasks"))->trigger();
    ASSERT_NE(TaskForm, nullptr);
    EXPECT_TRUE(TaskForm->isVisible());
    EXPECT_EQ(form->Window(TShellWindowKind::TaskList), TaskForm);
    EXPECT_EQ(TaskForm->ListedTasks(), (QList<TTask *>{autoTask}));
    EXPECT_FALSE(tree->hasnewtasks);

    // A person link of the task's text opens the person editor.
    TaskForm->LinkClick(QStringLiteral("UID") + QString::fromLatin1(byFirstName(QStringLiteral("Ida"))->NeedUIDHex()));
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->currentindi, byFirstName(QStringLiteral("Ida")));

    // Navigating to a task opens the editor the main window knows.
    form->ShowObject(autoTask);
    ASSERT_NE(EditTaskForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::TaskEditor), EditTaskForm);
    EXPECT_EQ(EditTaskForm->Task, autoTask);
    // Another task replaces the open one in a fresh editor.
    auto *manual = new TTask(tree);
    tree->TASKs.append(manual);
    OpenTaskEditor(manual);
    EXPECT_EQ(form->Window(TShellWindowKind::TaskEditor), EditTaskForm);
    EXPECT_EQ(EditTaskForm->Task, manual);

    // A note made through the notes window reaches the list.
    form->Action(QStringLiteral("EditNotes"))->trigger();
    ASSERT_NE(NotesForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::NotesList), NotesForm);
    EXPECT_EQ(NotesForm->ListedNotes().size(), 1);
    NotesForm->AddClick();
    ASSERT_EQ(NoteEditors().size(), 1);
    NoteEditors().first()->Memo->setPlainText(QStringLiteral("Census 1900"));
    NoteEditors().first()->OKClick();
    EXPECT_EQ(NotesForm->ListedNotes().size(), 2);

    // Deleting the person of the automatic task: it leaves the list, and an
    // editor open on it closes without writing to it.
    OpenTaskEditor(autoTask);
    TIndividual *ida = byFirstName(QStringLiteral("Ida"));
    form->BeforeIndiDelete(ida);
    delete ida;
    form->AfterIndiDelete();
    EXPECT_EQ(EditTaskForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::TaskEditor), nullptr);
    EXPECT_EQ(TaskForm->ListedTasks(), (QList<TTask *>{manual}));

    // Closed windows leave the main window's lists.
    TaskForm->close();
    NotesForm->close();
    EXPECT_EQ(form->Window(TShellWindowKind::TaskList), nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::NotesList), nullptr);
}

} // namespace
